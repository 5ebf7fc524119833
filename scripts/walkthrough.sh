#!/usr/bin/env bash
# A new user's walk through the real viewer on a virtual desktop, with screenshots.
#   scripts/walkthrough.sh OUTDIR [VESK32]
# Starts Xvfb on a free display with a small window manager, runs vesk32 (default: build/release/vesk32,
# else build-app/vesk32) with a private HOME and XDG folders (the user's settings stay untouched),
# drives it with xdotool (menus by their mnemonics, dialogs by keys, mouse drags for zoom and
# cursors) and saves a PNG after every step into OUTDIR. A manual tool: look at the pictures.
# Needs Xvfb, xdotool, ImageMagick and openbox: `scripts/install-deps.sh --desktop`.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
[ $# -ge 1 ] || { echo "usage: $0 OUTDIR [VESK32]" >&2; exit 2; }
OUT=$(realpath -m "$1")
BIN=${2:-}
if [ -z "$BIN" ]; then
  for b in build/release/vesk32 build-app/vesk32; do [ -x "$b" ] && { BIN=$b; break; }; done
fi
[ -n "$BIN" ] && [ -x "$BIN" ] || { echo "no vesk32 built (give its path)" >&2; exit 2; }
BIN=$(realpath "$BIN")
DATA=${VESK_TESTDATA:-$ROOT/../shared/testdata}
[ -d "$DATA" ] || DATA=/work/shared/testdata
IMPORT=$(command -v import-im6.q16 || command -v import)
CONVERT=$(command -v convert-im6.q16 || command -v convert)
for t in Xvfb xdotool xdpyinfo "$IMPORT"; do
  command -v "$t" >/dev/null || { echo "$t is missing: scripts/install-deps.sh --desktop" >&2; exit 2; }
done
mkdir -p "$OUT"
LOG="$OUT/walkthrough.log"
: >"$LOG"

for n in $(seq 77 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
done
export DISPLAY=":$n"
PRIV=$(mktemp -d /tmp/vesk-walk.XXXXXX)
export HOME="$PRIV/home" XDG_CONFIG_HOME="$PRIV/config" XDG_DATA_HOME="$PRIV/data" XDG_CACHE_HOME="$PRIV/cache"
export XDG_RUNTIME_DIR="$PRIV/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
WORK="$PRIV/files"
mkdir -p "$WORK"

PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
  sleep 0.5
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$PRIV"
}
trap cleanup EXIT

Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >>"$LOG" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then
  openbox >>"$LOG" 2>&1 &
  PIDS+=($!)
  sleep 1
fi

STEP=0
note() { echo "[$(date -u +%T)] $*" | tee -a "$LOG"; }
shot() {
  sleep "${SHOT_DELAY:-0.8}"
  STEP=$((STEP + 1))
  local f
  f=$(printf '%s/%02d_%s.png' "$OUT" "$STEP" "$1")
  # ImageMagick's import reads what the screen shows; xwd of the root window leaves dialogs black here.
  "$IMPORT" -window root "$f"
  note "shot $(basename "$f")"
}
key() { xdotool key --clearmodifiers --delay 120 "$@"; sleep 0.4; }
typ() { xdotool type --clearmodifiers --delay 30 "$1"; sleep 0.3; }
# Waits (up to $2 seconds) for a visible window whose title matches $1; prints its id.
win() {
  local id t=${2:-15}
  for _ in $(seq $((t * 5))); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  note "no window '$1' after ${t}s"
  return 1
}
focus() { local id; id=$(win "$@") && xdotool windowactivate --sync "$id" 2>/dev/null; sleep 0.3; }
gone() {
  for _ in $(seq $((${2:-10} * 5))); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  note "window '$1' still open"
  return 1
}
alive() {
  if kill -0 "$VPID" 2>/dev/null; then return 0; fi
  note "FAULT: vesk32 is gone"
  shot vesk32_gone
  exit 1
}
# Main window geometry: X Y W H.
geom() {
  local id
  id=$(win '^VESK' 5) || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$X $Y $WIDTH $HEIGHT"
}
# The stack panel docked on the left takes WSX percent of the main window's width: X fractions of
# the pointer helpers below are of the workspace beside it (Y fractions of the whole window).
WSX=0
wx() { echo $(($1 + $2 * (WSX * 100 + (100 - WSX) * $3) / 10000)); }
# Mouse drag between two points given as fractions of the main window (button $5, default left).
drag() {
  read -r gx gy gw gh < <(geom)
  local x1 y1=$((gy + gh * $2 / 100)) x2 y2=$((gy + gh * $4 / 100))
  x1=$(wx "$gx" "$gw" "$1")
  x2=$(wx "$gx" "$gw" "$3")
  local b=${5:-1}
  xdotool mousemove "$x1" "$y1" mousedown "$b"
  sleep 0.2
  xdotool mousemove $(((x1 + x2) / 2)) $(((y1 + y2) / 2))
  sleep 0.2
  xdotool mousemove "$x2" "$y2"
  sleep 0.3
  xdotool mouseup "$b"
  sleep 0.5
}
# Wheel notches at a point given as fractions of the main window: up (in) or down (out), then
# an optional modifier key held meanwhile.
wheel() {
  read -r gx gy gw gh < <(geom)
  local b=4 i
  [ "$3" = down ] && b=5
  xdotool mousemove "$(wx "$gx" "$gw" "$1")" $((gy + gh * $2 / 100))
  [ -n "${5:-}" ] && xdotool keydown "$5"
  for i in $(seq "$4"); do xdotool click "$b"; sleep 0.1; done
  [ -n "${5:-}" ] && xdotool keyup "$5"
  sleep 0.6
}
click() {
  read -r gx gy gw gh < <(geom)
  xdotool mousemove "$(wx "$gx" "$gw" "$1")" $((gy + gh * $2 / 100)) click "${3:-1}"
  sleep 0.4
}
hover() {
  read -r gx gy gw gh < <(geom)
  xdotool mousemove "$(wx "$gx" "$gw" "$1")" $((gy + gh * $2 / 100))
  sleep 0.4
}
menu() {  # menu mnemonic, then item keys
  focus '^VESK' 5
  key "alt+$1"
  shift
  [ $# -gt 0 ] && key "$@"
}
# Selects rows (0-based) of the focused multi-selection list: move with Ctrl, toggle with Ctrl+Space.
pick() {
  local at=0 r
  key ctrl+Home
  for r in "$@"; do
    while [ "$at" -lt "$r" ]; do key ctrl+Down; at=$((at + 1)); done
    key ctrl+space
  done
}
# New Graph: the rows to show (a quoted list), then keys for the mode and options.
graph_dialog() {
  focus 'Plot Quantity Select' 10 || return 1
  sleep 0.5
  # shellcheck disable=SC2086
  pick $1
  shift
  [ $# -gt 0 ] && key "$@"
  return 0
}
# Clicks at pixels X Y of the main window (the stack panel's rows and header), button $3, $4 clicks.
pxclick() {
  read -r gx gy _ _ < <(geom)
  xdotool mousemove $((gx + $1)) $((gy + $2)) click --repeat "${4:-1}" --delay 90 "${3:-1}"
  sleep 0.5
}
# Clicks at fractions (percent) of the window whose title matches $1.
dclick() {
  local id
  id=$(win "$1" 5) || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + WIDTH * $2 / 100)) $((Y + HEIGHT * $3 / 100)) click 1
  sleep 0.4
}
tile() { menu w t; }
# File/Open: the file type first (its first letters in the type list), then the path.
open_file() {
  menu f o
  focus '^Open$' 10 || return 1
  sleep 1
  key Tab
  typ "$2"
  key shift+Tab ctrl+a
  typ "$1"
  [ -n "${3:-}" ] && shot "$3"
  key Return
  sleep 1
}
close_graphs() { menu w l; sleep 0.5; }

# Rows of the curve lists once both records are loaded (sorted by name):
# 0 Trip, 1 Va, 2 I1, 3 Breaker Open, 4 Vb, 5 I2, 6 Vc, 7 I3, 8 Ia, 9 I4, 10 Ib, 11 U1, 12 Ic ...
COMTRADE="$DATA/comtrade/keating_1999.CFG"
TREND="$DATA/pqdif/pypqdif_trend.pqd"
MULTI="$DATA/pqdif/pypqdif_multi.pqd"
[ -f examples/demo_fault.cfg ] || python3 scripts/make_demo.py

note "display $DISPLAY, program $BIN, out $OUT"
# --- windows: a plain first start shows the About box over the empty-workspace hint; a later
# start shows no About box and comes back at the size the window had when it was closed.
"$BIN" >>"$LOG" 2>&1 &
VPID=$!
PIDS+=($VPID)
focus 'About VESK' 20 && shot windows_first_start_about
key Escape
sleep 0.5
shot windows_empty_hint
id=$(win '^VESK' 5) && xdotool windowmove "$id" 40 30 windowsize "$id" 1100 720
sleep 0.8
note "windows: size before closing: $(geom)"
menu f x
for _ in $(seq 25); do kill -0 "$VPID" 2>/dev/null || break; sleep 0.2; done
"$BIN" >>"$LOG" 2>&1 &
VPID=$!
PIDS+=($VPID)
win '^VESK' 20 >/dev/null
sleep 1.5
xdotool search --onlyvisible --name 'About VESK' >/dev/null 2>&1 && note "FAULT: About box on a later start" ||
  note "windows: no About box on the second start"
note "windows: size after restart: $(geom)"
shot windows_restart_remembers_size
menu f x
for _ in $(seq 25); do kill -0 "$VPID" 2>/dev/null || break; sleep 0.2; done
# --- windows: end

# (a) As the README starts it on a desktop: the demo record, whose load dialog opens at once.
"$BIN" "$ROOT/examples/demo_fault.cfg" >>"$LOG" 2>&1 &
VPID=$!
PIDS+=($VPID)
id=$(win '^VESK' 20) && xdotool windowmove "$id" 0 0 windowsize "$id" 1600 970
focus '^Load ' 15
shot start_load_dialog
key alt+a
shot load_all_selected
key Return
gone '^Load ' 10
# A load graphs its curves at once (voltages, currents, the rest apart); the stack panel lists them.
shot demo_loaded
alive
close_graphs

# Open a COMTRADE file of another producer through File/Open (type "IEEE COMTRADE").
open_file "$COMTRADE" IEEE open_dialog
focus '^Load ' 15
shot comtrade_load_dialog
key alt+a
key Return
gone '^Load ' 10
shot comtrade_loaded
alive

# --- stack: the stack panel beside the documents ----------------------------------------------
# Pixels in the main window (below its title bar): the panel's header at HEADY, rows ROWH apart
# from ROW0 on.
HEADY=54
ROW0=64
ROWH=14
row_y() { echo $((ROW0 + ROWH * $1 + ROWH / 2)); }
close_graphs
shot stack_panel_visible
# Sort by name (a click on the header), then the other way round.
pxclick 40 "$HEADY"
shot stack_sorted_by_name
pxclick 40 "$HEADY"
shot stack_sorted_by_name_desc
# A double click on a curve graphs it; a second one joins the graph now active.
pxclick 60 "$(row_y 2)" 1 2
sleep 1
shot stack_double_click_graph
pxclick 60 "$(row_y 4)" 1 2
sleep 1
shot stack_double_click_added
# Several rows (Shift+click), then the context menu: Graph, Units, Per-Unit Bases, Discard, Export.
pxclick 60 "$(row_y 0)"
xdotool keydown shift
pxclick 60 "$(row_y 2)"
xdotool keyup shift
pxclick 60 "$(row_y 1)" 3
shot stack_context_menu
key g
sleep 1
tile
shot stack_context_graph
# Units from the context menu: the dialog opens with the rows chosen.
pxclick 60 "$(row_y 1)" 3
key u
focus 'X vs Y Type Data Units' 10 && {
  sleep 0.5
  shot stack_context_units
  key Escape
  gone 'X vs Y Type Data Units' 5 || key Escape
}
close_graphs
# Back to stack order (a third click on the header clears the sort).
pxclick 40 "$HEADY"
shot stack_order_again
alive
# From here the workspace starts beside the panel.
WSX=27
# --- end stack --------------------------------------------------------------------------------

# Superimposed graph of the three phase voltages of the demo record.
menu g n
graph_dialog "1 4 6"
shot select_superimpose
key Return
sleep 1
tile
shot graph_superimposed
alive

# Zoom by dragging a rectangle, then the crosshair read-out and cursors A and B.
drag 30 35 60 70
shot graph_zoomed
menu g c
hover 45 50
shot crosshair_readout
click 40 50 1
click 55 50 3
shot cursors_ab
# Zoom out of the cursors' range: they must keep their read-out and stay inside the plot.
menu g c
drag 20 30 34 75
shot cursors_outside_zoom
menu g a
shot autoscale_back
close_graphs

# Stacked graphs, stacked axes, left-right axes.
menu g n
graph_dialog "1 4 6" alt+g
shot select_stacked_graphs
key Return
sleep 1
tile
shot graph_stacked_graphs
# Wheel zoom around the mouse moves every pane's X; Ctrl+wheel zooms the Y of the pane under it;
# a middle-button drag pans; Backspace steps back through the zooms, Shift+Backspace forward.
wheel 50 50 up 3
shot stacked_wheel_zoom
wheel 50 50 down 2 ctrl
shot stacked_ctrl_wheel_y
drag 60 50 40 45 2
shot stacked_middle_pan
key BackSpace
shot stacked_back_pan
key BackSpace BackSpace
shot stacked_back_all
key shift+BackSpace
shot stacked_forward
alive
# --- keys: cursor keys, the zoom arrows of the toolbar, shortcuts in menus and tool tips
# The Graph menu names the keys of its commands; both zoom arrows are on here (one step back
# and one forward).
menu g
shot keys_graph_menu
key Escape
# The first arrow key puts cursor A on the sample at the centre of the view; then one sample per
# key, ten with Shift; End walks out of the zoomed view, which follows; Home back to the start.
focus '^VESK' 5
click 50 45
key Right
shot keys_cursor_placed
key Right Right Right
shot keys_three_right
key shift+Right shift+Right shift+Right
shot keys_shift_right
key End
shot keys_end_view_follows
key Home
shot keys_home_view_follows
# The tool tip of the toolbar's Zoom Back arrow names its key (where the arrow sits, in percent
# of the main window; the toolbar may move it).
hover "${KEYS_BACK_X:-59}" "${KEYS_BACK_Y:-1}"
sleep 1.5
shot keys_toolbar_tooltip
# Back to the first view: Zoom Back greys, Zoom Forward stays on.
key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
shot keys_back_greyed
menu g
shot keys_graph_menu_back_greyed
key Escape
key Escape
alive
# --- keys: end
close_graphs
menu g n
graph_dialog "1 8 11" alt+x
key Return
sleep 1
tile
shot graph_stacked_axes
close_graphs
menu g n
graph_dialog "1 8" alt+l
key Return
sleep 1
tile
shot graph_left_right
close_graphs
# Superimposed voltage and current: each unit gets its own axis, the current on the right.
menu g n
graph_dialog "1 8"
key Return
sleep 1
tile
shot graph_two_units
close_graphs
# Curve colours: the palette choice in the preferences.
menu e r
focus '^Preferences$' 10
shot preferences_palette
key Escape
gone '^Preferences$' 5
alive

# The calculator: an FFT of Va (first list: Home, Down; the operation typed into its list).
menu s v
focus 'Vesk Calc' 10
sleep 0.5
shot calc_dialog
dclick 'Vesk Calc' 30 25
key Home Down
dclick 'Vesk Calc' 75 30
typ "FFT"
shot calc_fft_chosen
key Return
sleep 2
shot calc_after_do
key Escape
gone 'Vesk Calc' 5 || key Escape
sleep 0.5
shot calc_closed
alive
# From here the curve lists read: 0 Trip, 1 FFT(Va) (the spectrum), 2 Va, 3 I1, 4 Breaker Open, 5 Vb, 6 I2, 7 Vc ...

# The spectrum as bars with a harmonic grid.
menu g n
graph_dialog "1"
key Return
sleep 1
tile
shot graph_spectrum
close_graphs

# The spectrum on log-log axes, and its phase against magnitude on a polar grid.
menu g n
graph_dialog "1"
key Tab Tab Tab Tab Tab Tab Tab Right Tab Right
shot select_log_xy
key Return
sleep 1
tile
shot graph_log
close_graphs
menu g n
graph_dialog "1"
key Tab Tab Tab Tab
typ "Ph"
key Tab Tab space
shot select_polar
key Return
sleep 1
tile
shot graph_polar
close_graphs
alive

# Units: Va as a voltage in kV, with a graph open that must follow.
menu g n
graph_dialog "2"
key Return
sleep 1
tile
shot units_graph_before
menu s u
focus 'X vs Y Type Data Units' 10
sleep 0.5
# Positions in the dialog's client area: "Voltage,Volts,V", "kilo", "Apply", "Exit".
key Home Down Down space
dclick 'X vs Y Type Data Units' 64 53
dclick 'X vs Y Type Data Units' 45 72
shot units_kilo
dclick 'X vs Y Type Data Units' 65 91
sleep 0.5
shot units_applied
dclick 'X vs Y Type Data Units' 78 91
gone 'X vs Y Type Data Units' 5 || key Escape
shot units_graph_after
close_graphs
alive

# --- readout: crosshair, cursors and the status bar read X/Y with units; spectra add the
# harmonic order and the share of the fundamental; Va, now in kV, is named kV in title and axis.
menu g n
graph_dialog "2 5"
key Return
sleep 1
tile
shot readout_kv_title_axes
# Without the crosshair the main window's status bar reads X/Y under the mouse.
hover 45 45
shot readout_status_pointer
menu g c
hover 47 47
shot readout_crosshair_units
click 35 45 1
click 55 45 3
shot readout_cursors_units
hover 50 98
shot readout_status_cleared
menu g c
close_graphs
alive
# The spectrum: the crosshair on a bar reads Hz, order and percent; cursors on the fundamental
# and a harmonic give dX in Hz and 1/dX as a time.
menu g n
graph_dialog "1"
key Return
sleep 1
tile
menu g c
hover ${READOUT_F5:-23} 70
shot readout_spectrum_crosshair
click ${READOUT_F1:-9} 60 1
click ${READOUT_F5:-23} 80 3
shot readout_spectrum_cursors
menu g c
close_graphs
alive
# --- readout: end

# Discard Vb while a graph shows Va and Vb: that graph closes, another one (Vc) stays.
menu g n
graph_dialog "7"
key Return
sleep 1
menu g n
graph_dialog "2 5"
key Return
sleep 1
tile
shot discard_graphs_before
menu s d
focus 'Discarded' 10
sleep 0.5
key Home Down Down Down Down Down space
shot discard_dialog
key Return
sleep 1
shot discard_done
close_graphs
alive

# A PQDIF file picked with the COMTRADE type: opened as PQDIF (the status bar says so), no garbage.
open_file "$MULTI" IEEE open_pqdif_as_comtrade
focus '^Load ' 15
shot pqdif_as_comtrade_load_dialog
key Escape
gone '^Load ' 10
shot pqdif_as_comtrade_status
alive

# The PQDIF trend through "All supported files", where the dialog starts: a date axis.
open_file "$TREND" All
focus '^Load ' 15
shot trend_load_dialog
key alt+a
key Return
gone '^Load ' 10
shot trend_graphed_at_once
close_graphs
menu g n
graph_dialog "" ctrl+End ctrl+space
shot select_trend
key Return
sleep 1
tile
shot graph_trend
# Read-out and cursors on a date axis: times of day, differences in seconds.
menu g c
hover 50 50
shot trend_crosshair
click 30 50 1
click 70 50 3
shot trend_cursors
menu g c
close_graphs

# Reopen from the recent-file list (File menu, entry 1).
menu f 1
sleep 1
focus '^Load ' 10 && shot recent_reopen_load && key Escape
sleep 0.5
shot recent_reopened
alive

# A second copy with a file argument hands the file over and exits.
"$BIN" "$COMTRADE" >>"$LOG" 2>&1 &
SECOND=$!
for _ in $(seq 50); do kill -0 "$SECOND" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$SECOND" 2>/dev/null; then
  note "FAULT: the second copy still runs"
  kill "$SECOND"
else
  wait "$SECOND"
  note "second copy exited with $?"
fi
sleep 1
focus '^Load ' 10 && shot second_copy_handover && key Escape
shot second_copy_done
alive

# --- windows: with every window closed the hint lists the recent files; the first graph fills the
# workspace, later ones follow; Tile and Cascade keep every window on screen; the Window menu
# lists the open windows. One curve per graph: the rows differ with what the steps before loaded.
close_graphs
sleep 0.5
shot windows_hint_recent_files
menu g n
graph_dialog "2"
key Return
sleep 1
shot windows_first_graph_fills
menu g n
graph_dialog "3"
key Return
sleep 1
menu g n
graph_dialog "0"
key Return
sleep 1
shot windows_later_graphs
tile
shot windows_tile
menu w c
shot windows_cascade
menu w
sleep 0.5
shot windows_menu_list
key 2
sleep 0.5
shot windows_menu_chose_second
close_graphs
# --- windows: end

# Graph output: Edit/Copy, export as SVG, PNG and PDF, print to a PDF file.
menu g n
graph_dialog "1 6"
key Return
sleep 1
tile
menu e c
shot edit_copy
if command -v xclip >/dev/null; then
  note "clipboard types: $(xclip -selection clipboard -t TARGETS -o 2>/dev/null | tr '\n' ' ')"
fi
export_as() {
  menu f e
  focus 'Export Graph' 10 || return 1
  sleep 1
  key Tab
  typ "$1"
  key shift+Tab ctrl+a
  typ "$WORK/graph"
  shot "export_$2"
  key Return
  sleep 1.5
}
export_as SVG svg
export_as PNG png
export_as "PDF" pdf
menu f p
focus '^Print' 10 && {
  sleep 1
  shot print_dialog
  key Return
  sleep 3
}
shot end
for f in "$WORK"/graph.svg "$WORK"/graph.png "$WORK"/graph.pdf "$HOME"/print.pdf; do
  if [ -s "$f" ]; then
    note "written: $(basename "$f") $(stat -c %s "$f") bytes"
    case "$f" in
      *.pdf) gs -q -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -sOutputFile="$OUT/file_$(basename "$f" .pdf)_pdf.png" "$f" >/dev/null 2>&1 ;;
      *.svg) "$CONVERT" "$f" "$OUT/file_graph_svg.png" >/dev/null 2>&1 ;;
      *.png) cp "$f" "$OUT/file_graph_png.png" ;;
    esac
    cp "$f" "$OUT/"
  else
    note "FAULT: $f was not written"
  fi
done
menu f x
sleep 2
kill -0 "$VPID" 2>/dev/null && note "FAULT: vesk32 still running after File/Exit" || note "vesk32 ended"
note "done: $STEP screenshots in $OUT"
