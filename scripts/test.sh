#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; tests labelled x11
# run on a virtual X display with a window manager that this script starts.
set -euo pipefail
# The terminals the X11 tests type into need a UTF-8 locale, whatever the caller has.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

cd "$build"
ctest --output-on-failure -j "$(nproc)" -LE x11

. "$root/scripts/virtual-desktop.sh"
if ctest -N -L x11 | grep -q 'Total Tests: [1-9]'; then
  start_virtual_desktop
  ctest --output-on-failure -L x11
fi
