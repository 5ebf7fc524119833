#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds VESK and starts it on a demo record of ours.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
if [ $# -gt 0 ]; then
  exec build/release/vesk "$@"
fi
exec build/release/vesk --help
