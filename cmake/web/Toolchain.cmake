# The browser build: Debian's Emscripten, and the libraries scripts/web/build-deps.sh built from
# Debian's sources into the build tree (never Emscripten's own downloaded ports).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(PADDLEDUNK_WEB_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../../build/web-deps/prefix" CACHE PATH
    "Libraries built for the browser")
get_filename_component(PADDLEDUNK_WEB_PREFIX "${PADDLEDUNK_WEB_PREFIX}" ABSOLUTE)
list(PREPEND CMAKE_FIND_ROOT_PATH "${PADDLEDUNK_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${PADDLEDUNK_WEB_PREFIX}")
# Emscripten's sysroot carries package files that switch to its downloaded ports.
foreach(pkg SDL2 SDL2_image SDL2_ttf SDL2_mixer box2d)
  set(${pkg}_DIR "${PADDLEDUNK_WEB_PREFIX}/lib/cmake/${pkg}" CACHE PATH "" FORCE)
endforeach()
# The command line's parser reports a bad option by throwing, and the app catches it.
# Its libc++ has the coroutine library only under std::experimental (see Coroutine.h).
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -Wno-deprecated-experimental-coroutine")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
