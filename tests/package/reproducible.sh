#!/usr/bin/env bash
# Builds the release twice from the current commit, in two fresh clones at
# different paths, and checks that dist/ holds exactly the six artefacts with
# the same bytes both times. Only what is committed is built.
set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
commit="$(git -C "$repo_root" rev-parse HEAD)"
if [ -n "$(git -C "$repo_root" status --porcelain --untracked-files=no)" ]; then
    echo "reproducible: uncommitted changes are not part of this check" >&2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/ondelis-reproducible-XXXXXX")"
trap 'rm -rf "$work"' EXIT

build_in() {
    local dir="$1"
    git clone --quiet --no-checkout "$repo_root" "$dir"
    git -C "$dir" -c advice.detachedHead=false checkout --quiet "$commit"
    (cd "$dir" && bash scripts/package >"$work/$(basename "$dir").log" 2>&1) || {
        echo "reproducible: scripts/package failed in $dir:" >&2
        tail -n 30 "$work/$(basename "$dir").log" >&2
        exit 1
    }
}

build_in "$work/first"
build_in "$work/second/at/another/depth"

first="$work/first/dist"
second="$work/second/at/another/depth/dist"
version="$(sed -n 's/^project(Ondelis VERSION \([0-9.]*\).*/\1/p' "$work/first/CMakeLists.txt")"
expected="$(printf '%s\n' Ondelis-Setup-$version.exe Ondelis.scr SHA256SUMS "ondelis_${version}_amd64.deb" \
    "ondelis_${version}_arm64.deb" "python3-ondelis_${version}_amd64.deb" | sort)"
status=0
for dist in "$first" "$second"; do
    if [ "$(ls -A "$dist" | sort)" != "$expected" ]; then
        echo "reproducible: $dist holds $(ls -A "$dist" | tr '\n' ' ')" >&2
        status=1
    fi
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || status=1
done
for file in $expected; do
    cmp "$first/$file" "$second/$file" || status=1
done
[ "$status" -eq 0 ] && echo "reproducible: the same bytes twice:" && cat "$first/SHA256SUMS"
exit "$status"
