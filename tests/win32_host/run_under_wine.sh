#!/usr/bin/env bash
# Runs a Windows test program under Wine, on an X display and in a Wine
# prefix of its own, and passes on its exit code.
# Usage: run_under_wine.sh PROGRAM PREFIX_DIR
set -euo pipefail
program="$1"
prefix="$2"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"

display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -f "$display_file"
}
trap cleanup EXIT

# Xvfb writes the number of the free display it took once it is ready.
for _ in $(seq 1 600); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$display_file")"

[ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1
wine "$program"
