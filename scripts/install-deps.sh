#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Wakuran needs.
# Idempotent and quiet when everything is present; uses sudo when not root.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config
  # libraries
  qt6-base-dev qt6-svg-dev libgl-dev libsqlite3-dev libicu-dev libx11-dev libxtst-dev libxfixes-dev
  # Qt's own buttons and file dialogs in Japanese
  qt6-translations-l10n
  # the Debian package (CPack finds the runtime dependencies with dpkg-shlibdeps and file)
  dpkg-dev file
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  # the checks of the menu entry, the metainfo and the package
  desktop-file-utils appstream lintian
  # a GTK3 text window to type into (GTK moves the focus to a child window)
  libgtk-3-dev
  # Japanese fonts for the windows
  fonts-ipafont-gothic fonts-ipafont-mincho
  # a real desktop for the X11 tests, with a tray and a pointer to click with
  xvfb xauth openbox xterm xclip x11-utils xdotool trayer
  # a private IBus with a Japanese engine for the typing tests (the engine list comes from a
  # Python script that needs gi), its own session bus, and IBus's GTK3 module
  ibus ibus-anthy ibus-gtk3 python3-gi gir1.2-ibus-1.0 dbus-daemon dbus-x11
  # and fcitx5 with the same engine, its modules for Qt 5, Qt 6 and GTK3, and a Qt 5 program
  fcitx5 fcitx5-anthy fcitx5-frontend-qt5 fcitx5-frontend-qt6 fcitx5-frontend-gtk3 qtbase5-dev
  # typing into native Wayland programs: the client library, the protocol generator and XKB
  # keymaps to build with; a headless wlroots desktop, a native terminal and Qt's Wayland
  # platform plugin for the windows to type into
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev sway foot qt6-wayland
  # Wakuran itself runs on Xwayland inside a Wayland session (its windows bypass the
  # compositor's focus rules that way)
  xwayland
  # KDE Plasma's compositor, headless, for the tests there, and the descriptions of its
  # window list and fake input to build with
  kwin-wayland plasma-wayland-protocols
  # a headless GNOME desktop (its compositor alone) for typing through IBus or its remote
  # input
  mutter
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
