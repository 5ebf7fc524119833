#!/usr/bin/env bash
# Installs every Debian package that building, testing and running VESK needs.
# Idempotent and quiet: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev
  clang libclang-rt-14-dev
  python3
  locales            # a decimal-comma locale for the tests that numbers ignore the user's locale
  dpkg-dev file      # cpack's .deb: dpkg-shlibdeps finds the Debian packages the programs need
  desktop-file-utils # desktop-file-validate on our desktop entries
)
# scripts/walkthrough.sh: a virtual desktop, a window manager, input and screenshots.
if [ "${1:-}" = "--desktop" ]; then
  PACKAGES+=(xvfb xdotool x11-utils xclip imagemagick ghostscript openbox)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The tests run some cases under German number formatting ("0,5"); the locale must exist for that.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  exit 0
fi

if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
  echo "install-deps: need root (or sudo) to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; refresh them once, and again if the install fails on stale lists.
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
  $SUDO apt-get update -qq
fi
if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/vesk-install-deps.log 2>&1; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/vesk-install-deps.log 2>&1 || {
    tail -n 30 /tmp/vesk-install-deps.log >&2; exit 1; }
fi
ensure_test_locale
