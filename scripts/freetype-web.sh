#!/usr/bin/env bash
# Builds FreeType as a WebAssembly library for the web page, from the Debian
# source package of the very version the native renderer links, so that both
# set captions with the same code. Usage: freetype-web.sh DIR; the library and
# headers go to DIR/install. A finished DIR is reused: nothing is fetched again.
#
# The source comes through a package list of this script's own under DIR, so
# the machine's apt configuration stays as it is.
set -euo pipefail

dir="$(mkdir -p "$1" && cd "$1" && pwd)"
[ -f "$dir/install/lib/libfreetype.a" ] && exit 0

version="$(dpkg-query -W -f='${Version}' "libfreetype6:$(dpkg --print-architecture)")"
upstream="${version#*:}"
upstream="${upstream%-*}"
source_dir="$dir/source/freetype-$upstream"

if [ ! -f "$source_dir/CMakeLists.txt" ]; then
    apt_dir="$dir/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
LIST
    apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
                 -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                 -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
    echo "Fetching the source of FreeType $version" >&2
    apt-get "${apt_options[@]}" -q update >&2
    rm -rf "$dir/source"
    mkdir -p "$dir/source"
    (cd "$dir/source" && apt-get "${apt_options[@]}" -q source "freetype=$version" >&2)
fi

emcmake cmake -S "$source_dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dir/install" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=TRUE -DFT_DISABLE_BZIP2=TRUE -DFT_DISABLE_PNG=TRUE \
    -DFT_DISABLE_HARFBUZZ=TRUE -DFT_DISABLE_BROTLI=TRUE >&2
cmake --build "$dir/build" -j "${ONDELIS_JOBS:-$(nproc)}" >&2
cmake --install "$dir/build" >&2
