#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package in ./build:
#   scripts/package.sh && sudo apt install ./build/wakuran_*.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$build"
rm -f wakuran_*.deb
cpack -G DEB >/dev/null
ls "$build"/wakuran_*.deb
