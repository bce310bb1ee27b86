#!/usr/bin/env bash
# Runs vorline for real in every terminal Debian 12 ships and prints what each one did, as a
# markdown table.
#
#   scripts/terminals.sh [--only NAME,NAME...] [--jobs N] [--docs] [--keep] [BUILD_DIR]
#
# --only runs the terminals named (xterm xterm-vt340 mlterm kitty foot konsole gnome-terminal
# xfce4-terminal alacritty urxvt st zutty tmux screen screen-altscreen screen-256color:
# GNU screen in xterm, with "altscreen on", or in xterm -tn xterm-256color); --jobs N runs N groups of them at once,
# each with an X server of its own; --docs writes the capture-mode screenshots of xterm,
# xterm -ti vt340 and kitty into docs/ (capture-mode-xterm.png, -sixel.png, -kitty.png); --keep
# keeps the terminals' home folders.
#
# BUILD_DIR (default build) holds vorline and vorline-grab. The terminals run under a
# private X server (Xvfb), foot under a headless sway (as the user nobody: sway will not run
# as root), keys are real presses and releases (XTEST through xdotool, or wtype on
# Wayland), the mouse real pointer events (XTEST through xdotool; under sway a virtual
# pointer, scripts/wayland_pointer.py), screenshots come from ImageMagick's import or grim.
# scripts/deps-terminals.sh installs all of it.
#
# In each terminal vorline is started ten times on the test card, from a shell script that
# first prints three lines (the middle one a red bar) and sets the window title to
# "vorline-trial", and after the program reads for a second whatever input is left
# (bytes a shell would take for a command):
#  main      capture mode: the title (the presenter) and the picture sampled back from a
#            screenshot against the PCX (exact when only the box outline's 250 pixels
#            differ); three taps of Right, and the picture again, and after two taps of
#            Down, and after two of Up, one of Left and one of Right; Enter; in text mode
#            Left, Right, N, N (four reprints of the same picture: the text must not
#            grow); Enter writes the file,
#            whose content tells where the box was (compared with vorline-grab);
#  held      Right held for 2 s, then Enter, Enter: how far a held key moves the box;
#  diagonal  Right held, Down pressed as well for 1.5 s: whether both move together;
#  esc       ESC in capture mode (held 0.4 s, as is the Enter that writes the file);
#  sigterm   SIGTERM in capture mode.
# After each way out: input left over, the title, the red bar (earlier lines kept), the
# picture gone, the terminal's settings (stty) as before.
# Then the mouse, each run aimed at picture pixels where a screenshot shows the picture, and
# ended by Enter, Enter: the file tells where the box went, which must be within half a
# terminal cell (a mouse report's precision) of where the box's centre was put:
#  click        a click at pixel 200,120: the box at 161,96;
#  corner       a click at 315,195: the box stops at the corner, 240,152;
#  drag         pressed at 60,50, moved in 8 steps to 250,150 and let go: 211,126;
#  wheel        two steps of the wheel down, one of a sideways wheel right: 8,16;
#  shift-wheel  one step down with Shift held (sideways): 8,0. What a terminal makes of the
#               wheel is its own: several reports a step, or Shift kept for itself.
#
# Screenshots and logs are kept in a work folder under /tmp (named at the end). Prints the
# table on standard output; exit status 1 when a terminal failed a check, 2 when tools are
# missing.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
all_terminals=(xterm xterm-vt340 mlterm kitty foot konsole gnome-terminal xfce4-terminal
  alacritty urxvt st zutty tmux screen screen-altscreen screen-256color)
only=""
display=""
jobs=1
docs=0
rows_only=0
keep=0
positions_from=""
pass=()  # what a group run gets of these options
while [ $# -gt 0 ]; do
  case "$1" in
    --only) only=",$2,"; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --docs) docs=1; pass+=(--docs); shift ;;
    --keep) keep=1; pass+=(--keep); shift ;;
    --rows) rows_only=1; shift ;;  # the table's rows alone (a group of --jobs)
    --display) display=$2; shift 2 ;;  # the X display to start (a group of --jobs)
    --positions) positions_from=$2; shift 2 ;;  # the box positions' texts (a group of --jobs)
    *) break ;;
  esac
done
build=$(realpath "${1:-$root/build}")

# The text at every box position (x 0-240, y 0-152), one "md5 x,y" a line, by vorline-grab:
# a row of positions per process, six at once.
make_positions() {  # file
  [ -x "$build/vorline-grab" ] || { echo "missing: $build/vorline-grab (build it first)" >&2; exit 2; }
  echo "vorline-grab: the text at each box position..." >&2
  seq 0 152 | xargs -P 6 -I{} sh -c '
    for x in $(seq 0 240); do
      echo "$("$0" "$1" "$x" {} | md5sum | cut -c1-32) $x,{}"
    done' "$build/vorline-grab" "$root/samples/test_card.pcx" >"$1"
}

table_head() {
  echo "| terminal | version tried | drawn with | picture exact; pixel shape; grey ramp | box after 3 taps; Right held 2 s; Right+Down | text mode | file (box at) | after Enter, ESC, SIGTERM | box after a click at 200,120; at 315,195; a drag 60,50 to 250,150; wheel down 2 and sideways right 1; Shift+wheel down 1 (expected 161,96; 240,152; 211,126; 8,16; 8,0) |"
  echo "|---|---|---|---|---|---|---|---|---|"
}

# Several groups at once: each runs this script on its share of the terminals.
if [ "$jobs" -gt 1 ]; then
  chosen=()
  for t in "${all_terminals[@]}"; do
    if [ -z "$only" ] || [[ "$only" == *",$t,"* ]]; then chosen+=("$t"); fi
  done
  groups=$(mktemp -d /tmp/vorline-terminal-groups-XXXXXX)
  make_positions "$groups/positions"
  children=()
  # Each group gets a display of its own, chosen here: groups choosing at once would meet.
  next=42
  for ((g = 0; g < jobs; g++)); do
    while [ -e "/tmp/.X11-unix/X$next" ]; do next=$((next + 1)); done
    list=""
    for ((i = g; i < ${#chosen[@]}; i += jobs)); do list="$list,${chosen[i]}"; done
    [ -n "$list" ] || continue
    "$0" --only "${list#,}" --rows --display ":$next" --positions "$groups/positions" \
      "${pass[@]}" "$build" \
      >"$groups/$g.md" 2>"$groups/$g.log" &
    next=$((next + 1))
    children+=($!)
  done
  status=0
  for c in "${children[@]}"; do wait "$c" || status=1; done
  cat "$groups"/*.log >&2
  table_head
  for t in "${chosen[@]}"; do grep -h "^| $t |" "$groups"/*.md; done
  rm -rf "$groups"
  exit "$status"
fi
py=/usr/bin/python3
shot_tool="$root/scripts/terminal_shot.py"

for tool in Xvfb xdotool import "$py" sway wtype grim swaymsg setpriv dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/deps-terminals.sh)" >&2; exit 2; }
done
for f in "$build/vorline" "$build/vorline-grab"; do
  [ -x "$f" ] || { echo "missing: $f (build it first)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/vorline-terminals-XXXXXX)
chmod 755 "$work"
# The programs run as nobody under sway, so they get copies they can read, in folders they
# can write.
cp "$build/vorline" "$root/samples/test_card.pcx" "$root/scripts/wayland_pointer.py" "$work/"
picture="$work/test_card.pcx"
bin="$work/vorline"
export HOME="$work/home" LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$HOME"
unset TMUX STY COLORTERM TERM_PROGRAM VTE_VERSION KITTY_WINDOW_ID WAYLAND_DISPLAY

pids=()
end_screens() {
  local s
  for s in $(screen -ls 2>/dev/null | grep -o "[0-9]*\.vorline-trial-$$"); do
    screen -S "$s" -X quit >/dev/null 2>&1
  done
}
cleanup() {
  end_screens
  tmux -L "vorline-trial-$$" kill-server 2>/dev/null
  for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null; kill "$p" 2>/dev/null; done
  [ "$keep" = 1 ] || rm -rf "${work:?}/home" "${work:?}/xdg"
}
trap cleanup EXIT

# --- the picture's text at every box position, to tell where the box was (a run of --jobs
# gets the parent's table)
positions="$work/positions"
if [ -n "$positions_from" ]; then
  cp "$positions_from" "$positions"
else
  make_positions "$positions"
fi

# Where the box was when the file was written: "x,y", or what is wrong with the file. Where
# two places give the same text, the one nearest NEAR_X,NEAR_Y (default the top-left corner).
box_of_file() {  # file [near-x near-y]
  [ -f "$1" ] || { echo "no file"; return; }
  size=$(stat -c %s "$1")
  [ "$size" = 1944 ] || { echo "$size bytes"; return; }
  sum=$(tr -d '\r' <"$1" | md5sum | cut -c1-32)
  at=$(grep "^$sum " "$positions" | cut -d' ' -f2 | awk -F, -v nx="${2:-0}" -v ny="${3:-0}" '
    { d = ($1 - nx) * ($1 - nx) + ($2 - ny) * ($2 - ny)
      if (best == "" || d < bestd) { best = $0; bestd = d } }
    END { print best }')
  echo "${at:-unknown text}"
}

# --- the X server
if [ -z "$display" ]; then
  display=:42
  while [ -e "/tmp/.X11-unix/X${display#:}" ]; do display=":$(( ${display#:} + 1 ))"; done
fi
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
export DISPLAY="$display"
sleep 1
kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb could not start on $display" >&2; exit 2; }

# --- sway, headless, for foot
wayland_up=0
start_sway() {
  mkdir -p -m 700 "$work/xdg"
  chown nobody:nogroup "$work/xdg"
  printf 'output HEADLESS-1 resolution 1280x800\ndefault_border none\n' >"$work/sway.conf"
  chmod 644 "$work/sway.conf"
  env -i PATH=/usr/bin:/bin HOME="$work/xdg" XDG_RUNTIME_DIR="$work/xdg" LANG=C.UTF-8 \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    setpriv --reuid=65534 --regid=65534 --clear-groups sway -c "$work/sway.conf" \
    >"$work/sway.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    [ -S "$work/xdg/wayland-1" ] && ls "$work"/xdg/sway-ipc.*.sock >/dev/null 2>&1 && break
    sleep 0.1
  done
  [ -S "$work/xdg/wayland-1" ] && wayland_up=1
}
as_nobody() {
  env -i PATH=/usr/bin:/bin HOME="$work/xdg" XDG_RUNTIME_DIR="$work/xdg" LANG=C.UTF-8 \
    WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$(ls "$work"/xdg/sway-ipc.*.sock 2>/dev/null | head -1)" \
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
}
sleep 1

# --- one terminal: how to start it, and how to see and type into its window

# The script the terminal runs: earlier lines and a title, the program, then what it left.
write_inner() {  # run folder
  cat >"$1/inner.sh" <<EOF
#!/bin/sh
printf '\\033]0;vorline-trial\\007'
printf 'earlier line 1 of 3\\n\\033[41m%40s\\033[0m\\nearlier line 3 of 3\\n' ''
# VTE sets IUTF8 on the pseudo-terminal a moment after the start (xfce4-terminal 1.0.4):
# the settings to compare with are taken after that.
sleep 1
stty -g >$1/stty-before
stty size >$1/size
touch $1/ready
while [ ! -e $1/go ]; do sleep 0.1; done
sh -c 'echo \$\$ >$1/prog.pid; exec $bin $picture $1/out.txt'
echo \$? >$1/status
stty -g >$1/stty-after
stty -icanon -echo min 0 time 10
cat >$1/leftover
stty \$(cat $1/stty-before)
echo "vorline ended, status \$(cat $1/status)"
touch $1/done
sleep 600
EOF
  chmod 755 "$1/inner.sh"
}

term=""        # the terminal's name
kind=x         # x or wayland
win=""         # its X window
rect=""        # its window on the screen, WxH+X+Y
group=""       # the process group to end it with

terminal_command() {  # name inner-script: prints nothing, sets cmd (array)
  local inner=$2
  local x=(-geometry 120x40+0+0)
  case "$1" in
    xterm) cmd=(xterm "${x[@]}" -bg white -fg black -e sh "$inner") ;;
    xterm-vt340) cmd=(xterm -ti vt340 -xrm 'XTerm*decTerminalID: vt340'
                      -xrm 'XTerm*numColorRegisters: 256' "${x[@]}" -bg white -fg black
                      -e sh "$inner") ;;
    mlterm) cmd=(mlterm --geometry 120x40+0+0 --sb=false --bg=white --fg=black -e sh "$inner") ;;
    kitty) cmd=(env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no
                -o initial_window_width=1200 -o initial_window_height=800
                -o background=#ffffff -o foreground=#000000 -o window_padding_width=0
                -o allow_remote_control=no sh "$inner") ;;
    konsole) cmd=(env QT_QPA_PLATFORM=xcb konsole --nofork --hide-menubar --hide-tabbar
                  --profile trial -qwindowgeometry 1200x800+0+0 -e sh "$inner") ;;
    gnome-terminal) cmd=(dbus-run-session -- gnome-terminal --wait --hide-menubar
                         --geometry=120x40+0+0
                         -- sh "$inner") ;;
    xfce4-terminal) cmd=(dbus-run-session -- xfce4-terminal --disable-server
                         --geometry=120x40+0+0 --hide-menubar --hide-toolbar
                         --hide-scrollbar -x sh "$inner") ;;
    alacritty) cmd=(env LIBGL_ALWAYS_SOFTWARE=1 alacritty -o window.dimensions.columns=120
                    -o window.dimensions.lines=40 -e sh "$inner") ;;
    urxvt) cmd=(urxvt "${x[@]}" +sb -bg white -fg black -e sh "$inner") ;;
    st) cmd=(stterm -g 120x40+0+0 -e sh "$inner") ;;
    zutty) cmd=(env LIBGL_ALWAYS_SOFTWARE=1 zutty -geometry 120x40 -bg ffffff -fg 000000
                -e sh "$inner") ;;
    tmux) cmd=(xterm "${x[@]}" -bg white -fg black -e tmux -L "vorline-trial-$$" -f /dev/null
               new-session sh "$inner") ;;
    screen) cmd=(xterm "${x[@]}" -bg white -fg black -e screen -c /dev/null
                 -S "vorline-trial-$$" sh "$inner") ;;
    screen-altscreen) printf 'altscreen on\n' >"$work/screenrc"
                      cmd=(xterm "${x[@]}" -bg white -fg black -e screen -c "$work/screenrc"
                           -S "vorline-trial-$$" sh "$inner") ;;
    # The outer xterm says it has 256 colours: screen then names itself screen-256color.
    screen-256color) cmd=(xterm -tn xterm-256color "${x[@]}" -bg white -fg black -e screen
                          -c /dev/null -S "vorline-trial-$$" sh "$inner") ;;
    foot) cmd=(foot -o colors.background=ffffff -o colors.foreground=000000 sh "$inner") ;;
  esac
}

# The package and version of each terminal, for the table.
package_of() {
  case "$1" in
    xterm|xterm-vt340) echo xterm ;;
    urxvt) echo rxvt-unicode ;;
    st) echo stterm ;;
    *) echo "$1" ;;
  esac
}
version_of() {
  local v
  v=$(dpkg-query -W -f='${Version}' "$(package_of "$1")" 2>/dev/null) || v="not installed"
  case "$1" in
    screen-altscreen) echo "screen $(dpkg-query -W -f='${Version}' screen) (altscreen on) in xterm $(dpkg-query -W -f='${Version}' xterm 2>/dev/null)" ;;
    screen-256color) echo "screen $(dpkg-query -W -f='${Version}' screen) in xterm -tn xterm-256color $(dpkg-query -W -f='${Version}' xterm 2>/dev/null)" ;;
    tmux|screen) echo "$1 $v in xterm $(dpkg-query -W -f='${Version}' xterm 2>/dev/null)" ;;
    *) echo "$(package_of "$1") $v" ;;
  esac
}

new_windows() {  # the visible top-level windows, one id a line
  xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | sort
}

# Starts the terminal on run folder $1; waits for the program; sets win, rect, group.
start_terminal() {
  local run=$1
  write_inner "$run"
  terminal_command "$term" "$run/inner.sh"
  # The terminal leads a process group of its own, named in group.pid, to be ended whole.
  local lead=(setsid sh -c 'echo $$ >"$0"; exec "$@"' "$run/group.pid" "${cmd[@]}")
  rm -f "$run/group.pid"
  if [ "$kind" = wayland ]; then
    as_nobody "${lead[@]}" >"$run/terminal.log" 2>&1 &
  else
    new_windows >"$run/windows-before"
    "${lead[@]}" >"$run/terminal.log" 2>&1 &
  fi
  for _ in $(seq 1 150); do
    [ -e "$run/ready" ] && break
    sleep 0.1
  done
  group=$(cat "$run/group.pid" 2>/dev/null)
  [ -n "$group" ] && pids+=("$group")
  [ -e "$run/ready" ] || return 1
  sleep 0.5
  find_window "$run" || return 1
  title_before=$(title)
  touch "$run/go"
  for _ in $(seq 1 50); do
    [ -s "$run/prog.pid" ] && break
    sleep 0.1
  done
  [ -s "$run/prog.pid" ] || return 1
  sleep 3  # the takeover, and kitty's software renderer
  return 0
}

# Sets rect (and win under X) to the terminal's window; puts the pointer in it.
find_window() {
  local run=$1
  if [ "$kind" = wayland ]; then
    rect=$(as_nobody swaymsg -t get_tree | "$py" -c '
import json, sys
def walk(n):
    if n.get("pid") and n.get("focused"):
        r = n["rect"]; print("%dx%d+%d+%d" % (r["width"], r["height"], r["x"], r["y"]))
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))')
  else
    win=$(comm -13 "$run/windows-before" <(new_windows) | while read -r w; do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      echo "$((WIDTH * HEIGHT)) $w"
    done | sort -n | tail -1 | cut -d' ' -f2)
    [ -n "$win" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
    rect="${WIDTH}x${HEIGHT}+${X}+${Y}"
    # Keys go to the window under the pointer (there is no window manager).
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  fi
  return 0
}

stop_terminal() {
  if [ -n "$group" ]; then
    kill -- "-$group" 2>/dev/null
    for _ in $(seq 1 30); do kill -0 -- "-$group" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$group" 2>/dev/null
  fi
  group=""
  [ "$term" = tmux ] && tmux -L "vorline-trial-$$" kill-server 2>/dev/null
  # screen's server leaves the process group: end its sessions by name.
  [[ "$term" = screen* ]] && end_screens
  sleep 0.5
}

title() {
  case "$term" in
    tmux) tmux -L "vorline-trial-$$" display-message -p '#{pane_title}' 2>/dev/null ;;
    foot) as_nobody swaymsg -t get_tree | "$py" -c '
import json, sys
def walk(n):
    if n.get("pid") and n.get("focused"): print(n.get("name") or "")
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))' ;;
    *) xdotool getwindowname "$win" 2>/dev/null ;;
  esac
}

screenshot() {
  if [ "$kind" = wayland ]; then
    as_nobody grim "$work/xdg/shot.png" && cp "$work/xdg/shot.png" "$1"
  else
    import -window root "$1"
  fi
}

# keys STEP...: "down KEY", "up KEY", "tap KEY" (80 ms down) or a pause in seconds.
keys() {
  if [ "$kind" = wayland ]; then
    local args=()
    for step in "$@"; do
      case "$step" in
        down\ *) args+=(-P "${step#down }") ;;
        up\ *) args+=(-p "${step#up }") ;;
        tap\ *) args+=(-P "${step#tap }" -s 80 -p "${step#tap }") ;;
        *) args+=(-s "$(awk "BEGIN { print int($step * 1000) }")") ;;
      esac
    done
    # A virtual keyboard's first key is lost when it comes at once (foot 1.13, sway 1.7).
    as_nobody wtype -s 300 "${args[@]}"
  else
    for step in "$@"; do
      case "$step" in
        down\ *) xdotool keydown "${step#down }" ;;
        up\ *) xdotool keyup "${step#up }" ;;
        tap\ *) xdotool keydown "${step#tap }"; sleep 0.08; xdotool keyup "${step#tap }" ;;
        *) sleep "$step" ;;
      esac
    done
  fi
}

# --- the mouse: real pointer events (XTEST through xdotool; on Wayland a virtual pointer,
# scripts/wayland_pointer.py), aimed at picture pixels where the screenshot shows them.

picture_place=""  # where the picture is on the screen, WxH+X+Y
at_x=0 at_y=0     # the picture pixel the pointer is at

screen_of() {  # picture-x picture-y: prints the screen pixel at that pixel's centre, "x y"
  local w h x y
  IFS='x+' read -r w h x y <<<"$picture_place"
  echo "$((x + (2 * $1 + 1) * w / 640)) $((y + (2 * $2 + 1) * h / 400))"
}

wayland_steps=()
pointer_flush() {  # the Wayland steps gathered so far, as one virtual pointer
  [ ${#wayland_steps[@]} -gt 0 ] || return 0
  as_nobody "$py" "$work/wayland_pointer.py" 1280 800 "${wayland_steps[@]}"
  wayland_steps=()
}
pointer_step() {  # STEP...: one more for the Wayland pointer
  # A new pointer is in no window until it moves: its first step takes it where the last
  # one was.
  [ ${#wayland_steps[@]} -gt 0 ] || wayland_steps=(move $(screen_of "$at_x" "$at_y"))
  wayland_steps+=("$@")
}

# mouse STEP...: "at X Y" (the pointer to picture pixel X,Y), "down" or "up" (the left
# button), "drag X Y" (to picture pixel X,Y in 8 moves, 50 ms apart), "wheel N" (N steps of
# the wheel, down when N > 0), "shift-wheel N" (the same with Shift held), "sideways N" (N
# steps of a sideways wheel, right when N > 0: X buttons 6 and 7) or a pause in seconds.
mouse() {
  local step n i p
  while [ $# -gt 0 ]; do
    step=$1
    shift
    case "$step" in
      at) at_x=$1 at_y=$2; shift 2
          p=$(screen_of "$at_x" "$at_y")
          if [ "$kind" = wayland ]; then pointer_step move $p; else xdotool mousemove $p; fi ;;
      down|up)
          if [ "$kind" = wayland ]; then pointer_step "$step";
          else xdotool "mouse$step" 1; fi ;;
      drag) local from_x=$at_x from_y=$at_y to_x=$1 to_y=$2
            shift 2
            for i in 1 2 3 4 5 6 7 8; do
              at_x=$((from_x + (to_x - from_x) * i / 8)) at_y=$((from_y + (to_y - from_y) * i / 8))
              p=$(screen_of "$at_x" "$at_y")
              if [ "$kind" = wayland ]; then pointer_step move $p 0.05;
              else xdotool mousemove $p; sleep 0.05; fi
            done ;;
      wheel) n=$1; shift
             if [ "$kind" = wayland ]; then pointer_step wheel "$n";
             else xdotool click --repeat "${n#-}" --delay 150 "$([ "$n" -gt 0 ] && echo 5 || echo 4)"; fi ;;
      sideways) n=$1; shift
             if [ "$kind" = wayland ]; then pointer_step hwheel "$n";
             else xdotool click --repeat "${n#-}" --delay 150 "$([ "$n" -gt 0 ] && echo 7 || echo 6)"; fi ;;
      shift-wheel) n=$1; shift
             if [ "$kind" = wayland ]; then
               # Shift from a virtual keyboard, held while a pointer of its own turns the wheel.
               pointer_flush
               as_nobody wtype -s 300 -M shift -s 2500 -m shift &
               local holder=$!
               sleep 0.8
               pointer_step wheel "$n"
               pointer_flush
               wait "$holder"
             else
               xdotool keydown shift; sleep 0.1
               xdotool click --repeat "${n#-}" --delay 150 "$([ "$n" -gt 0 ] && echo 5 || echo 4)"
               sleep 0.1; xdotool keyup shift
             fi ;;
      *) if [ "$kind" = wayland ]; then pointer_step "$step"; else sleep "$step"; fi ;;
    esac
  done
  pointer_flush
}

# The box's place as the run's file shows it against where it was expected: "x,y" when it is
# within half a terminal cell (and a pixel) of there each way, the precision of a mouse report,
# else "x,y (off by dx,dy)", or "not moved" when the box is still where it starts; what went
# wrong when there is no place.
mouse_verdict() {  # run-folder expected-x expected-y
  local got rows cols w h
  got=$(box_of_file "$1/out.txt" "$2" "$3")
  case "$got" in [0-9]*,[0-9]*) ;; *) echo "$got"; return ;; esac
  # The text of the corner the box starts in may also be that of a place near it.
  if [ "$(tr -d '\r' <"$1/out.txt" | md5sum | cut -c1-32)" = "$(grep ' 0,0$' "$positions" | cut -c1-32)" ]; then
    echo "not moved"
    return
  fi
  read -r rows cols <"$1/size"
  IFS='x+' read -r w h _ _ <<<"$rect"
  local pw ph
  IFS='x+' read -r pw ph _ _ <<<"$picture_place"
  awk -v got="$got" -v ex="$2" -v ey="$3" -v cw="$((w / cols))" -v ch="$((h / rows))" \
      -v pw="$pw" -v ph="$ph" 'BEGIN {
    split(got, g, ","); dx = g[1] - ex; dy = g[2] - ey
    tx = int(cw * 320 / pw / 2) + 1; ty = int(ch * 200 / ph / 2) + 1
    if (dx * dx <= tx * tx && dy * dy <= ty * ty) print got
    else printf "%s (off by %d,%d)\n", got, dx, dy }'
}

# A run of its own in a fresh terminal: the picture found in a screenshot, the mouse steps
# given, then Enter, Enter; the box as the written file shows it (mouse_verdict), and any
# input left for the shell, in run_result.
mouse_run() {  # run-folder expected-x expected-y steps...
  local run=$1 ex=$2 ey=$3
  shift 3
  mkdir -p "$run"; chmod 777 "$run"
  run_result="did not start"
  if start_terminal "$run"; then
    screenshot "$run/capture.png"
    picture_place=$("$py" "$shot_tool" place "$run/capture.png" "$rect" "$picture" |
      sed -n 's/^box=//p')
    if [ "$picture_place" = none ] || [ -z "$picture_place" ]; then
      run_result="picture not found"
    else
      mouse "$@"
      sleep 0.5
      screenshot "$run/placed.png"
      keys "tap Return" 1 "tap Return"
      wait_for_end "$run"
      run_result=$(mouse_verdict "$run" "$ex" "$ey")
      [ "$left" = none ] || [ "$left" = "?" ] || run_result="$run_result, input left: \`$left\`"
    fi
  fi
  stop_terminal
}

# What the program left behind in run folder $1: sets left (input bytes), status, tty.
wait_for_end() {
  local run=$1
  for _ in $(seq 1 60); do
    [ -e "$run/done" ] && break
    sleep 0.1
  done
  if [ ! -e "$run/done" ]; then
    status="still running"; left="?"; tty="?"
    return
  fi
  status=$(cat "$run/status")
  left=$("$py" -c '
import sys
data = open(sys.argv[1], "rb").read()
print("none" if not data else repr(data)[2:-1].replace("\\x1b", "\\e"))' "$run/leftover")
  if cmp -s "$run/stty-before" "$run/stty-after"; then tty="same"; else tty="changed"; fi
}

# The state after a way out, one phrase: "clean" or what is wrong.
after_state() {  # run capture-shot box
  local run=$1 now="$1/after.png" faults=()
  sleep 0.5
  screenshot "$now"
  local t
  t=$(title)
  eval "$("$py" "$shot_tool" after "$now" "$rect" "$2" "$3")"
  [ "$status" = "still running" ] && faults+=("program still running")
  [ "$left" = none ] || faults+=("input left: \`$left\`")
  [ "$t" = "$title_before" ] || faults+=("title \"$t\" (was \"$title_before\")")
  [ "$red" -gt 50 ] || faults+=("earlier lines gone")
  [ "$unchanged" -lt 50 ] || faults+=("picture still shown ($unchanged %)")
  [ "$tty" = same ] || faults+=("stty $tty")
  if [ ${#faults[@]} = 0 ]; then echo "clean"; else local IFS=';'; echo "${faults[*]}"; fi
}

# A run of its own in a fresh terminal: the keys given, then the box as the written file
# shows it, in run_result ("did not start" if the terminal did not).
keys_run() {  # run-folder keys...
  local run=$1
  shift
  mkdir -p "$run"; chmod 777 "$run"
  run_result="did not start"
  if start_terminal "$run"; then
    keys "$@"
    wait_for_end "$run"
    run_result=$(box_of_file "$run/out.txt")
  fi
  stop_terminal
}

send_sigterm() { kill -TERM "$(cat "$run/prog.pid")"; }

# A run that leaves capture mode by the command given, then the terminal as it was left, in
# run_result.
way_out_run() {  # run-folder capture-box command...
  local run=$1 box=$2
  shift 2
  mkdir -p "$run"; chmod 777 "$run"
  run_result="did not start"
  if start_terminal "$run"; then
    screenshot "$run/capture.png"
    "$@"
    wait_for_end "$run"
    run_result=$(after_state "$run" "$run/capture.png" "$box")
  fi
  stop_terminal
}

failed=0
rows=()

try_terminal() {
  term=$1
  kind=x
  [ "$term" = foot ] && kind=wayland
  if [ -n "$only" ] && [[ "$only" != *",$term,"* ]]; then return; fi
  local version
  version=$(version_of "$term")
  echo "== $term ($version)" >&2
  local dir="$work/$term"
  mkdir -p "$dir"
  chmod 777 "$dir"
  if [ "$kind" = wayland ] && [ "$wayland_up" = 0 ]; then start_sway; fi
  if [ "$kind" = wayland ] && [ "$wayland_up" = 0 ]; then
    rows+=("| $term | $version | did not start (sway: $(tail -1 "$work/sway.log")) | | | | | | |")
    failed=1
    return
  fi

  # main: the picture, taps, text mode, the file
  local run="$dir/main"
  mkdir -p "$run"; chmod 777 "$run"
  if ! start_terminal "$run"; then
    rows+=("| $term | $version | did not start ($(tail -1 "$run/terminal.log" | tr '|' '/')) | | | | | | |")
    failed=1
    stop_terminal
    return
  fi
  local presenter capture="$run/capture.png"
  local box differ ramp shape exact_moved
  for wait in 0 3; do  # a loaded machine may take longer to draw the first frame
    sleep "$wait"
    presenter=$(title)
    screenshot "$capture"
    eval "$("$py" "$shot_tool" capture "$capture" "$rect" "$picture" "$run/picture" |
      sed 's/^ramp=\(.*\)/ramp="\1"/')"
    [ "$box" != none ] && [ "${box%%x*}" -ge 160 ] && break
  done
  local cbox=$box cdiffer=$differ cramp=$ramp cshape="pixel shape $shape"
  [ "$cdiffer" = 250 ] || cshape="shape not measured (text cells)"
  if [ "$docs" = 1 ]; then
    local doc=""
    case "$term" in
      xterm) doc=xterm ;;
      xterm-vt340) doc=sixel ;;
      kitty) doc=kitty ;;
    esac
    [ -n "$doc" ] && convert "$run/picture-window.png" -resize 50% "$root/docs/capture-mode-$doc.png"
  fi
  case "$presenter" in
    *"vorline - "*) presenter=${presenter#*vorline - } ;;
    *) if [ "$differ" = 250 ]; then presenter="pixels, by look (title \"$presenter\")";
       else presenter="text blocks, by look (title \"$presenter\")"; fi ;;
  esac
  local exact="no: $cdiffer px differ"
  [ "$cdiffer" = 250 ] && exact="yes"
  echo "   capture: $presenter, picture $cbox, $cdiffer differ, $cshape, ramp $cramp" >&2
  keys "tap Right" 0.35 "tap Right" 0.35 "tap Right" 0.6
  # After the moves the picture must still be exact: what a box move redraws lines up.
  screenshot "$run/moved.png"
  local mdiffer
  mdiffer=$("$py" "$shot_tool" capture "$run/moved.png" "$rect" "$picture" "$run/moved-picture" |
    sed -n 's/^differ=//p')
  [ "$mdiffer" = 250 ] && exact_moved="yes" || exact_moved="no: $mdiffer px differ"
  echo "   after 3 taps: picture exact $exact_moved" >&2
  [ "$cdiffer" != 250 ] || [ "$mdiffer" = 250 ] || exact="no after 3 taps: $mdiffer px differ"
  # The same after moves down, then up, left and right, which bring the box back there.
  local way
  for way in down up; do
    if [ "$way" = down ]; then
      keys "tap Down" 0.35 "tap Down" 0.6
    else
      keys "tap Up" 0.35 "tap Up" 0.35 "tap Left" 0.35 "tap Right" 0.6
    fi
    screenshot "$run/moved-$way.png"
    mdiffer=$("$py" "$shot_tool" capture "$run/moved-$way.png" "$rect" "$picture" \
      "$run/moved-$way-picture" | sed -n 's/^differ=//p')
    echo "   after the taps $way: $mdiffer px differ" >&2
    [ "$cdiffer" != 250 ] || [ "$mdiffer" = 250 ] || [ "$exact" != yes ] ||
      exact="no after the taps $way: $mdiffer px differ"
  done
  keys "down Return" 0.15 "up Return" 1.2
  screenshot "$run/text1.png"
  keys "tap Left" 0.4 "tap Right" 0.4 "tap n" 0.4 "tap n" 1.2
  screenshot "$run/text2.png"
  local moved
  moved=$("$py" "$shot_tool" same "$run/text1.png" "$run/text2.png" "$rect")
  keys "down Return" 0.4 "up Return"  # held as long as a slow hand does
  wait_for_end "$run"
  # Left, Right, N, N redraw the same text: the screen must come back as it was.
  local text="same screen after 4 reprints"
  [ "$moved" -gt 2 ] && text="screen changed by 4 reprints of the same text ($moved % of the window)"
  local file tap
  file=$(box_of_file "$run/out.txt")
  tap=$file
  local enter_state
  enter_state=$(after_state "$run" "$capture" "$cbox")
  stop_terminal

  # held: Right for 2 s; diagonal: Right held, then Down as well
  local held diagonal
  keys_run "$dir/held" "down Right" 2 "up Right" 0.6 "tap Return" 1 "tap Return"
  held=$run_result
  keys_run "$dir/diagonal" \
    "down Right" 1 "down Down" 1.5 "up Down" "up Right" 0.6 "tap Return" 1 "tap Return"
  diagonal=$run_result

  # esc and sigterm: the terminal afterwards
  local esc_state term_state
  way_out_run "$dir/esc" "$cbox" keys "down Escape" 0.4 "up Escape"
  esc_state=$run_result
  way_out_run "$dir/sigterm" "$cbox" send_sigterm
  term_state=$run_result

  # the mouse: two clicks (the second clamped at the corner), a drag; the wheel from the
  # corner the box starts in, where nothing rounds its steps
  local click corner drag wheel shift_wheel
  mouse_run "$dir/click" 161 96 at 200 120 down 0.1 up
  click=$run_result
  mouse_run "$dir/corner" 240 152 at 315 195 down 0.1 up
  corner=$run_result
  mouse_run "$dir/drag" 211 126 at 60 50 down 0.2 drag 250 150 0.2 up
  drag=$run_result
  mouse_run "$dir/wheel" 8 16 at 160 100 0.3 wheel 2 0.3 sideways 1
  wheel=$run_result
  mouse_run "$dir/shift-wheel" 8 0 at 160 100 0.3 shift-wheel 1
  shift_wheel=$run_result
  local mice="$click; $corner; $drag; $wheel; $shift_wheel"
  echo "   mouse: $mice" >&2
  # A click or a drag must put the box where it was aimed; what a terminal makes of the
  # wheel is its own (steps taken for a modifier, or several reports a step).
  if [ "$mice" = "not moved; not moved; not moved; not moved; not moved" ]; then
    mice="the box did not move: no mouse reports"
  elif [[ "$click; $corner; $drag" = *off* || "$click; $corner; $drag" = *not\ moved* ||
          "$mice" = *input\ left* ]]; then
    failed=1
  fi

  echo "   taps $tap, held $held, diagonal $diagonal; text: $text" >&2
  echo "   after Enter: $enter_state; ESC: $esc_state; SIGTERM: $term_state" >&2
  [ "$exact" = yes ] || [[ "$presenter" = *blocks* ]] || failed=1
  for s in "$enter_state" "$esc_state" "$term_state"; do [ "$s" = clean ] || failed=1; done
  local leaving="Enter: $enter_state. ESC: $esc_state. SIGTERM: $term_state"
  [ "$enter_state$esc_state$term_state" = cleancleanclean ] && leaving="clean"
  rows+=("| $term | $version | $presenter | $exact; $cshape; ramp $cramp | $tap; $held; $diagonal | $text | $file | $leaving | $mice |")
}

# konsole's profile: no scroll bar, so that the window holds only the terminal's cells.
mkdir -p "$HOME/.local/share/konsole"
printf '[General]\nName=trial\n[Scrolling]\nScrollBarPosition=2\n' \
  >"$HOME/.local/share/konsole/trial.profile"

for t in "${all_terminals[@]}"; do
  try_terminal "$t"
done

[ "$rows_only" = 1 ] || table_head
for r in "${rows[@]}"; do echo "$r"; done
echo "screenshots and logs in $work" >&2
exit "$failed"
