/*
 * A press runs the callback set for its button and does nothing when none is set; Describe
 * registers the four methods under their names, so that a press can be bound to them by string.
 */
#include "platform/games/SandboxGamesOverlay.h"

namespace pd {

// Copies: a handler may destroy the overlay it was pressed on.
void SandboxGamesOverlay::Continue() {
    if (auto fn = onContinue) fn();
}
void SandboxGamesOverlay::Cancel() {
    if (auto fn = onCancel) fn();
}
void SandboxGamesOverlay::Close() {
    if (auto fn = onClose) fn();
}

void SandboxGamesOverlay::Rename() {
    if (auto fn = onRename) fn();
}

void SandboxGamesOverlay::Describe(ComponentSchema<SandboxGamesOverlay>& s) {
    s.Method("Continue", &SandboxGamesOverlay::Continue)
        .Method("Cancel", &SandboxGamesOverlay::Cancel)
        .Method("Close", &SandboxGamesOverlay::Close)
        .Method("Rename", &SandboxGamesOverlay::Rename);
}

}  // namespace pd
