#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds VESK and runs it on a demo record of ours
# (a feeder fault recorded as COMTRADE, made by scripts/make_demo.py).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
if [ $# -gt 0 ]; then
  exec build/release/vesk "$@"
fi
# Until the viewer's windows can load files, show what VESK reads from the demo fault record:
# its catalogue, then every curve with its summary.
build/release/vesk info examples/demo_fault.cfg
echo
exec build/release/vesk load examples/demo_fault.cfg
