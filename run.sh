#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds VESK and starts the viewer on a demo record of ours
# (a feeder fault recorded as COMTRADE, made by scripts/make_demo.py), ready to load.
#   ./run.sh            the viewer on examples/demo_fault.cfg (its load dialog opens at once)
#   ./run.sh ARGS...    the command-line front end: build/release/vesk ARGS...
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
[ -f examples/demo_fault.cfg ] || python3 scripts/make_demo.py
cmake --preset release >/dev/null
if [ $# -gt 0 ]; then
  cmake --build --preset release --target vesk >/dev/null
  exec build/release/vesk "$@"
fi
cmake --build --preset release --target vesk vesk32 >/dev/null
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/vesk32 examples/demo_fault.cfg
fi
cat <<'MSG'
No desktop display here, so the viewer cannot open its window. On a desktop, start it with
  build/release/vesk32 examples/demo_fault.cfg
or, on a machine without a screen, inside a virtual one:
  xvfb-run -s '-screen 0 1600x1000x24' build/release/vesk32 examples/demo_fault.cfg
Meanwhile, what VESK reads from the demo record:

MSG
exec build/release/vesk info examples/demo_fault.cfg
