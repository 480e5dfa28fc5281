#!/usr/bin/env bash
# Starts Wakuran on a virtual display with a sample library and writes PNGs of the main
# window (phrase mode, reading mode, popularity order), of the tray menu, of the four
# pages of the maintenance dialog, of the options dialog, of the move, renumbering and
# version dialogs, of a question box and the backup's file dialog, of a first start, and
# of the removal tool WakuranClean with its question.
#   scripts/screenshots.sh [OUTPUT_FOLDER]   (default: build/screenshots)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${WAKURAN_BUILD_DIR:-$root/build}"
out="${1:-$build/screenshots}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
mkdir -p "$out"

. "$root/scripts/virtual-desktop.sh"
start_virtual_desktop
home="$(mktemp -d)"
trap 'stop_virtual_desktop; kill "${wakuran:-}" 2>/dev/null || true; rm -rf "$home"' EXIT
data="$home/data/Wakuran"
mkdir -p "$data" "$home/run"
chmod 700 "$home/run"
cp "$build/bin/WKDB.dat" "$data/Wakuran.wkd"
sqlite3 "$data/Wakuran.wkd" < "$root/scripts/sample-library.sql"
printf '[Config]\r\nDicPath=ビジネス\r\nCatePath=挨拶\r\nHidden=0\r\n[Window]\r\nWindowLeft=40\r\nWindowTop=60\r\n' > "$data/Wakuran.ini"

XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" HOME="$home" LANG=ja_JP.UTF-8 "$build/bin/wakuran" &
wakuran=$!
for _ in $(seq 1 100); do
  window=$(xdotool search --class TF1_Main 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
sleep 1.5
grab() { "$build/bin/wk_screen_grab" "$out/$1.png" 20 30 340 420; }
click() { xdotool mousemove --window "$window" "$1" "$2" click "${3:-1}"; sleep 0.6; }
xdotool mousemove 900 700
sleep 0.3
grab main-phrases
click 40 62 3          # a right click on the list switches to readings
xdotool mousemove 900 700
grab main-readings
click 40 62 3
click 20 8             # 表示
xdotool key Up Return  # 人気順（高い順）, the menu's last item
sleep 0.6
xdotool mousemove 900 700
grab main-popular
# The tray icon stands at the right end of the panel on top.
xdotool mousemove 1268 12 click 3
sleep 0.8
"$build/bin/wk_screen_grab" "$out/tray-menu.png" 880 0 400 320
xdotool key Escape
sleep 0.5

# The maintenance dialog, opened with its tool button 辞; centred on the 1280 × 800 screen.
click 141 35
sleep 1
dialog=$(xdotool getactivewindow)
dclick() { xdotool mousemove --window "$dialog" "$1" "$2" click 1; sleep 0.6; }
# A page's controls stand 3 px right of and 26 px below their place on the page.
pick() { dclick "$1" "$2"; xdotool key Home ${3:-} Return; sleep 0.6; }   # pick(x, y, keys)
dgrab() { xdotool mousemove 1270 790; sleep 0.3; "$build/bin/wk_screen_grab" "$out/$1.png" 238 92 804 596; }
pick 93 63 Down          # ビジネス
pick 266 63              # 挨拶
dclick 103 149           # the third phrase: a date format
dgrab maintenance-phrases
dclick 177 13            # 登録語の編集（日時形式）
pick 93 63 Down
pick 266 63
dgrab maintenance-dates
dclick 319 13            # 辞書名の編集
dgrab maintenance-dictionaries
dclick 419 13            # カテゴリ名の編集
pick 93 63 Down
dgrab maintenance-categories
xdotool key Escape
sleep 0.6

# The options dialog (オプション → 環境設定...), on environment 0 and on an unnamed one.
click 73 8
xdotool key Down Return
sleep 1
dialog=$(xdotool getactivewindow)
# The active window with its frame.
agrab() {
  xdotool mousemove 1270 790; sleep 0.3
  eval "$(xdotool getactivewindow getwindowgeometry --shell)"
  "$build/bin/wk_screen_grab" "$out/$1.png" $((X - 4)) $((Y - 46)) $((WIDTH + 8)) $((HEIGHT + 50))
}
ograb() { xdotool mousemove 1270 790; sleep 0.3; "$build/bin/wk_screen_grab" "$out/$1.png" 274 130 732 540; }
ograb options-standard
dclick 48 44             # 環境設定№
xdotool key Down Down Return
sleep 0.6
ograb options-unnamed
dclick 40 94             # 常に最前面に表示する: an unsaved change
dclick 48 44             # back to the standard environment: the save question, in Japanese
xdotool key Home Return
sleep 1
agrab question-box
xdotool key Escape       # いいえ
sleep 0.6
dclick 452 384           # データをバックアップ...: Qt's file dialog, in Japanese
sleep 1
agrab backup-file-dialog
xdotool key Escape
sleep 0.6
xdotool key Escape
sleep 0.6

# 辞書間移動...: two phrases selected and listed, a target chosen.
click 73 8
xdotool key Down Down Down Return
sleep 1
dialog=$(xdotool getactivewindow)
dclick 100 109
xdotool keydown shift; dclick 100 145; xdotool keyup shift
dclick 634 24            # 選択された登録語を確認する
pick 634 390 Down        # ビジネス
pick 634 440             # 挨拶
agrab move-dialog
xdotool key Escape
sleep 0.6
# 番号順並べ替え...: a category listed, its second phrase selected.
click 73 8
xdotool key Down Down Down Down Return
sleep 1
dialog=$(xdotool getactivewindow)
pick 118 38 Down
pick 350 38
dclick 150 107
agrab renumber-dialog
xdotool key Escape
sleep 0.6
# バージョン情報, with the log's end shown.
click 169 8
xdotool key Down Down Return
sleep 1
dialog=$(xdotool getactivewindow)
dclick 49 49
agrab version-dialog
xdotool key Escape
sleep 0.6

# A first start in an empty data folder: the start's message, then the empty window's hint.
kill "$wakuran"
wait "$wakuran" || true
first="$home/first"
mkdir -p "$first/data" "$first/run"
chmod 700 "$first/run"
XDG_DATA_HOME="$first/data" XDG_RUNTIME_DIR="$first/run" HOME="$first" LANG=ja_JP.UTF-8 "$build/bin/wakuran" &
firstStart=$!
for _ in $(seq 1 100); do
  [ "$(xdotool getactivewindow getwindowname 2>/dev/null || true)" = 確認 ] && break
  sleep 0.1
done
sleep 1
agrab first-start-message
xdotool key Return
sleep 1.5
agrab first-start-window
kill "$firstStart"
wait "$firstStart" || true

# WakuranClean's window, and its question once Wakuran has ended; answered いいえ and
# closed with キャンセル, so nothing is removed.
XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" HOME="$home" LANG=ja_JP.UTF-8 "$build/bin/wakuran-clean" &
clean=$!
# (xdotool search can stop at a window that vanishes meanwhile: ask for the active one.)
for _ in $(seq 1 100); do
  [ "$(xdotool getactivewindow getwindowname 2>/dev/null || true)" = 'Wakuran4データファイル削除' ] && break
  sleep 0.1
done
form=$(xdotool getactivewindow)
sleep 1
agrab wakuran-clean
xdotool mousemove --window "$form" 186 210 click 1
for _ in $(seq 1 100); do
  [ "$(xdotool getactivewindow getwindowname 2>/dev/null || true)" = WakuranClean ] && break
  sleep 0.1
done
sleep 0.5
agrab wakuran-clean-question
xdotool key Escape
sleep 0.6
xdotool key Escape
wait "$clean"
echo "Screenshots in $out"
