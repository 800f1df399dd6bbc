#!/usr/bin/env bash
# Cross-builds the backend for Windows with MinGW-w64 into build-windows/
# (backend.exe and, unless TROVELLA_BUILD_TESTS=OFF, its tests). Extra
# arguments name the targets to build; none builds everything. It runs
# scripts/setup.sh first, which installs what is missing.
#
# Everything comes from Debian: zlib from libz-mingw-w64-dev, GoogleTest from
# /usr/src/googletest, Boost's and xxHash's headers from /usr/include, and fmt, spdlog and
# pugixml built once from their Debian source packages. Those are fetched
# with `apt-get source` through a private apt folder below build-windows/,
# whose deb-src entries are derived from this machine's own apt sources; the
# machine's apt configuration is left alone.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
DEPS="$BUILD/deps"
PREFIX="$DEPS/prefix"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
JOBS="${TROVELLA_JOBS:-$(nproc)}"
"$ROOT/scripts/setup.sh"

# apt-get with its sources, package lists and downloads in $DEPS/apt only.
private_apt() {
  local apt="$DEPS/apt"
  apt-get -q \
    -o Dir::Etc::SourceList="$apt/sources.list" \
    -o Dir::Etc::SourceParts="$apt/sources.list.d" \
    -o Dir::State::Lists="$apt/lists" \
    -o Dir::Cache="$apt/cache" \
    -o APT::Sandbox::User="$(id -un)" \
    "$@"
}

source "$ROOT/scripts/machine-apt-sources.sh"

fetch_sources() {
  local source_dir="$DEPS/src"
  if [[ ! -f "$source_dir/.fetched" ]]; then
    echo "build-windows: fetching the Debian sources of fmt, spdlog and pugixml"
    # deb-src twins of the machine's "deb" entries.
    write_machine_apt_sources deb-src "$DEPS/apt"
    mkdir -p "$DEPS/apt/lists/partial" "$DEPS/apt/cache/archives/partial"
    # A source that offers no deb-src index fails here; the others serve.
    private_apt update >/dev/null || true
    rm -rf "$source_dir" && mkdir -p "$source_dir"
    (cd "$source_dir" && private_apt source fmtlib spdlog pugixml >"$DEPS/apt-source.log" 2>&1) || {
      cat "$DEPS/apt-source.log" >&2
      echo "build-windows: apt-get source failed" >&2
      exit 1
    }
    touch "$source_dir/.fetched"
  fi
}

# Configures, builds and installs one dependency into $PREFIX, once.
build_dependency() {
  local name="$1" source="$2"
  shift 2
  [[ -f "$PREFIX/.built-$name" ]] && return
  echo "build-windows: building $name"
  cmake -S "$source" -B "$DEPS/build-$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DTROVELLA_WINDOWS_DEPS="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
    "$@" >"$DEPS/build-$name.log"
  cmake --build "$DEPS/build-$name" -j "$JOBS" >>"$DEPS/build-$name.log"
  cmake --install "$DEPS/build-$name" >>"$DEPS/build-$name.log"
  touch "$PREFIX/.built-$name"
}

source_folder() {
  local folder
  folder=$(find "$DEPS/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1)
  [[ -n "$folder" ]] || { echo "build-windows: no source folder for $1" >&2; exit 1; }
  echo "$folder"
}

# Boost's headers, and xxHash's (used inline, as a header alone), without the
# rest of /usr/include, whose C library headers are Linux's.
link_boost_headers() {
  mkdir -p "$DEPS/boost-include"
  ln -sfn /usr/include/boost "$DEPS/boost-include/boost"
  ln -sfn /usr/include/xxhash.h "$DEPS/boost-include/xxhash.h"
}

mkdir -p "$DEPS"
fetch_sources
build_dependency fmt "$(source_folder fmtlib)" -DFMT_DOC=OFF -DFMT_TEST=OFF
# Compiled once (SPDLOG_COMPILED_LIB), against that fmt, with file names in
# UTF-16 so that the log may live in any folder.
build_dependency spdlog "$(source_folder spdlog)" -DSPDLOG_FMT_EXTERNAL=ON \
  -DSPDLOG_WCHAR_FILENAMES=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF \
  -DSPDLOG_BUILD_BENCH=OFF -DSPDLOG_INSTALL=ON
build_dependency pugixml "$(source_folder pugixml)" -DPUGIXML_BUILD_TESTS=OFF
link_boost_headers

if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DTROVELLA_WINDOWS_DEPS="$PREFIX" \
    -DTROVELLA_BOOST_INCLUDE="$DEPS/boost-include" \
    -DCMAKE_BUILD_TYPE="${TROVELLA_BUILD_TYPE:-RelWithDebInfo}" \
    -DTROVELLA_BUILD_TESTS="${TROVELLA_BUILD_TESTS:-ON}"
fi
ninja -C "$BUILD" -j "$JOBS" "$@"
