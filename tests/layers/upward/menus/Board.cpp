// Reaches the shop through the include path, in angle brackets.
#include <shop/Store.h>
