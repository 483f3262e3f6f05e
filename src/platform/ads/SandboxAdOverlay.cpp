#include "platform/ads/SandboxAdOverlay.h"

namespace pd {

void SandboxAdOverlay::Close() {
    if (auto fn = onClose) fn();  // a copy: the handler may destroy this overlay
}

void SandboxAdOverlay::Click() {
    if (auto fn = onClick) fn();
}

void SandboxAdOverlay::Describe(ComponentSchema<SandboxAdOverlay>& s) {
    s.Method("Close", &SandboxAdOverlay::Close).Method("Click", &SandboxAdOverlay::Click);
}

}  // namespace pd
