#!/usr/bin/env bash
# Installs what Trovella needs to build, run and test on Debian 12: the Debian
# packages (apt-get) and the web UI's npm packages (npm ci, pinned by
# package-lock.json). Safe to run again: it only installs what is missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config
  libboost1.81-dev libboost-json1.81-dev libboost-url1.81-dev
  libpugixml-dev zlib1g-dev libspdlog-dev libfmt-dev libsodium-dev
  libgtest-dev libgmock-dev
  # the hash of verified copies (header only)
  libxxhash-dev
  libwebkit2gtk-4.1-dev libx11-dev
  # the checked build: clang with its sanitizer runtimes and libFuzzer
  clang libclang-rt-14-dev
  # web UI
  nodejs npm
  # tests: a real browser and a real window
  chromium xvfb xdotool x11-apps imagemagick procps psmisc
  # the colour emoji in the UI's labels and tabs; Japanese glyphs for the
  # sample library's titles in the browser tests' screenshots
  fonts-noto-color-emoji fonts-ipafont-gothic
  # the window tests run the shell in a network namespace of its own
  util-linux iproute2
  # the Debian package: its icons rendered from SVG, what CPack runs
  # (dpkg-shlibdeps, file), and the checks of the package, its desktop entry
  # and its AppStream metadata
  librsvg2-bin dpkg-dev file lintian desktop-file-utils appstream
  # the package test installs it into a clean Debian root of its own
  debootstrap
  # the copy benchmark compares with rsync
  rsync
  # the copy tests resume copies on FAT32 and exFAT images, mounted through
  # FUSE (the kernel may have no FAT driver)
  dosfstools exfatprogs fusefat exfat-fuse
  # ejecting a drive is tried against a real udisksd on a bus of the test's
  # own (udev's udevadm enters the test's loop device in its database)
  udisks2 udev e2fsprogs dbus-daemon
  # the Windows build (scripts/build-windows.sh): MinGW-w64 and zlib for it
  # (dpkg-dev above unpacks the Debian sources of fmt, spdlog and pugixml);
  # its tests run under Wine
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64
  # the Windows program's icon (icotool), its installer (makensis) and its
  # portable zip
  icoutils nsis zip
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# A machine with its own Node.js (newer than Debian's) keeps it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for pkg in "${missing[@]}"; do
    [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
  done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the lock file changed since the last install.
FRONTEND="$ROOT/frontend"
if [[ -f "$FRONTEND/package-lock.json" ]]; then
  stamp="$FRONTEND/node_modules/.trovella-lock"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$FRONTEND/package-lock.json" "$stamp"; then
    echo "setup: npm ci in frontend/"
    (cd "$FRONTEND" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$FRONTEND/package-lock.json" "$stamp"
  fi
fi
