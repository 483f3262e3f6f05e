/*
 * Both skin numbers start at 1 until something sets them.
 */
#include "common/StoreSelection.h"

namespace pd {

int StoreSelection::BallNum = 1;
int StoreSelection::CannonNum = 1;

}  // namespace pd
