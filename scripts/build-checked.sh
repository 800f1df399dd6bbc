#!/usr/bin/env bash
# Builds the backend with clang and sanitizers, in a build folder of its own:
#
#   scripts/build-checked.sh [asan|tsan] [targets]
#
# asan (the default): build-asan/, AddressSanitizer and
# UndefinedBehaviorSanitizer, with the fuzz targets (libFuzzer); builds the
# backend's tests and the fuzz targets.
# tsan: build-tsan/, ThreadSanitizer; builds the backend's tests (and the
# backend, which they start).
# Further arguments name other targets. The web UI is not embedded (its
# routes are tested with files of the tests' own) and nothing of the desktop
# window is built. TROVELLA_CHECKED_BUILD_DIR names another build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIND="${1:-asan}"
if (($#)); then shift; fi
case "$KIND" in
  asan)
    OPTIONS=(-DTROVELLA_SANITIZE=address,undefined -DTROVELLA_FUZZ=ON)
    TARGETS=(backend_tests fuzz_targets) ;;
  tsan)
    OPTIONS=(-DTROVELLA_SANITIZE=thread)
    TARGETS=(backend_tests) ;;
  *)
    echo "usage: scripts/build-checked.sh [asan|tsan] [targets]" >&2
    exit 2 ;;
esac
BUILD="${TROVELLA_CHECKED_BUILD_DIR:-$ROOT/build-$KIND}"
if (($#)); then TARGETS=("$@"); fi

if [[ ! -f "$BUILD/build.ninja" ]]; then
  # -O1 keeps the sanitizers' reports exact and compiles fast; assertions stay on.
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DTROVELLA_EMBED_UI=OFF "${OPTIONS[@]}"
fi
ninja -C "$BUILD" "${TARGETS[@]}"
