#!/usr/bin/env bash
# Builds the Debian package of the desktop program, trovella_<version>_<arch>.deb
# in build/ (TROVELLA_BUILD_DIR names another build folder), and checks it with
# lintian, which must report neither errors nor warnings. Install it with
#   sudo apt install ./build/trovella_<version>_<arch>.deb
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/build.sh" trovella desktop_files package_documents
# CPack leaves its work files in _CPack_Packages beside the package.
(cd "$BUILD" && cpack --config CPackConfig.cmake >/dev/null)
rm -rf "$BUILD/_CPack_Packages"
deb="$(ls -t "$BUILD"/trovella_*.deb | head -n 1)"
lintian --fail-on error,warning "$deb"
echo "$deb"
