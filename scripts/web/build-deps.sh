#!/usr/bin/env bash
# Builds the fetched Debian sources with Emscripten into $1/prefix (static libraries), once each.
# Only what the game uses is switched on: PNG through libpng, Ogg Vorbis through the bundled
# stb_vorbis, TrueType without HarfBuzz.
set -euo pipefail
deps="$(cd "$1" && pwd)"
jobs="${2:-6}"
prefix="$deps/prefix"
mkdir -p "$prefix"

build() {
  local name="$1"
  shift
  # A library is built again when its options change.
  local stamp="$*"
  [[ -f "$deps/build/$name.done" && "$(cat "$deps/build/$name.done")" == "$stamp" ]] && return 0
  echo "==> Building $name for the browser"
  rm -rf "$deps/build/$name"
  emcmake cmake -S "$deps/src/$name" -B "$deps/build/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0077=NEW "$@" >"$deps/build/$name.log" 2>&1 ||
    { tail -n 30 "$deps/build/$name.log"; return 1; }
  cmake --build "$deps/build/$name" -j "$jobs" --target install >>"$deps/build/$name.log" 2>&1 ||
    { tail -n 30 "$deps/build/$name.log"; return 1; }
  echo "$stamp" >"$deps/build/$name.done"
}

mkdir -p "$deps/build"
# Debian's zlib sources lack the Windows resource its CMake file lists: the library is small
# enough to compile directly.
if [[ ! -f "$deps/build/zlib.done" ]]; then
  echo "==> Building zlib for the browser"
  z="$deps/src/zlib"
  [[ -f "$z/zconf.h" ]] || mv "$z/zconf.h.included" "$z/zconf.h"
  mkdir -p "$deps/build/zlib" "$prefix/lib" "$prefix/include"
  objs=()
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    emcc -O2 -DHAVE_UNISTD_H -c "$z/$c.c" -o "$deps/build/zlib/$c.o"
    objs+=("$deps/build/zlib/$c.o")
  done
  rm -f "$prefix/lib/libz.a"
  emar rcs "$prefix/lib/libz.a" "${objs[@]}"
  cp "$z/zlib.h" "$z/zconf.h" "$prefix/include/"
  touch "$deps/build/zlib.done"
fi
build libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DZLIB_ROOT="$prefix" -Dld-version-script=OFF
# With zlib from above: FreeType's own copy would export the same names.
build freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON \
  -DFT_REQUIRE_ZLIB=ON -DZLIB_ROOT="$prefix"
build libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build libsdl2-image -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_PNG_SHARED=OFF -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=OFF
build libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
build libsdl2-mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
build box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

# The header-only libraries come from the system's Debian packages; the cross build may only look
# inside the prefix, so their headers are copied in with a small package file each.
header_package() {
  local pkg="$1" dir="$2"
  [[ -d "$prefix/include/$dir" ]] || cp -r "/usr/include/$dir" "$prefix/include/$dir"
  mkdir -p "$prefix/lib/cmake/$pkg"
  cat >"$prefix/lib/cmake/$pkg/${pkg}Config.cmake" <<CFG
if(NOT TARGET $pkg::$pkg)
  add_library($pkg::$pkg INTERFACE IMPORTED)
  set_target_properties($pkg::$pkg PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
endif()
CFG
}
header_package nlohmann_json nlohmann
header_package CLI11 CLI

# Static builds of the SDL libraries name their targets <name>::<name>-static; the game links
# the plain names, as on the desktop.
for lib in SDL2 SDL2_image SDL2_ttf SDL2_mixer; do
  config="$prefix/lib/cmake/$lib/${lib}Config.cmake"
  grep -q "plain target name" "$config" && continue
  cat >>"$config" <<CFG
# plain target name (added by scripts/web/build-deps.sh)
if(TARGET $lib::$lib-static AND NOT TARGET $lib::$lib)
  add_library($lib::$lib INTERFACE IMPORTED)
  set_target_properties($lib::$lib PROPERTIES INTERFACE_LINK_LIBRARIES $lib::$lib-static)
endif()
CFG
done
