#!/usr/bin/env bash
# Installs what is missing, builds, and starts Wakuran. Without a display it
# starts a virtual one (Xvfb + openbox) and says how to look at it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [ -z "${DISPLAY:-}" ]; then
  . "$root/scripts/virtual-desktop.sh"
  start_virtual_desktop
  echo "No display was set: Wakuran runs on the virtual display $DISPLAY."
  echo "Look at it with: DISPLAY=$DISPLAY $build/bin/wk_screen_grab shot.png  (Ctrl+C stops it)"
fi
"$build/bin/wakuran"
