#!/usr/bin/env bash
# Runs the Windows build's tests under Wine (after scripts/build-windows.sh):
# the backend's own tests cross-built for Windows, then the real backend.exe
# driven over loopback by backend_wine_tests.exe, a Windows program too: the
# backend serves only programs of its own user, and Wine can name the owner
# of a Windows process's connection, never that of a Linux program's. Then,
# from here, that a Linux program is refused and that Ctrl+C (SIGINT, which
# Wine turns into the console's event) stops backend.exe cleanly; the
# shell's tests with Trovella.exe; and the installer
# (scripts/package-windows.sh) installed, checked and uninstalled silently. Arguments
# go to the test programs (--gtest_filter=...).
#
# One wineserver serves the whole run (-p: it stays between programs), with
# its prefix in build-windows/wine and its socket below a fixed TMPDIR; it is
# ended at the end, whatever happened. The prefix's temporary folder (TEMP)
# lies inside a folder with accented and non-Latin letters, so that every
# test folder does too.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
WINE="${WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
WINESERVER="${WINESERVER:-$(command -v wineserver || echo /usr/lib/wine/wineserver)}"
SIZE_LIMIT=$((6 * 1000 * 1000))
# A test program that hangs fails the run instead of holding it (seconds).
TEST_TIME_LIMIT=1200

export WINEPREFIX="$BUILD/wine"
export TMPDIR="$BUILD/wine-tmp"
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to fetch them.
# No menu builder: the installer's shortcuts would become entries in this
# machine's own menus.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
TEMP_FOLDER="$BUILD/wine-temp/Tëmp Ünïcödé 日本"
mkdir -p "$TMPDIR" "$TEMP_FOLDER" "$WINEPREFIX"

# The Windows form of a Linux path, through Wine's drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

stop_wineserver() { "$WINESERVER" -k 2>/dev/null; "$WINESERVER" -w 2>/dev/null; }
trap stop_wineserver EXIT

"$WINESERVER" -p
if [[ ! -f "$WINEPREFIX/.trovella-ready-2" ]]; then
  echo "test-windows: making the Wine prefix"
  "$WINE" wineboot --init >/dev/null 2>&1 || { echo "test-windows: wineboot failed" >&2; exit 1; }
  # Wine takes TEMP and TMP from the user's registry, not from here.
  for name in TEMP TMP; do
    "$WINE" reg add 'HKCU\Environment' /v "$name" /t REG_SZ /d "$(windows_path "$TEMP_FOLDER")" /f \
      >/dev/null 2>&1 || { echo "test-windows: cannot set $name" >&2; exit 1; }
  done
  # Windows without a screen: the window tests find their windows through
  # the window manager's records, and nothing needs to be drawn.
  "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1 ||
    { echo "test-windows: cannot choose the display driver" >&2; exit 1; }
  touch "$WINEPREFIX/.trovella-ready-2"
  # The desktop that wineboot started chose its display driver before the
  # setting above: the window tests could not create a window on it. Wine
  # starts again with what the prefix now says.
  stop_wineserver
  "$WINESERVER" -p
fi

failed=0
# The stripped backend that the build made for Trovella.exe to carry.
size=$(stat -c %s "$BUILD/shell/backend.stripped")
echo "test-windows: stripped backend.exe is $size bytes (limit $SIZE_LIMIT)"
((size < SIZE_LIMIT)) || { echo "test-windows: backend.exe is too large" >&2; failed=1; }

echo "test-windows: backend_tests.exe under Wine"
timeout -k 10 "$TEST_TIME_LIMIT" "$WINE" "$BUILD/backend/backend_tests.exe" --gtest_brief=1 "$@" || failed=1

echo "test-windows: backend.exe under Wine, driven over loopback"
timeout -k 10 "$TEST_TIME_LIMIT" "$WINE" "$BUILD/backend/backend_wine_tests.exe" --gtest_brief=1 "$@" || failed=1

# Refuses a Linux program, whose owner Wine cannot name; stops on Ctrl+C.
refused_and_stopped() {
  local dir port pid status answer=""
  dir=$(mktemp -d "$TMPDIR/backend.XXXXXX")
  cp "$BUILD/backend/backend.exe" "$dir/"
  # Below Linux's ephemeral ports (32768 on): the tests before leave many of
  # those in TIME_WAIT, and the backend cannot listen on one.
  port=$((20000 + RANDOM % 12000))
  "$WINE" "$dir/backend.exe" --port "$port" >"$dir/out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    if exec 3<>"/dev/tcp/127.0.0.1/$port"; then
      printf 'GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
      # A server that accepts and never answers must not hang the run.
      read -r -t 10 _ answer _ <&3
      exec 3<&-
      break
    fi 2>/dev/null
    sleep 0.1
  done
  kill -INT "$pid"
  # Nor one that ignores Ctrl+C: after 15 s it is killed, and fails.
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  rm -rf "$dir"
  echo "test-windows: a Linux program's request answered $answer (403 expected); exit status after Ctrl+C $status (0 expected)"
  [[ "$answer" == 403 && "$status" == 0 ]]
}
refused_and_stopped || failed=1
echo "test-windows: shell_tests.exe under Wine"
timeout -k 10 "$TEST_TIME_LIMIT" "$WINE" "$BUILD/shell/shell_tests.exe" --gtest_brief=1 "$@" || failed=1

# The installer, silently: the program, the Start-menu entry and the entry in
# the installed programs (with its size) where a per-user install puts them,
# the copyright in the version information, a desktop shortcut only when
# asked for; then the uninstaller takes them away, keeping the settings
# unless asked to remove them.
test_installer() {
  local version setup user_dir programs settings shortcut desktop_link key copyright size kib
  setup=$(ls "$BUILD"/package/Trovella-Setup-*.exe)
  version=$(basename "$setup" .exe) && version=${version#Trovella-Setup-}
  user_dir="$WINEPREFIX/drive_c/users/$(id -un)"
  programs="$user_dir/AppData/Local/Programs/Trovella"
  settings="$user_dir/AppData/Roaming/Trovella"
  shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Trovella.lnk"
  desktop_link="$user_dir/Desktop/Trovella.lnk"
  key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trovella'
  copyright=$(sed -nE '0,/^Copyright: /s/^Copyright: (.*)/Copyright (C) \1/p' "$ROOT/packaging/copyright")
  check() { "$@" || { echo "test-windows: installer: failed: ${*: -1}" >&2; return 1; }; }
  # Wine links the desktop to the home folder: a folder of the prefix's own
  # keeps the shortcut inside the prefix.
  if [[ -L "$user_dir/Desktop" ]]; then rm "$user_dir/Desktop" && mkdir "$user_dir/Desktop"; fi
  installed_value() { "$WINE" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { print $3 }'; }
  # The version information keeps its names and values in UTF-16.
  names_copyright() { strings -a -el "$1" | grep -A1 -x LegalCopyright | grep -Fx "$copyright" >/dev/null; }
  uninstall() {
    "$WINE" "$programs/Uninstall.exe" /S "$@" || { echo "test-windows: the uninstaller failed" >&2; return 1; }
    # It runs on from a copy of itself; its work shows in the files.
    for _ in $(seq 100); do
      [[ ! -e "$programs" && ! -e "$shortcut" && ! -e "$desktop_link" ]] && break
      sleep 0.2
    done
    check test ! -e "$programs" || return 1
    check test ! -e "$shortcut" || return 1
    check test ! -e "$desktop_link" || return 1
    if "$WINE" reg query "$key" >/dev/null 2>&1; then
      echo "test-windows: installer: the entry in the installed programs stays" >&2
      return 1
    fi
  }

  "$WINE" "$setup" /S || { echo "test-windows: the installer failed" >&2; return 1; }
  check cmp -s "$programs/Trovella.exe" "$BUILD/package/stage/Trovella.exe" || return 1
  check test -f "$programs/Uninstall.exe" || return 1
  check test -f "$shortcut" || return 1
  check test ! -e "$desktop_link" || return 1
  # The link keeps the target's path in ANSI and in UTF-16 forms.
  { strings -a "$shortcut"; strings -a -el "$shortcut"; } | grep -F 'Programs\Trovella\Trovella.exe' >/dev/null ||
    { echo "test-windows: installer: the shortcut does not start Trovella.exe" >&2; return 1; }
  [[ "$(installed_value DisplayVersion)" == "$version" ]] ||
    { echo "test-windows: installer: no entry in the installed programs" >&2; return 1; }
  size=$(($(stat -c %s "$programs/Trovella.exe") + $(stat -c %s "$programs/Uninstall.exe")))
  kib=$((16#$(installed_value EstimatedSize | sed 's/^0x//')))
  # In KiB, rounded down file by file.
  ((kib >= size / 1024 - 2 && kib <= size / 1024)) ||
    { echo "test-windows: installer: installed size $kib KiB for $size bytes" >&2; return 1; }
  check names_copyright "$programs/Trovella.exe" || return 1
  check names_copyright "$setup" || return 1

  mkdir -p "$settings" "$TEMP_FOLDER/trvl-backend" && echo '{}' >"$settings/config.json"
  : >"$TEMP_FOLDER/trvl-backend/backend.exe"
  uninstall || return 1
  check test -f "$settings/config.json" || return 1
  check test ! -e "$TEMP_FOLDER/trvl-backend" || return 1

  "$WINE" "$setup" /S /DESKTOPSHORTCUT || { echo "test-windows: the installer failed" >&2; return 1; }
  check test -f "$desktop_link" || return 1
  uninstall /REMOVESETTINGS || return 1
  check test ! -e "$settings" || return 1
  echo "test-windows: installed, checked and uninstalled Trovella $version ($kib KiB), with and without" \
    "a desktop shortcut, keeping the settings and removing them"
}
echo "test-windows: the installer and the portable zip"
if "$ROOT/scripts/package-windows.sh"; then
  test_installer || failed=1
else
  failed=1
fi
exit $failed
