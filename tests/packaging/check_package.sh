#!/usr/bin/env bash
# The Debian package made from the build's install rules: its files and dependencies, and its programs run
# from an unpacked copy: the desktop program starts offscreen with its simulated instrument and ends in order
# on SIGTERM, the command-line program speaks English from the installed catalogue.
# Usage: check_package.sh BUILD_DIR FILE_LIST
set -euo pipefail
build=$(realpath "$1")
list=$(realpath "$2")
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# gzip: the test's package is made quickly; the real one is xz.
if ! (cd "$build" && cpack -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  fail "cpack"
fi
deb=$(echo "$work"/out/ventrolab_*_*.deb)
[[ -f "$deb" ]] || fail "no ventrolab_<version>_<arch>.deb in $(ls "$work/out")"

# Files: every one listed, every listed one there.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' | sort >"$work/files"
mapfile -t patterns < <(grep -v '^#' "$list" | grep -v '^[[:space:]]*$')
bad=0
while read -r file; do
  matched=0
  for p in "${patterns[@]}"; do
    [[ "$file" == ${p#\? } ]] && { matched=1; break; }
  done
  ((matched)) || { echo "unexpected file in the package: $file" >&2; bad=1; }
done <"$work/files"
for p in "${patterns[@]}"; do
  [[ "$p" == \?* ]] && continue
  found=0
  while read -r file; do [[ "$file" == $p ]] && { found=1; break; }; done <"$work/files"
  ((found)) || { echo "missing from the package: $p" >&2; bad=1; }
done
((bad == 0)) || fail "file list"

# Dependencies: the libraries found in the programs plus the platform plugins; the office only recommended.
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
for d in libqt6widgets6 libqt6serialport6 libc6 qt6-qpa-plugins; do
  [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
grep -Eq '(^|, |\| )(ure|uno-libs|libuno|libreoffice)' <<<"$depends" && fail "the office is a dependency: $depends"
[[ "$recommends" == *libreoffice-calc* ]] || fail "Recommends lacks the office: $recommends"

# The unpacked programs.
root="$work/root"
dpkg-deb -x "$deb" "$root"
# Beside the installed programs is the system's /usr/bin, with its own program "locale".
printf '#!/bin/sh\n' >"$root/usr/bin/locale"
chmod +x "$root/usr/bin/locale"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/log"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$HOME"
status=$("$root/usr/bin/ventrolab-cli" --simulate --lang en status 2>"$work/cli.err") || { cat "$work/cli.err" >&2; fail "ventrolab-cli status"; }
grep -q '^state: Measuring$' <<<"$status" || fail "ventrolab-cli did not speak English from the installed catalogue: $status"

# The desktop program: online with its simulated instrument (the communication log shows the instrument's
# replies), then SIGTERM ends it in order although it would ask before closing: settings written, exit 0,
# no simulator left behind.
ini="$HOME/Ventrolab.ini"
printf '[settings/General]\r\nConfirmExit=1\r\nLogging=1\r\nProgLang=English\r\n[settings/Paths]\r\nLog=%s\r\n' "$work/log" >"$ini"
"$root/usr/bin/ventrolab" --simulate -C "$ini" 2>"$work/gui.err" &
pid=$!
for _ in $(seq 600); do
  grep -qs DEVICE "$work"/log/* && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/gui.err" >&2; fail "ventrolab ended by itself"; }
  sleep 0.1
done
grep -qs DEVICE "$work"/log/* || { cat "$work/gui.err" >&2; fail "ventrolab did not reach its simulated instrument within 60 s"; }
kill -TERM "$pid"
rc=0
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "ventrolab still runs 30 s after SIGTERM"
wait "$pid" || rc=$?
pid=
((rc == 0)) || { cat "$work/gui.err" >&2; fail "ventrolab exit status $rc after SIGTERM"; }
grep -q 'WinPos' "$ini" || fail "ventrolab did not write its settings on the way out"
for _ in $(seq 50); do pgrep -f "$root/usr/bin/qt552sim" >/dev/null || break; sleep 0.1; done
pgrep -f "$root/usr/bin/qt552sim" >/dev/null && fail "the simulated instrument outlived the program"
echo "package $(basename "$deb"): files, dependencies, programs in order"
