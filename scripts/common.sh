# Shared by scripts/run, scripts/test and .ci/run: installing what is missing
# and building the three configurations.

set -euo pipefail

repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

native_packages=(cmake make g++ pkg-config libgtest-dev libbenchmark-dev libpng-dev
                 libfreetype-dev libfontconfig-dev fontconfig fonts-dejavu-core
                 python3-dev python3-pybind11 python3-numpy python3-pytest)
# The X screen saver hack, its tests on Xvfb and the real daemon (also on two
# heads of an Xorg dummy server), and its Debian package, with the checkers
# its tests run; MATE's screen saver on a session bus, with the menu library
# through which it lists its themes.
x11_packages=(libx11-dev xvfb x11-utils python3 xscreensaver dpkg-dev file lintian desktop-file-utils mandoc
              xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
              mate-screensaver gir1.2-matemenu-2.0 python3-gi dbus-daemon libglib2.0-bin
              dconf-gsettings-backend)
# The sanitizer build uses g++'s own sanitizer runtimes; the fuzz targets need
# clang and its libFuzzer.
fuzz_packages=(clang libclang-rt-14-dev)
# Several monitors: an Xorg dummy server that RandR reshapes, and the 32-bit
# libraries through which Wine sees its monitors.
win32_packages=(g++-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth x11-utils xdotool
                imagemagick python3 fonts-vlgothic libxdamage1 nsis
                xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils libxinerama1:i386
                libxrandr2:i386)
# The core, the renderer, the hack and the unit tests cross-built for arm64,
# run under qemu-user, against the multiarch :arm64 libraries.
arm64_packages=(g++-aarch64-linux-gnu qemu-user libstdc++6:arm64 libgtest-dev:arm64 libpng-dev:arm64
                libfreetype-dev:arm64 libfontconfig-dev:arm64 libx11-dev:arm64)
# The page: emscripten, the tools that fetch and unpack FreeType's Debian
# source, the caption font, the two browsers its tests run in, and node for
# the accessibility checker its tests inject.
web_packages=(emscripten cmake make dpkg-dev xz-utils ca-certificates debian-archive-keyring fontconfig
              fonts-dejavu-core chromium firefox-esr python3 nodejs)

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            echo "$package"
    done
}

# Installs the Debian packages that are not there yet. Needs root (or sudo)
# only when something is missing.
ensure_packages() {
    local missing
    missing="$(missing_packages "$@")"
    [ -z "$missing" ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: $(echo $missing)" >&2
    local arch
    for arch in $(echo "$missing" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
        dpkg --print-foreign-architectures | grep -qx "$arch" || "${sudo[@]}" dpkg --add-architecture "$arch"
    done
    # Another install may hold dpkg's lock for a while: wait for it rather
    # than fail.
    local lock_wait=(-o DPkg::Lock::Timeout=900)
    "${sudo[@]}" apt-get "${lock_wait[@]}" update -q >&2
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock_wait[@]}" install -y -q --no-install-recommends $missing >&2
}

cmake_extra=()
[ "${CI:-}" = "true" ] && cmake_extra+=(-DONDELIS_WERROR=ON)

build_native() {
    ensure_packages "${native_packages[@]}" "${x11_packages[@]}"
    cmake --preset native "${cmake_extra[@]}" >/dev/null
    cmake --build --preset native -j "$jobs"
}

# The page's tests inject axe-core, pinned by tests/web/package-lock.json and
# installed into the build tree, never system-wide.
install_web_test_modules() {
    # Debian's nodejs comes without npm; other builds of node carry their own.
    command -v npm >/dev/null || ensure_packages npm
    local dir="$repo_root/build/web/npm"
    mkdir -p "$dir"
    if ! cmp -s "$repo_root/tests/web/package-lock.json" "$dir/package-lock.json" ||
        [ ! -f "$dir/node_modules/axe-core/axe.min.js" ]; then
        cp "$repo_root/tests/web/package.json" "$repo_root/tests/web/package-lock.json" "$dir/"
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >&2)
    fi
}

build_web() {
    ensure_packages "${web_packages[@]}"
    install_web_test_modules
    # Debian's emcc finds its JavaScript modules only through NODE_PATH.
    export NODE_PATH=/usr/share/nodejs
    ONDELIS_JOBS="$jobs" cmake --preset web "${cmake_extra[@]}" >/dev/null
    cmake --build --preset web -j "$jobs"
}

build_win32() {
    ensure_packages "${win32_packages[@]}"
    cmake --preset win32 "${cmake_extra[@]}" >/dev/null
    cmake --build --preset win32 -j "$jobs"
}

build_arm64() {
    ensure_packages "${arm64_packages[@]}"
    cmake --preset arm64 "${cmake_extra[@]}" >/dev/null
    cmake --build --preset arm64 -j "$jobs"
}

build_asan() {
    ensure_packages "${native_packages[@]}"
    cmake --preset asan "${cmake_extra[@]}" >/dev/null
    cmake --build --preset asan -j "$jobs"
}

build_fuzz() {
    ensure_packages "${native_packages[@]}" "${fuzz_packages[@]}"
    cmake --preset fuzz "${cmake_extra[@]}" >/dev/null
    cmake --build --preset fuzz -j "$jobs"
}
