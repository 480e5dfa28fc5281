#!/usr/bin/env bash
# Runs a command inside a headless sway desktop and ends the desktop afterwards.
#   scripts/wayland-session.sh [--xwayland] COMMAND [ARGS...]
# With --xwayland the desktop runs Xwayland too, and the command sees its DISPLAY.
# sway refuses to run as root, so as root both sway and the command run as the system user
# wakuran-test (made here when missing); otherwise as the calling user. The command sees
# WAYLAND_DISPLAY and its own XDG_RUNTIME_DIR and no X display. The exit status is the
# command's, or 77 (the test runner's "skipped") when the desktop itself cannot start;
# the reason is printed.
set -uo pipefail

test_user=wakuran-test

skip() {
  echo "wayland-session: skipped: $*" >&2
  exit 77
}

xwayland=disable
if [ "${1:-}" = --xwayland ]; then
  xwayland=force
  shift
  command -v Xwayland >/dev/null || skip "Xwayland is not installed (scripts/install-deps.sh)"
fi
[ $# -ge 1 ] || { echo "usage: $0 [--xwayland] COMMAND [ARGS...]" >&2; exit 2; }
command -v sway >/dev/null || skip "sway is not installed (scripts/install-deps.sh)"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$test_user" >/dev/null 2>&1; then
    useradd --system --create-home --shell /usr/sbin/nologin "$test_user" >/dev/null 2>&1 ||
      skip "no unprivileged user $test_user could be made to run sway as"
  fi
  as_user=(runuser -u "$test_user" --)
fi

runtime=$(mktemp -d /tmp/wk-wayland.XXXXXX) || skip "no runtime folder"
chmod 0700 "$runtime"
[ ${#as_user[@]} -eq 0 ] || chown "$test_user:" "$runtime"

sway_pid=""
finish() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap finish EXIT
trap 'exit 143' TERM INT

# Our own configuration: one output, no bar, no wallpaper, an X server only when asked.
cat >"$runtime/config" <<EOF
output HEADLESS-1 resolution 1280x800
xwayland $xwayland
default_border none
focus_follows_mouse no
EOF
[ ${#as_user[@]} -eq 0 ] || chown "$test_user:" "$runtime/config"

session_user=$(id -un)
[ ${#as_user[@]} -eq 0 ] || session_user=$test_user
session_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS
  XDG_RUNTIME_DIR="$runtime" HOME="$(getent passwd "$session_user" | cut -d: -f6)"
  LANG="${LANG:-C.UTF-8}" LC_ALL="${LC_ALL:-C.UTF-8}")

"${as_user[@]}" "${session_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman sway --config "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!

# sway is ready once its socket answers; it names the socket in the runtime folder.
display=""
for _ in $(seq 1 300); do
  kill -0 "$sway_pid" 2>/dev/null || break
  for s in "$runtime"/wayland-*; do
    case "$s" in *.lock) continue ;; esac
    [ -S "$s" ] && display=$(basename "$s")
  done
  sock=$(ls "$runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  if [ -n "$display" ] && [ -n "$sock" ] &&
    "${as_user[@]}" "${session_env[@]}" swaymsg -s "$sock" -t get_outputs >/dev/null 2>&1; then
    break
  fi
  display=""
  sleep 0.1
done
if [ -z "$display" ]; then
  tail -n 20 "$runtime/sway.log" >&2
  skip "sway did not start"
fi

# sway names its X display only to the programs it starts.
x_display=()
if [ "$xwayland" = force ]; then
  "${as_user[@]}" "${session_env[@]}" swaymsg -s "$sock" \
    exec "printf %s \"\$DISPLAY\" >'$runtime/x-display.tmp' && mv '$runtime/x-display.tmp' '$runtime/x-display'" >/dev/null
  for _ in $(seq 1 300); do
    [ -s "$runtime/x-display" ] && break
    sleep 0.1
  done
  [ -s "$runtime/x-display" ] || skip "sway did not start Xwayland"
  x_display=(DISPLAY="$(cat "$runtime/x-display")")
  # Xwayland is up once its socket answers.
  for _ in $(seq 1 300); do
    "${as_user[@]}" env "${x_display[@]}" xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

# The command runs as the desktop's user too, unless that user cannot reach it (a build
# tree in a private home folder): then as the caller, which may use the desktop as root.
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$(command -v "$1" || echo "$1")"; then
  echo "wayland-session: $test_user cannot reach $1; it runs as $(id -un)" >&2
  own_runtime=$(mktemp -d /tmp/wk-wayland-caller.XXXXXX) || exit 1
  chmod 0700 "$own_runtime"
  trap 'finish; rm -rf "$own_runtime"' EXIT
  env -u DISPLAY XDG_RUNTIME_DIR="$own_runtime" WAYLAND_DISPLAY="$runtime/$display" SWAYSOCK="$sock" \
    "${x_display[@]}" "$@"
  exit $?
fi
"${as_user[@]}" "${session_env[@]}" WAYLAND_DISPLAY="$display" SWAYSOCK="$sock" "${x_display[@]}" "$@"
