#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and installs it, with
# `apt-get install ./trovella_*.deb`, into a clean Debian root: what
# `debootstrap --variant=minbase` makes of this machine's release from this
# machine's own apt sources, so that apt brings exactly what the package
# declares and nothing of this machine's stands in for a missing dependency.
# Then it starts the installed /usr/bin/trovella there, on an Xvfb display of
# its own and in a network namespace of its own, checks that the window shows
# the web UI from a backend that answers and that saved settings land in the
# user's settings folder, and purges the package, which leaves those
# settings alone.
#
# The clean root is made once and kept in TROVELLA_CLEAN_ROOT_CACHE (default
# /var/cache/trovella/package-test), with the packages apt downloads into it,
# so that a later run (a fresh clone's too) takes a few seconds to install;
# each run works on a throw-away overlay of it, in a mount namespace of its
# own. All this needs root; elsewhere the test says so and passes. A picture
# of the window goes to test-artifacts/package-window.png.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="${TROVELLA_CLEAN_ROOT_CACHE:-/var/cache/trovella/package-test}"
CODENAME="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
CLEAN_ROOT="$CACHE/$CODENAME"

fail() {
  echo "package test: $*" >&2
  exit 1
}

# The clean root, made once: debootstrap from the mirror that the machine's
# sources name for its release, then apt sources as the machine's.
make_clean_root() {
  [[ -f "$CLEAN_ROOT/.complete" ]] && return
  source "$ROOT/scripts/machine-apt-sources.sh"
  local mirror new="$CLEAN_ROOT.new" valid_until
  mirror="$(machine_mirror "$CODENAME")"
  [[ -n "$mirror" ]] || fail "no apt source of this machine serves $CODENAME"
  echo "package test: making a clean $CODENAME root from $mirror in $CLEAN_ROOT (once)"
  rm -rf "$new"
  debootstrap --variant=minbase "$CODENAME" "$new" "$mirror" >"$CACHE/debootstrap.log" 2>&1 ||
    { tail -n 20 "$CACHE/debootstrap.log" >&2; fail "debootstrap failed"; }
  write_machine_apt_sources deb "$new/etc/apt"
  # A mirror that serves a snapshot has Release files past their date: the
  # machine accepts them, and so does the root.
  eval "$(apt-config shell valid_until Acquire::Check-Valid-Until)"
  if [[ "${valid_until:-true}" == false ]]; then
    printf 'Acquire::Check-Valid-Until "false";\nAcquire::Check-Date "false";\n' >"$new/etc/apt/apt.conf.d/99machine"
  fi
  touch "$new/.complete"
  rm -rf "$CLEAN_ROOT"
  mv "$new" "$CLEAN_ROOT"
}

if [[ "${1:-}" != --inside ]]; then
  deb="$("$ROOT/scripts/package.sh" | tail -n 1)"
  if [[ $(id -u) -ne 0 ]]; then
    echo "package test: skipped, making and entering a clean Debian root needs root"
    exit 0
  fi
  mkdir -p "$CACHE/archives/partial"
  # One run at a time makes the root and fills its package cache.
  exec 9>"$CACHE/.lock"
  flock 9
  make_clean_root
  exec unshare --mount --fork "$0" --inside "$deb"
fi
deb="$2"

# The overlay: the clean root below, the changes in memory, gone with the
# namespace.
mount --make-rprivate /
scratch="$(mktemp -d)"
mount -t tmpfs package-test "$scratch"
mkdir "$scratch/changes" "$scratch/work" "$scratch/root"
root="$scratch/root"
mount -t overlay package-test -o "lowerdir=$CLEAN_ROOT,upperdir=$scratch/changes,workdir=$scratch/work" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --bind "$CACHE/archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

in_root apt-get update -qq >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log" >&2; fail "apt-get update failed"; }
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >>"$scratch/apt.log" 2>&1 ||
  { tail -n 30 "$scratch/apt.log" >&2; fail "apt-get install failed"; }
test -x "$root/usr/bin/trovella" || fail "no /usr/bin/trovella"
desktop-file-validate "$root/usr/share/applications/org.trovella.Trovella.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.trovella.Trovella.metainfo.xml" >/dev/null
for size in 16x16 32x32 48x48 256x256; do
  test -s "$root/usr/share/icons/hicolor/$size/apps/org.trovella.Trovella.png" || fail "no $size icon"
done
test -s "$root/usr/share/icons/hicolor/scalable/apps/org.trovella.Trovella.svg" || fail "no scalable icon"
test -s "$root/usr/share/man/man1/trovella.1.gz" || fail "no manual page"

# The display, here; its socket is shown inside the root.
Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp >"$scratch/display" 2>"$scratch/xvfb.err" &
xvfb=$!
# Whatever still runs in the root (a trovella that a failed check left), and
# the display, end with the test.
end_programs() {
  local process
  for process in /proc/[0-9]*; do
    [[ "$(readlink "$process/root" 2>/dev/null)" == "$root" ]] && kill -KILL "${process#/proc/}" 2>/dev/null
  done
  kill "$xvfb" 2>/dev/null || true
}
trap end_programs EXIT
for _ in $(seq 200); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
display=":$(cat "$scratch/display")"
[[ "$display" != : ]] || fail "Xvfb did not start: $(cat "$scratch/xvfb.err")"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"

# Port 7842 is the product's: a network of the test's own keeps it free.
export root display scratch
unshare --net bash -euo pipefail -c '
  ip link set lo up
  fail() { echo "package test: $*" >&2; exit 1; }
  # request METHOD PATH [BODY]: the answer of the backend in the root.
  request() {
    local body="${3:-}"
    exec 3<>/dev/tcp/127.0.0.1/7842 || return 1
    printf "%s %s HTTP/1.1\r\nHost: 127.0.0.1:7842\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s" \
      "$1" "$2" "${#body}" "$body" >&3
    timeout 10 cat <&3
    exec 3<&-
  }
  mkdir -p "$root/tmp/home"
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp/home LANG=C.UTF-8 DISPLAY="$display" \
    GDK_BACKEND=x11 NO_AT_BRIDGE=1 /usr/bin/trovella >"$scratch/trovella.out" 2>"$scratch/trovella.err" &
  trovella=$!
  shown=""
  for _ in $(seq 300); do
    if grep -q "\"GET / HTTP/1.1\" 200" "$scratch/trovella.out" &&
      DISPLAY="$display" xdotool search --onlyvisible --name "^Trovella\$" >/dev/null 2>&1; then
      shown=1
      break
    fi
    kill -0 "$trovella" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n "$shown" ]] || fail "no window with the web UI: $(tail -n 20 "$scratch/trovella.err")"
  request GET /api/health | grep -q "{\"status\":\"ok\"}" || fail "the backend does not answer"
  request POST /api/settings "{\"radarr\": {\"host\": \"nas.local\"}}" | grep -q "^HTTP/1.1 200" ||
    fail "the settings were not saved"
  test -f "$root/tmp/home/.config/trovella/config.json" || fail "the settings are not in ~/.config/trovella"
  # Drawn: the page has more than a few colours, and is not the failure page.
  sleep 1
  import -display "$display" -window root "$scratch/window.png"
  colours=$(convert "$scratch/window.png" -format %k info:)
  ((colours >= 8)) || fail "the window shows a blank page ($colours colours)"
  ! convert "$scratch/window.png" -format %c histogram:info:- | grep -qi "#FF5555" ||
    fail "the window shows the failure page"
  kill -TERM "$trovella"
  wait "$trovella" || fail "trovella did not end cleanly on SIGTERM"
'
mkdir -p "$ROOT/test-artifacts"
cp "$scratch/window.png" "$ROOT/test-artifacts/package-window.png"

in_root apt-get purge -y -qq trovella >>"$scratch/apt.log" 2>&1 || { tail -n 20 "$scratch/apt.log" >&2; fail "apt-get purge failed"; }
test ! -e "$root/usr/bin/trovella" || fail "purging left /usr/bin/trovella"
test -f "$root/tmp/home/.config/trovella/config.json" || fail "purging the package removed the user's settings"
echo "package test: installed into a clean $CODENAME root, started to its window with the web UI, purged: passed"
