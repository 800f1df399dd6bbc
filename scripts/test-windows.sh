#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (after scripts/build-windows.sh):
# the backend's own tests cross-built for Windows, then the real backend.exe
# driven over loopback by build/backend/backend_wine_tests (after
# scripts/build.sh). Arguments go to both test programs (--gtest_filter=...).
#
# One wineserver serves the whole run (-p: it stays between programs), with
# its prefix in build-windows/wine and its socket below a fixed TMPDIR; it is
# ended at the end, whatever happened. The prefix's temporary folder (TEMP)
# lies inside a folder with accented and non-Latin letters, so that every
# test folder does too.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
LINUX_BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build}"
WINE="${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
WINESERVER="${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}"
SIZE_LIMIT=$((6 * 1000 * 1000))

export WINEPREFIX="$BUILD/wine"
export TMPDIR="$BUILD/wine-tmp"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
TEMP_FOLDER="$BUILD/wine-temp/Tëmp Ünïcödé 日本"
mkdir -p "$TMPDIR" "$TEMP_FOLDER" "$WINEPREFIX"

# The Windows form of a Linux path, through Wine's drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

stop_wineserver() { "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null; }
trap stop_wineserver EXIT

"$WINESERVER" -p
if [[ ! -f "$WINEPREFIX/.trovella-ready" ]]; then
  echo "test-windows: making the Wine prefix"
  "$WINE" wineboot --init >/dev/null 2>&1 || { echo "test-windows: wineboot failed" >&2; exit 1; }
  # Wine takes TEMP and TMP from the user's registry, not from here.
  for name in TEMP TMP; do
    "$WINE" reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$(windows_path "$TEMP_FOLDER")" /f \
      >/dev/null 2>&1 || { echo "test-windows: cannot set $name" >&2; exit 1; }
  done
  touch "$WINEPREFIX/.trovella-ready"
fi

failed=0
stripped="$BUILD/backend.stripped.exe"
x86_64-w64-mingw32-strip --strip-all -o "$stripped" "$BUILD/backend/backend.exe"
size=$(stat -c %s "$stripped")
echo "test-windows: stripped backend.exe is $size bytes (limit $SIZE_LIMIT)"
((size < SIZE_LIMIT)) || { echo "test-windows: backend.exe is too large" >&2; failed=1; }

echo "test-windows: backend_tests.exe under Wine"
"$WINE" "$BUILD/backend/backend_tests.exe" --gtest_brief=1 "$@" || failed=1

echo "test-windows: backend.exe under Wine, driven over loopback"
TROVELLA_WINE="$WINE" TROVELLA_WINDOWS_BACKEND="$BUILD/backend/backend.exe" \
  "$LINUX_BUILD/backend/backend_wine_tests" --gtest_brief=1 "$@" || failed=1
exit $failed
