#!/usr/bin/env bash
# Runs the clipboard capture benchmark (bursts, streams, owner storm, a long day) on a virtual display.
#   scripts/bench-capture.sh [STREAM_COPIES [LONG_DAY_COPIES]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
. "$root/scripts/virtual-desktop.sh"
start_virtual_desktop
"$build/bin/bench_capture" "$@"
