#!/usr/bin/env bash
# The arm64 build, run under qemu-user: the bit-identity tests of the Bessel
# function, the line evaluator, the intensity and the elementary functions,
# then a few renders that must be the native renderer's PNG files byte for
# byte.
#
#   tests/arm64/run.sh NATIVE_BUILD_DIR ARM64_BUILD_DIR [JOBS]
#
# Emulated doubles are some fifteen times slower, so of the term-by-term
# evaluator cases only the highest degree of each order m runs. (The
# renderer's command-line tests start the renderer themselves, which qemu-user
# cannot follow without the kernel's binfmt handler; they run natively.)
set -euo pipefail

native="$1"
arm64="$2"
jobs="${3:-2}"

ctest --test-dir "$arm64" -j "$jobs" --output-on-failure --no-tests=error \
    -R '^(BesselJ|LineEvaluator|Elementary|DiffractionIntensity|RadialPolynomial|ExactIntensity)\.|EveryTerm\..*/(15|16|17|18|19|21)$|ExactLines\..*/(4|15|21)$'

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0
# name, size, term, ticks ("" for the default: the whole cycle but its last tick), settings
render_case() {
    local name="$1" size="$2" term="$3" ticks="$4" settings="$5"
    local args=(--size "$size" --term "$term" --settings "$work/$name.ini")
    [ -z "$ticks" ] || args+=(--ticks "$ticks")
    printf '[ScreenSaver.Ondelis]\n%b' "$settings" >"$work/$name.ini"
    # Both show their progress on stderr; only a failure's is of interest.
    "$native/ondelis-render" "${args[@]}" --out "$work/$name.native.png" 2>"$work/$name.log" &&
        qemu-aarch64 "$arm64/ondelis-render" "${args[@]}" --out "$work/$name.arm64.png" 2>"$work/$name.log" || {
        cat "$work/$name.log" >&2
        echo "arm64 render $name: a renderer failed" >&2
        failed=1
        return
    }
    if cmp -s "$work/$name.native.png" "$work/$name.arm64.png"; then
        echo "arm64 render $name ($size, term $term): same bytes"
    else
        echo "arm64 render $name ($size, term $term): the PNG files differ" >&2
        failed=1
    fi
}

render_case preview 152x112 15 "" ""
render_case screen 1024x768 21 "" ""
render_case odd-linear 1023x767 11 "" 'Linear=1\nEnlarge Factor=25\nDefocus=2.5\nAberration=0.7\n'
render_case bare 640x480 4 "" 'Display Illustration=0\nAberration=3.5\nEnlarge Factor=4\n'
render_case wide-partial 1280x720 18 1400 'Defocus=8\n'
render_case exact 320x240 13 "" 'Exact Optics=1\n'
exit "$failed"
