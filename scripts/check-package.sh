#!/usr/bin/env bash
# Makes the .deb from a release build, checks that apt can satisfy its dependencies, unpacks it into a
# scratch root and starts the programs from there; validates the desktop entries it installs.
#   scripts/check-package.sh [BUILD_DIR]     (default build/release, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/pkg" >/dev/null)
deb="$(ls "$scratch"/pkg/*.deb)"
echo "package: $(basename "$deb")"
echo "depends: $(dpkg-deb -f "$deb" Depends)"
# Every dependency must be a Debian package that apt can install here.
apt-get install -s -qq "$deb" >/dev/null || { echo "check-package: dependencies cannot be met" >&2; exit 1; }

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/vesk usr/bin/vesk32 usr/bin/tabulon usr/share/applications/vesk32.desktop \
         usr/share/applications/tabulon.desktop usr/share/mime/packages/vesk32.xml \
         usr/share/icons/hicolor/scalable/apps/vesk32.svg usr/share/icons/hicolor/48x48/apps/vesk32.png; do
  [ -e "$root/$f" ] || { echo "check-package: $f is missing from the package" >&2; exit 1; }
done
desktop-file-validate "$root"/usr/share/applications/*.desktop
"$root/usr/bin/vesk" --version
"$root/usr/bin/vesk32" --version
"$root/usr/bin/tabulon" --version
echo "package check passed"
