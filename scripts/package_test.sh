#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), installs it with dpkg -i in a
# throw-away root, starts the installed /usr/bin/trovella under Xvfb to its
# window with the web UI (the shell's window test), and removes the package
# again. The throw-away root is this machine's own, seen through an overlay in
# a mount namespace of the test's own: nothing is installed here for real, and
# an installed Trovella of the user's stays as it is. Mounting needs root;
# elsewhere the test says so and passes.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build}"

if [[ "${1:-}" != --inside ]]; then
  deb="$("$ROOT/scripts/package.sh" | tail -n 1)"
  if [[ $(id -u) -ne 0 ]]; then
    echo "package test: skipped, installing in a throw-away root needs root"
    exit 0
  fi
  "$ROOT/scripts/build.sh" shell_tests
  exec unshare --mount --fork "$0" --inside "$deb"
fi
deb="$2"

# The overlay: / below, the changes in memory, gone with the namespace.
mount --make-rprivate /
scratch="$(mktemp -d)"
mount -t tmpfs throwaway-root "$scratch"
mkdir "$scratch/changes" "$scratch/work" "$scratch/root"
mount -t overlay throwaway-root -o "lowerdir=/,upperdir=$scratch/changes,workdir=$scratch/work" "$scratch/root"
for dir in /dev /proc /sys "$ROOT" "$BUILD"; do
  mkdir -p "$scratch/root$dir"
  mount --rbind "$dir" "$scratch/root$dir"
done

chroot "$scratch/root" /usr/bin/env DEB="$deb" BUILD="$BUILD" /bin/bash -euo pipefail -c '
  export DEBIAN_FRONTEND=noninteractive
  dpkg -i "$DEB"
  test -x /usr/bin/trovella
  desktop-file-validate /usr/share/applications/org.trovella.Trovella.desktop
  appstreamcli validate --no-net /usr/share/metainfo/org.trovella.Trovella.metainfo.xml
  for size in 16x16 32x32 48x48 256x256; do
    test -s /usr/share/icons/hicolor/$size/apps/org.trovella.Trovella.png
  done
  test -s /usr/share/icons/hicolor/scalable/apps/org.trovella.Trovella.svg
  test -s /usr/share/man/man1/trovella.1.gz
  TROVELLA_SHELL=/usr/bin/trovella "$BUILD/shell/shell_tests" --gtest_brief=1 \
    --gtest_filter=TrovellaWindow.ShowsTheWebUiAndStopsTheBackendWhenClosed
  dpkg -r trovella
  if test -e /usr/bin/trovella; then echo "dpkg -r left /usr/bin/trovella" >&2; exit 1; fi
'
echo "package test: installed, started to its window and removed: passed"
