#!/bin/sh
# Runs vorline for real in terminals that draw pixels, under a private X server, and checks
# what capture mode shows against the picture itself.
#
#   scripts/screenshots.sh [build/vorline] [samples/test_card.pcx]
#
# For each terminal (xterm -ti vt340 and mlterm: sixel; kitty: kitty graphics):
#  1. start vorline in it; move the box with real key presses (XTEST: xdotool keydown/keyup
#     with the pointer in the window, as xterm ignores synthetic events);
#  2. take a screenshot, find the picture in the window (scripts/terminal_shot.py: by the
#     test card's grid lines), sample it back to 320 x 200 and count the pixels that differ
#     from the PCX. Capture mode shows the picture exactly with the 79 x 48 box outline on
#     top, so exactly the outline's 250 pixels must differ (where the window has room for
#     the preview beside the picture, Tab hides it first);
#  3. make the window too small for the picture (the text blocks take over) and large again
#     (the pixels come back, exactly as before);
#  4. end the program with ESC, and in a second run with SIGTERM, and check that the
#     terminal then shows no picture.
# Prints one line per check and keeps the screenshots in a work folder (docs/terminals.md's come from
# scripts/terminals.sh --docs, which also tries every other terminal). Needs Xvfb, xterm, mlterm, kitty, xdotool, ImageMagick (import,
# convert) and Pillow (python3-pil, for scripts/terminal_shot.py). Exit status 1 if a check
# failed.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/vorline}")
picture=$(realpath "${2:-$root/samples/test_card.pcx}")
work=$(mktemp -d /tmp/vorline-shots-XXXXXX)
display=:42
failed=0

for tool in Xvfb xterm mlterm kitty xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

# A display of our own; another may already run on :99.
while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=":$(( ${display#:} + 1 ))"; done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
trap 'kill "$xvfb" 2>/dev/null' EXIT
sleep 1

check() {  # name, ok (0/1), detail
  if [ "$2" = 0 ]; then echo "ok    $1: $3"; else echo "FAIL  $1: $3"; failed=1; fi
}

# Where screenshot $1 shows the picture in the window rectangle $2, and how many of its
# pixels differ from the PCX, as "BOX DIFFER" (terminal_shot.py finds it by the test card's
# grid lines, so the hint line's text beside it does not count); the sample and the
# differing pixels saved with the prefix $3.
picture_check() {
  "$root/scripts/terminal_shot.py" capture "$1" "$2" "$picture" "$3" |
    awk -F= '$1 == "box" { box = $2 } $1 == "differ" { differ = $2 } END { print box, differ }'
}

# Starts terminal $1 with the command line after it; the terminal's pid in $term_pid, the
# program's in $work/prog.pid (the shell execs vorline, so its pid is the program's).
start() {
  name=$1
  shift
  rm -f "$work/prog.pid"
  inner="echo \$\$ > $work/prog.pid; exec $bin $picture $work/out.txt"
  "$@" sh -c "sh -c '$inner'; echo ended \$?; sleep 60" >"$work/$name.log" 2>&1 &
  term_pid=$!
  sleep 4
}

stop() {
  kill "$term_pid" 2>/dev/null
  wait "$term_pid" 2>/dev/null
}

# Whether the window rectangle $2 of screenshot $1 shows (almost) no dark pixels: no
# picture, only the terminal's text.
no_picture() {
  dark=$(convert "$1" -crop "$2" +repage -colorspace gray -threshold 50% -negate \
    -format "%[fx:mean*100]" info:)
  echo "$dark"
}

run_terminal() {
  name=$1      # short name, also in the file names
  geometry=$2  # window rectangle on the root window, WxH+X+Y
  preview=$3   # "beside": the window has room for the preview beside the picture
  shift 3
  start "$name" "$@"
  xdotool mousemove 300 300
  xdotool keydown Right; sleep 1; xdotool keyup Right
  xdotool keydown Down; sleep 0.5; xdotool keyup Down
  # Tab hides a preview beside the picture, which then takes the whole room; where there is
  # no room beside it, the preview is not shown until Tab puts it over the picture.
  if [ "$preview" = beside ]; then
    xdotool key Tab
  fi
  sleep 0.7
  # The window title names the presenter while capture mode is up.
  win=$(xdotool search --pid "$term_pid" 2>/dev/null | tail -1)
  [ -n "$win" ] && echo "      $name title in capture mode: $(xdotool getwindowname "$win")"
  shot="$work/$name-capture.png"
  import -window root "$shot"
  read -r box differ <<EOF_CHECK
$(picture_check "$shot" "$geometry" "$work/$name")
EOF_CHECK
  [ "$differ" = 250 ]
  check "$name capture mode" $? "picture at $box, $differ pixels differ from the PCX (the outline has 250)"
  convert "$shot" -crop "$box" +repage -resize 50% "$work/$name-small.png"

  if [ -n "$win" ]; then
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool windowsize "$win" 300 200
    sleep 1.5
    small_title=$(xdotool getwindowname "$win")
    xdotool windowsize "$win" "$WIDTH" "$HEIGHT"
    sleep 2
    big_title=$(xdotool getwindowname "$win")
    import -window root "$work/$name-resized.png"
    read -r _ differ <<EOF_CHECK
$(picture_check "$work/$name-resized.png" "$geometry" "$work/$name-resized")
EOF_CHECK
    [ "$small_title" = "vorline - text blocks" ] && [ "$differ" = 250 ]
    check "$name resized" $? "small window: \"$small_title\"; large again: \"$big_title\", $differ pixels differ"
  fi

  xdotool key Escape
  sleep 1
  [ -n "$win" ] && echo "      $name title after ESC: $(xdotool getwindowname "$win")"
  import -window root "$work/$name-after-esc.png"
  dark=$(no_picture "$work/$name-after-esc.png" "$geometry")
  awk "BEGIN { exit !($dark < 5) }"
  check "$name after ESC" $? "$dark % of the window dark"
  stop

  start "$name" "$@"
  kill -TERM "$(cat "$work/prog.pid")"
  sleep 1
  import -window root "$work/$name-after-sigterm.png"
  dark=$(no_picture "$work/$name-after-sigterm.png" "$geometry")
  awk "BEGIN { exit !($dark < 5) }"
  check "$name after SIGTERM" $? "$dark % of the window dark"
  stop
}

# xterm: inside its border.
run_terminal xterm 1018x674+2+2 beside \
  xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' \
  -geometry 170x52+0+0 -e
# mlterm: its scroll bar on the left is left out.
run_terminal mlterm 1202x884+16+0 none mlterm --geometry 120x40+0+0 -e
# kitty draws with OpenGL: Mesa's software renderer under Xvfb.
export LIBGL_ALWAYS_SOFTWARE=1
run_terminal kitty 1200x900+0+0 none \
  kitty --config NONE -o remember_window_size=no -o initial_window_width=1200 \
  -o initial_window_height=900 -o background=#ffffff -o foreground=#000000 \
  -o window_padding_width=0 -o allow_remote_control=no

echo "screenshots in $work"
exit "$failed"
