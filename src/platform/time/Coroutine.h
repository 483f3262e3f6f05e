#pragma once

// The coroutine library under its standard name. Emscripten's libc++ (3.1.x) ships it only as
// the Coroutines TS; its compiler accepts that for C++20 coroutines.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
