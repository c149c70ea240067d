#!/usr/bin/env bash
# The README's pictures, taken from the real program on a private Xvfb screen against the
# devserver's demo match (tools/devserver/demo.sh): the overlay, the calibration screen, and the
# menu on three pages. Each is cropped, scaled and written as a small PNG into docs/, replacing
# the one there. A compositor (xcompmgr) runs on the screen, so the overlay shows over a stand-in
# for the game: a plain dark backdrop with the demo's map picture where the minimap frame lies.
#
#   tools/screenshots/make_screenshots.sh [BUILD_DIR]    (default build/release, built first)
#
# Needs Xvfb, xcompmgr, ImageMagick (import, convert, display) and python3 (tools/screenshots/xpointer.py clicks
# through XTest). Nothing of the user's own settings is read or written: the demo runs on a
# throwaway settings folder.
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
out="$top/docs"
if [ -z "${1:-}" ]; then
  (cd "$top" && cmake --preset release >/dev/null && cmake --build --preset release -j "${JOBS:-8}" >/dev/null)
fi
build="$(cd "${1:-$top/build/release}" && pwd)"

for tool in Xvfb xcompmgr import convert display python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshots: $tool is missing" >&2
    exit 1
  fi
done

# The screen and where the menu sits on it: centred, 960 x 600 at scale 1.
SCREEN_W=1920 SCREEN_H=1080
MENU_X=$(((SCREEN_W - 960) / 2)) MENU_Y=$(((SCREEN_H - 600) / 2))

work="$(mktemp -d "${TMPDIR:-/tmp}/plinq-shots.XXXXXX")"
xvfb_pid="" compositor_pid="" backdrop_pid="" demo_pid=""
cleanup() {
  stop_demo
  local pid
  for pid in $backdrop_pid $compositor_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "screenshots: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

# The demo's placeholder icons, made now (as demo.sh would) since the backdrop shows its map.
icons="$build/icons"
if [ ! -f "$icons/map.jpg" ]; then
  python3 "$top/tools/icons/make_icons.py" --out "$icons" >/dev/null
fi
xcompmgr 2>"$work/xcompmgr.log" &
compositor_pid=$!
# The minimap frame's default place for the screen height: a square of round(0.243 H) at
# (round(0.005 H), H - side - round(0.005 H)).
side=$(((243 * SCREEN_H + 500) / 1000)) margin=$(((5 * SCREEN_H + 500) / 1000))
convert -size "${SCREEN_W}x${SCREEN_H}" xc:'#26301f' \( "$icons/map.jpg" -resize "${side}x${side}!" \) \
  -geometry "+$margin+$((SCREEN_H - side - margin))" -composite "$work/backdrop.png"
# A plain window under everything the program opens later.
display -geometry "${SCREEN_W}x${SCREEN_H}+0+0" -borderwidth 0 "$work/backdrop.png" &
backdrop_pid=$!
sleep 1

# The demo in the background; the variables given are passed to the program.
start_demo() {
  env "$@" "$top/tools/devserver/demo.sh" "$build" >"$work/demo.log" 2>&1 &
  demo_pid=$!
}
# The program is asked to end (it saves and goes); demo.sh then stops the devserver itself.
stop_demo() {
  [ -n "$demo_pid" ] || return 0
  local pid
  for pid in $(ps -o pid= --ppid "$demo_pid" 2>/dev/null); do
    if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = "quorbel-plinq" ]; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
  wait "$demo_pid" 2>/dev/null || true
  demo_pid=""
}

click() { python3 "$top/tools/screenshots/xpointer.py" click "$1" "$2"; }
# A point of the menu in its own logical pixels.
menu_click() { click $((MENU_X + $1)) $((MENU_Y + $2)); }
park_pointer() { python3 "$top/tools/screenshots/xpointer.py" move $((SCREEN_W - 1)) $((SCREEN_H - 1)); }

# shot NAME GEOMETRY WIDTH [BUSY]: the screen's GEOMETRY (WxH+X+Y) scaled to WIDTH pixels into
# docs/NAME.png. With BUSY (a geometry too), the screen is taken up to six times a second apart
# and the one with the most drawn in BUSY kept: the demo's notification cards come and go.
shot() {
  if [ -n "${4:-}" ]; then
    local best=-1 i busy
    for i in 1 2 3 4 5 6; do
      import -window root "$work/try.png"
      busy=$(convert "$work/try.png" -crop "$4" +repage -colorspace gray -format '%[standard-deviation]' info:)
      busy=$(printf '%.0f' "$busy" 2>/dev/null || echo 0)
      if [ "$busy" -gt "$best" ]; then
        best=$busy
        cp "$work/try.png" "$work/screen.png"
      fi
      sleep 1
    done
  else
    import -window root "$work/screen.png"
  fi
  mkdir -p "$out"
  convert "$work/screen.png" -crop "$2" +repage -resize "$3x" -strip "$work/$1.png"
  # Quantised when that keeps it small; the pictures stay well under 200 KB.
  convert "$work/$1.png" -dither None -colors 255 "PNG8:$out/$1.png"
  echo "screenshots: docs/$1.png ($(($(stat -c %s "$out/$1.png") / 1024)) KB)" >&2
}

# 1. The menu: loading ends within seconds against the devserver, and the start-up cover fades.
start_demo
sleep "${LOAD_SECONDS:-8}"
park_pointer
sleep 1
shot menu-fog "960x600+$MENU_X+$MENU_Y" 720
menu_click 100 392  # "Уведомления", the notifications page
sleep 3
park_pointer
shot menu-toasts "960x600+$MENU_X+$MENU_Y" 720
menu_click 100 542  # "Настройки"
sleep 1
park_pointer
shot menu-settings "960x600+$MENU_X+$MENU_Y" 720

# 2. The overlay, once the menu is closed to the tray (its close dialog's "Свернуть в трей"): the
#    minimap corner with its marks and the panels.
menu_click 924 18
sleep 1
menu_click 400 347
sleep 2
shot overlay "560x440+0+$((SCREEN_H - 440))" 560 "270x110+0+$((SCREEN_H - 440))"
stop_demo

# 3. The calibration screen, opened at start-up.
start_demo PLINQ_DEBUG_CALIBRATE=1
sleep "${LOAD_SECONDS:-8}"
park_pointer
sleep 1
shot calibration "760x480+0+$((SCREEN_H - 480))" 760
stop_demo
