#!/usr/bin/env bash
# Fails when a C++ source of ours differs from what clang-format makes of it (.clang-format).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if ! command -v clang-format >/dev/null; then
  echo "==> Installing clang-format"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q clang-format
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
echo "==> Checking the format of ${#files[@]} sources"
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "clang-format: the files above are not formatted; run clang-format -i on them" >&2
  exit 1
fi
