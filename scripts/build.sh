#!/usr/bin/env bash
# Configures (once) and builds Trovella in build/. Extra arguments name the
# targets to build; none builds everything. TROVELLA_BUILD_DIR names another
# build folder, TROVELLA_BUILD_TYPE another CMake build type (for instance
# Release, for benchmarks) when that folder is configured. It runs
# scripts/setup.sh first, which installs what is missing (in a fresh clone,
# the web UI's npm packages) and otherwise takes a moment.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/setup.sh"
if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${TROVELLA_BUILD_TYPE:-RelWithDebInfo}"
fi
ninja -C "$BUILD" "$@"
