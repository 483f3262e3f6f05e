#pragma once

// Whether this build may start threads. A browser page without shared memory (the WebAssembly
// build made without -pthread) has none: there the background work of the engine (preference
// writer, service worker, sprite decoders) runs on the main thread's queue instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define PD_HAS_THREADS 0
#else
#define PD_HAS_THREADS 1
#endif

namespace pd {
inline constexpr bool kHasThreads = PD_HAS_THREADS;
}  // namespace pd
