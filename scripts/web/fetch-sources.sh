#!/usr/bin/env bash
# Fetches the Debian source packages the browser build compiles (once) into $1/src, using a
# private sources list and package lists so the system's apt setup stays as it is.
set -euo pipefail
mkdir -p "$1"
deps="$(cd "$1" && pwd)"
packages=(libsdl2 libsdl2-image libsdl2-ttf libsdl2-mixer freetype libpng1.6 zlib box2d)

mkdir -p "$deps/src"
missing=()
for p in "${packages[@]}"; do
  [[ -f "$deps/src/$p.done" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)")
echo "==> Fetching Debian sources: ${missing[*]}"
apt-get "${apt_opts[@]}" -q update
cd "$deps/src"
for p in "${missing[@]}"; do
  rm -rf "${p:?}" "$p".tmp
  mkdir "$p.tmp"
  (cd "$p.tmp" && apt-get "${apt_opts[@]}" -q source --download-only "$p")
  # Unpack without dpkg-source's patch step needing the package's build tools: the upstream
  # tarball is what we build.
  orig="$(ls "$p.tmp"/*.orig.tar.* | grep -v '\.asc$' | head -n1)"
  mkdir "$p"
  tar -xf "$orig" -C "$p" --strip-components=1
  rm -rf "$p.tmp"
  touch "$p.done"
done
