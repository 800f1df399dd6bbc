#!/usr/bin/env bash
# Builds Trovella's Windows packages into build-windows/package/ (after
# scripts/build-windows.sh): Trovella-Setup-<version>.exe, a per-user NSIS
# installer, and Trovella-<version>-portable.zip, the program alone. Both
# carry the stripped Trovella.exe, which holds everything it needs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
OUT="$BUILD/package"
STAGE="$OUT/stage"

version=$(sed -nE 's/^project\(trovella VERSION ([0-9.]+).*/\1/p' "$ROOT/CMakeLists.txt")
[[ -n "$version" ]] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }
# The holder named in the package's copyright file, as Trovella.exe names it.
copyright=$(sed -nE '0,/^Copyright: /s/^Copyright: (.*)/Copyright (C) \1/p' "$ROOT/packaging/copyright")
[[ -n "$copyright" ]] || { echo "package-windows: no Copyright line in packaging/copyright" >&2; exit 1; }

rm -rf "$OUT" && mkdir -p "$STAGE"
x86_64-w64-mingw32-strip --strip-all -o "$STAGE/Trovella.exe" "$BUILD/shell/Trovella.exe"
cp "$BUILD/shell/Trovella.ico" "$STAGE/"

makensis -V2 -NOCD -DVERSION="$version" -DCOPYRIGHT="$copyright" -DSTAGE="$STAGE" \
  -DOUTFILE="$OUT/Trovella-Setup-$version.exe" "$ROOT/shell/windows/Trovella.nsi"
(cd "$STAGE" && zip -q -X "$OUT/Trovella-$version-portable.zip" Trovella.exe)
ls -l "$OUT"/Trovella-*
