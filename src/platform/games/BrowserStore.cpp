/*
 * Calls the page's persistData hook if it has one; does nothing outside Emscripten.
 */
#include "platform/games/BrowserStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace pd {

void PersistPlayerData() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.persistData) Module.persistData();
    });
#endif
}

}  // namespace pd
