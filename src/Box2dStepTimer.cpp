// Box2D times each step and each island of it for a profile that this game never reads; on a
// virtual machine's clock those reads were a quarter of a headless frame. The game binary
// gives Box2D's timer a stopped clock: linked against the shared library, whose calls to it go
// through the symbol table, these definitions are the ones its steps call. Nothing simulated
// depends on them, so every step comes out as it did. The benchmarks keep Box2D's own timer,
// on both sides of the engine's comparison with bare Box2D.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() {}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const {
    return 0.f;
}
