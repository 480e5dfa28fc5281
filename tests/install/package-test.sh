#!/usr/bin/env bash
# The Debian package as a user meets it: built by CPack from the build tree, checked by
# lintian, unpacked into a temporary root, its menu entry and metainfo validated, and the
# installed program started on the display with a fresh home, where it makes its data
# folder from the installed templates, then ended as a logout ends it.
#   package-test.sh <build folder>
set -euo pipefail
build="$1"
work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Waits up to a generous cap for a condition (a command line), polling.
wait_for() {
  for _ in $(seq 1 300); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >/dev/null
deb="$(ls "$work"/pkg/wakuran_*.deb)"
[ "$(dpkg-deb -f "$deb" Version)" = "4.4.0.1" ] || fail "version $(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no library dependencies found"
dpkg-deb -f "$deb" Depends | grep -q 'qt6-qpa-plugins' || fail "the X11 platform plugin is not a dependency"
dpkg-deb -f "$deb" Depends | grep -q 'qt6-translations-l10n' || fail "Qt's Japanese texts are not a dependency"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
desktop-file-validate "$usr/share/applications/org.wakuran.Wakuran.desktop" || fail "menu entry"
# KWin grants fake input and its window list to the program the entry names by full path.
grep -qx 'Exec=/usr/bin/wakuran' "$usr/share/applications/org.wakuran.Wakuran.desktop" || fail "menu entry's Exec"
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input,org_kde_plasma_window_management' \
  "$usr/share/applications/org.wakuran.Wakuran.desktop" || fail "menu entry's grant on KDE Plasma"
appstreamcli validate --no-net "$usr/share/metainfo/org.wakuran.Wakuran.metainfo.xml" >/dev/null || fail "metainfo"
for size in 16 22 24 32 48 64 128 256; do
  file "$usr/share/icons/hicolor/${size}x${size}/apps/org.wakuran.Wakuran.png" | grep -q "$size x $size" \
    || fail "no ${size} px icon"
done
[ -s "$usr/share/icons/hicolor/scalable/apps/org.wakuran.Wakuran.svg" ] || fail "no scalable icon"
for page in wakuran wakuran-clean; do
  [ -s "$usr/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
[ "$(env -u DISPLAY "$usr/bin/wakuran" --version)" = "wakuran 4.4.0.1" ] || fail "--version"
[ "$(env -u DISPLAY "$usr/bin/wakuran-clean" --version)" = "wakuran-clean 4.4.0.1" ] || fail "--version of the tool"

# The installed program on the display, in a home it has never seen, under a Wayland
# session's variables (it runs through Xwayland, here Xvfb).
home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
data="$home/.local/share/Wakuran"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" \
  WAYLAND_DISPLAY=wayland-test "$usr/bin/wakuran" 2>"$work/stderr" &
pid=$!
wait_for '[ -n "$(xdotool search --class TF1_Main 2>/dev/null)" ]' || fail "no main window"
main="$(xdotool search --class TF1_Main | head -n 1)"
# The first start says it makes a new database: answer the box.
box=""
wait_for 'box="$(xdotool search --name "^Wakuran4$" 2>/dev/null | grep -vx "$main" | head -n 1)"; [ -n "$box" ]' \
  || fail "no first-start message"
wait_for 'xdotool windowactivate --sync "$box" key Return 2>/dev/null; [ -s "$data/Wakuran.wkd" ]' \
  || fail "no database made"
cmp -s "$data/Wakuran.ini" "$usr/share/wakuran/WKINI.dat" || fail "settings not from the installed template"
cmp -s "$data/Wakuran.cnv" "$usr/share/wakuran/WKCNV.dat" || fail "conversion table not from the installed template"
wait_for '[ "$(sqlite3 "$data/Wakuran.wkd" "SELECT Cate1Name FROM Tm_Cate1 WHERE Cate1CD = 1" 2>/dev/null)" = "クリップボード" ]' \
  || fail "the database is not the installed template"
[ "$(grep -c 'Xwayland' "$work/stderr")" = 1 ] || fail "the Wayland note, once: $(cat "$work/stderr")"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "ended with $status"
grep -q '終了' "$data/Wakuran.Log" || fail "no end in the log"
echo "package: built, checked, installed and run"
