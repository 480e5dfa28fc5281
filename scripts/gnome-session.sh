#!/usr/bin/env bash
# Runs a command inside a headless GNOME desktop (its compositor, with Xwayland) and ends
# the desktop afterwards.
#   scripts/gnome-session.sh [--ibus] COMMAND [ARGS...]
# The desktop gets private session and system buses. With --ibus an IBus with the anthy
# engine runs for it, and GTK and Qt programs use IBus as their input method.
# As root, the desktop and the command run as the system user wakuran-test (made here when
# missing). The command sees WAYLAND_DISPLAY, the desktop's X display (Xwayland), the
# session bus and its own XDG_RUNTIME_DIR. The exit status is the command's, or 77 (the
# test runner's "skipped") when the desktop itself cannot start; the reason is printed.
set -uo pipefail

test_user=wakuran-test

skip() {
  echo "gnome-session: skipped: $*" >&2
  exit 77
}

ibus=no
if [ "${1:-}" = --ibus ]; then
  ibus=yes
  shift
fi
[ $# -ge 1 ] || { echo "usage: $0 [--ibus] COMMAND [ARGS...]" >&2; exit 2; }
command -v mutter >/dev/null || skip "mutter is not installed (scripts/install-deps.sh)"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (scripts/install-deps.sh)"
command -v Xwayland >/dev/null || skip "Xwayland is not installed (scripts/install-deps.sh)"
if [ "$ibus" = yes ]; then
  command -v ibus-daemon >/dev/null || skip "IBus is not installed (scripts/install-deps.sh)"
  [ -x /usr/libexec/ibus-engine-anthy ] || skip "ibus-anthy is not installed (scripts/install-deps.sh)"
fi

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$test_user" >/dev/null 2>&1; then
    useradd --system --create-home --shell /usr/sbin/nologin "$test_user" >/dev/null 2>&1 ||
      skip "no unprivileged user $test_user could be made to run the desktop as"
  fi
  as_user=(runuser -u "$test_user" --)
fi
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$(command -v "$1" || echo "$1")"; then
  skip "$test_user cannot reach $1"
fi

runtime=$(mktemp -d /tmp/wk-gnome.XXXXXX) || skip "no runtime folder"
chmod 0755 "$runtime"
mkdir "$runtime/run" && chmod 0700 "$runtime/run"
# Settings of the desktop's own: anthy starts in hiragana, as a Japanese user keeps it.
mkdir -p "$runtime/config/glib-2.0/settings"
printf '[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n' >"$runtime/config/glib-2.0/settings/keyfile"
[ ${#as_user[@]} -eq 0 ] || chown -R "$test_user:" "$runtime"

pids=()
finish() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
  done
  rm -rf "$runtime"
}
trap finish EXIT
trap 'exit 143' TERM INT

session_user=$(id -un)
[ ${#as_user[@]} -eq 0 ] || session_user=$test_user
session_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u IBUS_ADDRESS
  XDG_RUNTIME_DIR="$runtime/run" HOME="$(getent passwd "$session_user" | cut -d: -f6)"
  LANG="${LANG:-C.UTF-8}" LC_ALL="${LC_ALL:-C.UTF-8}"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/session_bus"
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/system_bus"
  IBUS_ADDRESS_FILE="$runtime/ibus-address"
  XDG_CONFIG_HOME="$runtime/config" GSETTINGS_BACKEND=keyfile
  XDG_CURRENT_DESKTOP=GNOME)
if [ "$ibus" = yes ]; then
  session_env+=(GTK_IM_MODULE=ibus QT_IM_MODULE=ibus)
else
  session_env+=(GTK_IM_MODULE=gtk-im-context-simple QT_IM_MODULE=compose)
fi

# The compositor wants a system bus as well (it asks it for the locale and the like): a
# private one, which answers that nothing is there.
for bus in system_bus session_bus; do
  "${as_user[@]}" "${session_env[@]}" dbus-daemon --session --nofork --nopidfile \
    --address="unix:path=$runtime/$bus" >"$runtime/$bus.log" 2>&1 &
  pids+=($!)
done
for _ in $(seq 1 100); do
  [ -S "$runtime/system_bus" ] && [ -S "$runtime/session_bus" ] && break
  sleep 0.1
done
[ -S "$runtime/session_bus" ] || skip "no private D-Bus could be started"

if [ "$ibus" = yes ]; then
  "${as_user[@]}" "${session_env[@]}" ibus-daemon --panel=disable --config=/usr/libexec/ibus-memconf \
    --replace >"$runtime/ibus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 300); do
    grep -q '^IBUS_ADDRESS=' "$runtime/ibus-address" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^IBUS_ADDRESS=' "$runtime/ibus-address" 2>/dev/null || { tail -n 20 "$runtime/ibus.log" >&2; skip "IBus did not start"; }
fi

# The compositor names its X display (and the key to it) only to the programs it starts:
# its first one writes them down and stays for as long as the desktop.
"${as_user[@]}" "${session_env[@]}" mutter --headless --wayland --virtual-monitor 1280x800 -- \
  sh -c 'printf %s "$XAUTHORITY" >"$0/x-authority" && printf %s "$DISPLAY" >"$0/x-display.tmp" && mv "$0/x-display.tmp" "$0/x-display" && while kill -0 $PPID 2>/dev/null; do sleep 1; done' \
  "$runtime" >"$runtime/mutter.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$runtime/x-display" ] && break
  sleep 0.1
done
if [ ! -s "$runtime/x-display" ]; then
  tail -n 20 "$runtime/mutter.log" >&2
  skip "mutter did not start"
fi
display=""
for s in "$runtime"/run/wayland-*; do
  case "$s" in *.lock) continue ;; esac
  [ -S "$s" ] && display=$(basename "$s")
done
[ -n "$display" ] || skip "mutter names no Wayland display"
x_env=(DISPLAY="$(cat "$runtime/x-display")" XAUTHORITY="$(cat "$runtime/x-authority")")
for _ in $(seq 1 300); do
  "${as_user[@]}" env "${x_env[@]}" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

"${as_user[@]}" "${session_env[@]}" WAYLAND_DISPLAY="$display" "${x_env[@]}" "$@"
