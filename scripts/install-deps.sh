#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Runs apt-get through sudo when not root.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev   # native, sanitizer and fuzz builds
    googletest zlib1g-dev                            # unit tests; zlib for the packer and benchmarks
    liblzma-dev                                      # LZMA for the packer; a peer of the benchmarks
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
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
