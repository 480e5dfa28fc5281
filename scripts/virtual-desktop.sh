#!/usr/bin/env bash
# Sourced by the run and test scripts: starts Xvfb and openbox on a free display
# and stops both when the calling shell exits.
start_virtual_desktop() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
  done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  WK_XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
  done
  openbox >/dev/null 2>&1 &
  WK_WM_PID=$!
  # A tray, so windows that hide to it can come back.
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    --transparent false --expand true >/dev/null 2>&1 &
  WK_TRAY_PID=$!
  trap stop_virtual_desktop EXIT
}

stop_virtual_desktop() {
  kill "${WK_TRAY_PID:-}" "${WK_WM_PID:-}" "${WK_XVFB_PID:-}" 2>/dev/null || true
  wait 2>/dev/null || true
}
