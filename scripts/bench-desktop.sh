#!/usr/bin/env bash
# Runs the benchmarks that need a display (cold start, idle CPU, memory) on a virtual one.
#   scripts/bench-desktop.sh [IDLE_SECONDS]
#   scripts/bench-desktop.sh --program bench_capture [ARGS...]   (another one of them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
program=bench_desktop
if [ "${1:-}" = --program ]; then
  program="$2"
  shift 2
elif [ $# -eq 0 ]; then
  set -- 60
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
. "$root/scripts/virtual-desktop.sh"
start_virtual_desktop
"$build/bin/$program" "$@"
