/*
 * Writes the prefix and the stored integer as one string, read once at start, so a later change is
 * not shown; an empty key leaves the text alone.
 */
#include "menus/PrefNumber.h"

#include "common/SceneLookup.h"
#include "platform/core/Engine.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

void PrefNumber::Start() {
    if (key.empty()) return;
    SceneLookup::SetText(&Object(), prefix + std::to_string(GetEngine().Prefs().GetInt(key)));
}

void PrefNumber::Describe(ComponentSchema<PrefNumber>& s) {
    s.Field("key", &PrefNumber::key).Field("prefix", &PrefNumber::prefix);
}

}  // namespace pd
