#!/bin/sh
# Start-up of the viewer to its main window: the median of 10 starts, in seconds.
# Usage: bench/app_startup.sh [path/to/vesk32]   (default build/release/vesk32)
# Each start is a first copy and a first start (its own runtime and settings folders), so it shows
# the About box as a plain first start does (later starts skip it); the program
# ends as soon as its window is up (VESK_QUIT_WHEN_SHOWN).
set -eu
prog=${1:-build/release/vesk32}
runs=10
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: "${QT_QPA_PLATFORM:=offscreen}"
export QT_QPA_PLATFORM
times=""
i=0
while [ $i -lt $runs ]; do
  mkdir -p "$work/run$i" && chmod 700 "$work/run$i"
  start=$(date +%s.%N)
  XDG_RUNTIME_DIR="$work/run$i" XDG_CONFIG_HOME="$work/config$i" VESK_QUIT_WHEN_SHOWN=1 "$prog" >/dev/null 2>&1
  end=$(date +%s.%N)
  times="$times $(echo "$end - $start" | bc -l)"
  i=$((i + 1))
done
echo "$times" | tr ' ' '\n' | grep . | sort -n | awk '{t[NR]=$1} END {m=(t[5]+t[6])/2; printf "vesk32 start-up, median of %d: %.3f s (min %.3f, max %.3f)\n", NR, m, t[1], t[NR]}'
