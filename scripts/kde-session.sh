#!/usr/bin/env bash
# Runs a command inside a headless KWin desktop (with Xwayland) and ends the desktop
# afterwards.
#   scripts/kde-session.sh [--grant-none | --grant PROGRAM...] COMMAND [ARGS...]
# KWin offers fake input and its window list only to programs a menu entry grants them
# to; the session has such an entry for COMMAND and for each PROGRAM, in a data folder of
# its own (with --grant-none, for none). As root, KWin and the command run as the system user wakuran-test (made here
# when missing); otherwise as the calling user. The command sees WAYLAND_DISPLAY, DISPLAY
# (Xwayland), its own XDG_RUNTIME_DIR and the desktop's private session bus. The exit
# status is the command's, or 77 (the test runner's "skipped") when the desktop itself
# cannot start; the reason is printed.
set -uo pipefail

test_user=wakuran-test

skip() {
  echo "kde-session: skipped: $*" >&2
  exit 77
}

usage="usage: $0 [--grant-none | --grant PROGRAM...] COMMAND [ARGS...]"
grants=()
grant_command=yes
while :; do
  case "${1:-}" in
    --grant)
      [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      grants+=("$2")
      shift 2 ;;
    --grant-none)
      grant_command=no
      shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
[ "$grant_command" = no ] || grants+=("$1")
kwin=$(command -v kwin_wayland) || skip "kwin_wayland is not installed (scripts/install-deps.sh)"
command -v Xwayland >/dev/null || skip "Xwayland is not installed (scripts/install-deps.sh)"
command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (scripts/install-deps.sh)"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! id "$test_user" >/dev/null 2>&1; then
    useradd --system --create-home --shell /usr/sbin/nologin "$test_user" >/dev/null 2>&1 ||
      skip "no unprivileged user $test_user could be made to run KWin as"
  fi
  as_user=(runuser -u "$test_user" --)
fi

runtime=$(mktemp -d /tmp/wk-kde.XXXXXX) || skip "no runtime folder"
chmod 0711 "$runtime"

kwin_pid=""
bus_pid=""
finish() {
  if [ -n "$kwin_pid" ]; then
    kill "$kwin_pid" 2>/dev/null
    wait "$kwin_pid" 2>/dev/null
  fi
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null
  rm -rf "$runtime"
}
trap finish EXIT
trap 'exit 143' TERM INT

# The packaged binary carries a file capability that an unprivileged user without it in its
# bounding set cannot execute; a copy has none. KWin finds its plugins by its install
# paths, not its own location, so the copy keeps the name only.
mkdir -p "$runtime/bin"
cp "$kwin" "$runtime/bin/kwin_wayland" || skip "kwin_wayland could not be copied"

# The menu entries that grant the restricted interfaces, matched by the program's path.
resolve() {
  local p
  p=$(command -v "$1" 2>/dev/null || echo "$1")
  readlink -f "$p"
}
mkdir -p "$runtime/share/applications"
n=0
for program in "${grants[@]}"; do
  n=$((n + 1))
  cat >"$runtime/share/applications/org.wakuran.test$n.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Wakuran test $n
Exec=$(resolve "$program")
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management
EOF
done

session_user=$(id -un)
[ ${#as_user[@]} -eq 0 ] || session_user=$test_user
home="$runtime/home"
xdg_runtime="$runtime/xdg"
mkdir -p "$home" "$xdg_runtime"
chmod 0700 "$xdg_runtime"
# New windows take the focus, as on sway: the tests wait for it before typing.
mkdir -p "$home/.config"
cat >"$home/.config/kwinrc" <<EOF
[Windows]
FocusStealingPreventionLevel=0
EOF
[ ${#as_user[@]} -eq 0 ] || chown -R "$test_user:" "$home" "$xdg_runtime"
# A home of its own: KWin's settings and the menu cache stay out of the user's.
session_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS -u XAUTHORITY
  XDG_RUNTIME_DIR="$xdg_runtime" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
  XDG_DATA_HOME="$home/.local/share" XDG_DATA_DIRS="$runtime/share:/usr/local/share:/usr/share"
  XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
  LANG="${LANG:-C.UTF-8}" LC_ALL="${LC_ALL:-C.UTF-8}")

"${as_user[@]}" "${session_env[@]}" dbus-daemon --session --fork --nopidfile \
  --address="unix:path=$xdg_runtime/bus" --print-pid=3 3>"$runtime/bus.pid" >/dev/null 2>&1 ||
  skip "no session bus"
bus_pid=$(cat "$runtime/bus.pid")
session_env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$xdg_runtime/bus")

# KWin starts the given program once it is up, with DISPLAY and XAUTHORITY naming its
# Xwayland: that program tells us them.
cat >"$runtime/bin/tell-x" <<EOF
#!/bin/sh
printf '%s\n%s\n' "\$DISPLAY" "\${XAUTHORITY:-}" >'$xdg_runtime/x.tmp' && mv '$xdg_runtime/x.tmp' '$xdg_runtime/x'
EOF
chmod 0755 "$runtime/bin/tell-x"
"${as_user[@]}" "${session_env[@]}" "$runtime/bin/kwin_wayland" --virtual --xwayland --no-lockscreen \
  --no-global-shortcuts --no-kactivities --width 1280 --height 800 --socket wayland-kde \
  "$runtime/bin/tell-x" >"$runtime/kwin.log" 2>&1 &
kwin_pid=$!

for _ in $(seq 1 300); do
  kill -0 "$kwin_pid" 2>/dev/null || break
  [ -S "$xdg_runtime/wayland-kde" ] && [ -s "$xdg_runtime/x" ] && break
  sleep 0.1
done
if ! [ -S "$xdg_runtime/wayland-kde" ] || ! [ -s "$xdg_runtime/x" ]; then
  tail -n 20 "$runtime/kwin.log" >&2
  skip "KWin did not start with Xwayland"
fi
x_env=(DISPLAY="$(sed -n 1p "$xdg_runtime/x")")
xauthority=$(sed -n 2p "$xdg_runtime/x")
[ -z "$xauthority" ] || x_env+=(XAUTHORITY="$xauthority")
# Xwayland is up once its socket answers.
for _ in $(seq 1 300); do
  "${as_user[@]}" env "${x_env[@]}" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done

# The command runs as the desktop's user: KWin grants the interfaces by the program's path,
# so a program the user cannot reach cannot be tested.
if [ ${#as_user[@]} -gt 0 ] && ! "${as_user[@]}" test -x "$(resolve "$1")"; then
  skip "$test_user cannot reach $1"
fi
"${as_user[@]}" "${session_env[@]}" WAYLAND_DISPLAY=wayland-kde "${x_env[@]}" "$@"
