#!/usr/bin/env bash
# Builds the installer stub for Windows, packs the sample package
# (examples/sample) into build/demo/sample-setup.exe and starts it under Wine:
# the 32-bit stub (the product) where this machine runs 32-bit programs, the
# 64-bit one otherwise; it says which.
# With a display ($DISPLAY set) the installer opens there and the script
# waits until it is closed. Without one it runs on a virtual display, waits
# for the window, saves a screenshot to build/demo/installer.png, accepts the
# licence, installs the sample into the Wine prefix, saves the closing page to
# build/demo/closing.png and the final box over the window to
# build/demo/installed.png. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh

windows=$(scripts/wine.sh --pick)
if [ "$windows" = win32 ]; then
    toolchain=cmake/mingw-i686.cmake
    echo "=== The 32-bit stub, the one distributors ship"
else
    toolchain=cmake/mingw-x86_64.cmake
    echo "=== This machine cannot run 32-bit programs: the demo runs the 64-bit stub"
fi
build=$root/build/$windows
demo=$root/build/demo
mkdir -p "$demo"
export WINEPREFIX=$demo/wine-$windows
# Wine's menu builder would copy the installer's shortcuts into this
# machine's own menus.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
wine() { "$root/scripts/wine.sh" "$windows" "$@"; }

echo "=== Building the stub ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=$toolchain >"$demo/configure.log" 2>&1 ||
    { cat "$demo/configure.log"; exit 1; }
ninja -C "$build" -j2 installer e2e_driver

echo "=== Packing examples/sample"
rm -rf "$demo/qrvi.zip" "$demo/tmp"
cmake -S . -B build/native -G Ninja >"$demo/configure-native.log"
ninja -C build/native -j2 make-installer >/dev/null
build/native/make-installer --build-dir "$build" --url "https://www.example.com/quillon-sample" \
    examples/sample "$demo/sample-setup.exe"
ls -l "$demo/sample-setup.exe"

if [ ! -d "$WINEPREFIX" ]; then
    echo "=== Preparing a Wine prefix for the demo ($WINEPREFIX)"
    wine
fi

if [ -n "${DISPLAY:-}" ]; then
    echo "=== Starting the installer on $DISPLAY; close it to end the demo"
    (cd "$demo" && wine sample-setup.exe) 2>"$demo/wine.log"
    exit 0
fi

echo "=== No display: running the installer on a virtual one"
shot=$demo/installer.bmp
closing=$demo/closing.bmp
installed=$demo/installed.bmp
rm -f "$shot" "$closing" "$installed" "$demo/installer.png" "$demo/closing.png" "$demo/installed.png"
rm -rf "$WINEPREFIX/drive_c/Quillon"
# The test driver waits for the window, rests the pointer on the background
# so that no button shows as hot and takes the window's picture. Then it
# steps the agreement to its end and presses "Accept": the sample installs
# into C:\Quillon\Sample of the Wine prefix, with its shortcuts there; the
# pictures of the closing page and of "Installation Done" over the window are
# taken before they are closed.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
(cd "$demo" && "$root/scripts/wine.sh" "$windows" --display "$build/tests/e2e_driver.exe" \
    "start=$(windows_path "$demo/sample-setup.exe")" window hover=300,305 \
    "shot=$(windows_path "$shot")" scroll-to-max-less=0 click=Accept \
    page "shot=$(windows_path "$closing")" click=Close page-closed \
    'dialog=Product installed here: c:\Quillon\Sample\' "shot=$(windows_path "$installed")" ok exit) \
    2>"$demo/wine.log"
convert "$shot" "$demo/installer.png"
convert "$closing" "$demo/closing.png"
convert "$installed" "$demo/installed.png"
rm -f "$shot" "$closing" "$installed"
echo "Screenshot of the licence: $demo/installer.png"
echo "Screenshot of the closing page: $demo/closing.png"
echo "Screenshot after Accept: $demo/installed.png"
echo "Installed into $WINEPREFIX/drive_c/Quillon/Sample:"
ls -R "$WINEPREFIX/drive_c/Quillon/Sample"
