#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing, then builds xz's liblzma for the Windows packers (below).
# Runs apt-get through sudo when not root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev   # native, sanitizer and fuzz builds
    googletest zlib1g-dev                            # unit tests; zlib for the packer and benchmarks
    liblzma-dev                                      # LZMA for the packer; a peer of the benchmarks
    dpkg-dev make                                    # building liblzma for Windows from its source package
    libdeflate-dev valgrind                          # a peer and instruction counts of the benchmarks
    g++-mingw-w64-i686 g++-mingw-w64-x86-64          # the 32-bit and 64-bit Windows builds
    libz-mingw-w64-dev                               # zlib for the Windows packer
    wine wine32:i386 wine64                          # running them
    g++-multilib zlib1g-dev:i386 qemu-user           # the archive tests as a 32-bit program
    libdeflate-dev:i386                              # a peer of the 32-bit benchmark
    xvfb xauth x11-apps imagemagick                  # a display and screenshots for the window tests
    fonts-ipafont-gothic                             # Japanese letters (with Latin) for Wine to draw a licence in
    zip unzip 7zip python3                           # making and checking test archives
    osslsigncode openssl                             # signing an installer in the end-to-end tests
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() { $sudo apt-get -o DPkg::Lock::Timeout=600 "$@"; }

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
    apt_get update -qq
    DEBIAN_FRONTEND=noninteractive apt_get install -y -qq "${missing[@]}" >/dev/null
fi

# liblzma for the Windows packers. Debian packages no liblzma for MinGW, so
# it is built here from Debian's own source package of xz-utils, of exactly
# the version of the Linux liblzma-dev: both packers then run the same
# encoder and give the same bytes. Only the library, static, no threads (the
# packer uses the raw single-threaded encoder). Each Windows toolchain file
# looks in build/deps/mingw-liblzma/TRIPLE; a stamp there names the version
# built, and a new Linux liblzma-dev rebuilds it.
lzma_version=$(dpkg-query -W -f='${Version}' liblzma-dev)
lzma_prefix=$root/build/deps/mingw-liblzma
lzma_built() {
    local triple
    for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
        [ "$(cat "$lzma_prefix/$triple/version" 2>/dev/null)" = "$lzma_version" ] || return 1
    done
}
lzma_built && exit 0

# apt-get source needs a deb-src entry for the machine's own suite.
if ! apt-cache showsrc xz-utils 2>/dev/null | grep -qx "Version: $lzma_version"; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "Adding Debian's source packages of $codename to apt's sources"
    $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt_get update -qq
fi

echo "Building liblzma $lzma_version for Windows from Debian's xz-utils source package"
work=$root/build/deps/xz-utils-work
rm -rf "$work"
mkdir -p "$work"
# apt checks the files against its signed index (so dpkg-source need not
# check the signature again); dpkg-source unpacks them and applies Debian's
# patches.
(cd "$work" && apt-get source --download-only -qq "xz-utils=$lzma_version" >"$work/source.log" 2>&1 &&
    dpkg-source --no-check -x xz-utils_*.dsc source >>"$work/source.log" 2>&1) ||
    { cat "$work/source.log" >&2; echo "getting xz-utils $lzma_version's source failed" >&2; exit 1; }
for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
    rm -rf "${lzma_prefix:?}/$triple"
    mkdir -p "$work/$triple"
    (cd "$work/$triple" &&
        ../source/configure --host="$triple" --prefix="$lzma_prefix/$triple" CC="$triple-gcc-posix" \
            --enable-static --disable-shared --enable-threads=no --disable-nls --disable-doc \
            --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-lzma-links \
            --disable-scripts >configure.log 2>&1 &&
        make -j4 -C src/liblzma >make.log 2>&1 &&
        make -C src/liblzma install >install.log 2>&1) ||
        { echo "building liblzma for $triple failed; see $work/$triple/*.log" >&2; exit 1; }
    echo "$lzma_version" >"$lzma_prefix/$triple/version"
done
rm -rf "$work"
