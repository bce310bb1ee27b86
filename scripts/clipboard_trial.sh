#!/usr/bin/env bash
# Runs vorline in real terminals under a private X server, presses Enter and then c in text
# mode with real key presses (XTEST through xdotool), reads the X clipboard back with xclip
# and compares it with the file Enter then writes. Prints a markdown table: whether the line
# of hints offered c, what it said after c ("copied" or "no copy"), and whether the
# clipboard then held the file's 24 lines (LF ends) or what it held before.
#
#   scripts/clipboard_trial.sh [BUILD_DIR]
#
# The cases: kitty and alacritty (known to take OSC 52: c is offered), xterm (not known: c
# says nothing was copied) and xterm with VORLINE_CLIPBOARD=1 (sent, and xterm's defaults
# drop it), and vorline inside tmux in kitty with VORLINE_CLIPBOARD=1 under each of tmux's
# settings, and inside GNU screen in kitty. Needs Xvfb, xdotool, xclip, the terminals, tmux
# and screen (scripts/deps-terminals.sh).
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
vorline=$build/vorline
for tool in Xvfb xdotool xclip kitty alacritty xterm tmux screen; do
  command -v "$tool" >/dev/null || { echo "clipboard_trial.sh: $tool is missing" >&2; exit 2; }
done
[ -x "$vorline" ] || { echo "clipboard_trial.sh: no $vorline" >&2; exit 2; }

work=$(mktemp -d /tmp/vorline-clipboard-XXXXXX)
export DISPLAY=:$((70 + RANDOM % 20))
Xvfb "$DISPLAY" -screen 0 1600x1200x24 >"$work/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; tmux -L vorline-clip kill-server 2>/dev/null
  screen -S vorline-clip -X quit >/dev/null 2>&1' EXIT
sleep 1

tap() { xdotool keydown "$1"; sleep 0.08; xdotool keyup "$1"; }

# trial NAME WRAP ENV... -- TERMINAL COMMAND...: one run, one row of the table. WRAP is
# empty, "screen" (vorline inside GNU screen) or a tmux configuration (inside tmux).
trial() {
  local name=$1 conf=$2
  shift 2
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  local run="$work/${name// /_}"
  mkdir -p "$run"
  cp "$root/samples/test_card.pcx" "$run/"
  {
    echo "cd '$run'"
    echo "export ${env[*]:-VORLINE_TRIAL=1}"
    echo "script -q -c '$vorline test_card.pcx out.txt' '$run/typescript'"
    echo "sleep 1"
  } >"$run/inner.sh"
  local inner=(sh "$run/inner.sh")
  if [ "$conf" = screen ]; then
    inner=(screen -S vorline-clip sh "$run/inner.sh")
  elif [ -n "$conf" ]; then
    printf '%s\n' "$conf" >"$run/tmux.conf"
    inner=(tmux -L vorline-clip -f "$run/tmux.conf" new-session "sh '$run/inner.sh'")
  fi
  printf 'before' | xclip -selection clipboard -i
  local before
  before=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort)
  LIBGL_ALWAYS_SOFTWARE=1 "$@" -e "${inner[@]}" >"$run/terminal.log" 2>&1 &
  local pid=$!
  sleep 4
  local win
  win=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort) |
    tail -1)
  if [ -n "$win" ]; then
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))  # keys go under the pointer
  fi
  tap Return
  sleep 1.5
  tap c
  sleep 1.5
  local clip
  clip=$(timeout 2 xclip -o -selection clipboard 2>/dev/null)
  sleep 0.3
  tap Return
  sleep 1.5
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  tmux -L vorline-clip kill-server 2>/dev/null
  screen -S vorline-clip -X quit >/dev/null 2>&1
  local offered=no said="(nothing)" held=no
  grep -q "c copies" "$run/typescript" 2>/dev/null && offered=yes
  grep -q "copied to the clipboard" "$run/typescript" 2>/dev/null && said="copied"
  grep -q "no copy: " "$run/typescript" 2>/dev/null && said="no copy"
  if [ -f "$run/out.txt" ]; then
    [ "$clip" = "$(tr -d '\r' <"$run/out.txt")" ] && held="the file's 24 lines"
    [ "$clip" = before ] && held="unchanged"
  else
    held="(no file written)"
  fi
  echo "| $name | $offered | $said | $held |"
}

# Windows of 100 x 40 cells, so that text mode has a row for its hints.
kitty=(kitty -o remember_window_size=no -o initial_window_width=100c -o initial_window_height=40c)
alacritty=(alacritty -o window.dimensions.columns=100 -o window.dimensions.lines=40)
xterm=(xterm -geometry 100x40)

echo "| terminal | c offered | the hint line after c | the clipboard after c |"
echo "|---|---|---|---|"
trial "kitty $(dpkg-query -W -f='${Version}' kitty 2>/dev/null)" "" -- "${kitty[@]}"
trial "alacritty $(dpkg-query -W -f='${Version}' alacritty 2>/dev/null)" "" -- "${alacritty[@]}"
trial "xterm $(dpkg-query -W -f='${Version}' xterm 2>/dev/null)" "" -- "${xterm[@]}"
trial "xterm, VORLINE_CLIPBOARD=1" "" VORLINE_CLIPBOARD=1 -- "${xterm[@]}"
tmux_v=$(tmux -V | cut -d' ' -f2)
trial "tmux $tmux_v in kitty, VORLINE_CLIPBOARD=1, defaults" "set -g status off" \
  VORLINE_CLIPBOARD=1 -- "${kitty[@]}"
trial "tmux $tmux_v in kitty, VORLINE_CLIPBOARD=1, allow-passthrough on" \
  "set -g allow-passthrough on" VORLINE_CLIPBOARD=1 -- "${kitty[@]}"
trial "tmux $tmux_v in kitty, VORLINE_CLIPBOARD=1, set-clipboard on" \
  "set -g set-clipboard on" VORLINE_CLIPBOARD=1 -- "${kitty[@]}"
trial "tmux $tmux_v in kitty, no VORLINE_CLIPBOARD" "set -g allow-passthrough on" -- "${kitty[@]}"
screen_v=$(screen -v | cut -d' ' -f3)
trial "GNU screen $screen_v in kitty, VORLINE_CLIPBOARD=1" screen VORLINE_CLIPBOARD=1 -- "${kitty[@]}"
trial "GNU screen $screen_v in kitty, no VORLINE_CLIPBOARD" screen -- "${kitty[@]}"
echo
echo "(runs kept in $work)"
