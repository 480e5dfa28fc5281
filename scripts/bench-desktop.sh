#!/usr/bin/env bash
# Runs the benchmarks that need a display (cold start, idle CPU, memory) on a virtual one.
#   scripts/bench-desktop.sh [IDLE_SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
. "$root/scripts/virtual-desktop.sh"
start_virtual_desktop
"$build/bin/bench_desktop" "${1:-60}"
