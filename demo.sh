#!/usr/bin/env bash
# Builds the installer stub for 32-bit Windows, packs the sample package
# (examples/sample) into build/demo/sample-setup.exe and starts it under Wine.
# With a display ($DISPLAY set) the installer opens there and the script
# waits until it is closed. Without one it runs on a virtual display, waits
# for the window, saves a screenshot to build/demo/installer.png, accepts the
# licence, installs the sample into the Wine prefix and saves the final box
# over the window to build/demo/installed.png. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh

build=$root/build/win32
demo=$root/build/demo
mkdir -p "$demo"
export WINEPREFIX=$demo/wine WINEARCH=win32 WINEDEBUG=-all

echo "=== Building the stub ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >"$demo/configure.log" 2>&1 ||
    { cat "$demo/configure.log"; exit 1; }
ninja -C "$build" -j2 installer e2e_driver

echo "=== Packing examples/sample"
rm -rf "$demo/qrvi.zip" "$demo/tmp"
tools/make-installer --build-dir "$build" --url "https://www.example.com/quillon-sample" \
    examples/sample "$demo/sample-setup.exe"
ls -l "$demo/sample-setup.exe"

if [ ! -d "$WINEPREFIX" ]; then
    echo "=== Preparing a Wine prefix for the demo ($WINEPREFIX)"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi

if [ -n "${DISPLAY:-}" ]; then
    echo "=== Starting the installer on $DISPLAY; close it to end the demo"
    (cd "$demo" && wine sample-setup.exe) 2>"$demo/wine.log"
    exit 0
fi

echo "=== No display: running the installer on a virtual one"
shot=$demo/installer.bmp
installed=$demo/installed.bmp
rm -f "$shot" "$installed" "$demo/installer.png" "$demo/installed.png"
rm -rf "$WINEPREFIX/drive_c/Quillon"
# The test driver waits for the window, rests the pointer on the background
# so that no button shows as hot and takes the window's picture. Then it
# steps the agreement to its end and presses "Accept": the sample installs
# into C:\Quillon\Sample of the Wine prefix, with its shortcuts there (Wine's
# menu builder is kept out, so nothing reaches this machine's menus), and the
# picture of "Installation Done" over the window is taken before its OK.
WINEDLLOVERRIDES=winemenubuilder.exe=d xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    cd "$1" && wine "$2" "start=Z:${3//\//\\}" window hover=300,305 "shot=Z:${4//\//\\}" \
        scroll-to-max-less=0 click=Accept "dialog=$6" "shot=Z:${5//\//\\}" ok exit
' _ "$demo" "$build/tests/e2e_driver.exe" "$demo/sample-setup.exe" "$shot" "$installed" \
    'Product installed here: c:\Quillon\Sample\' 2>"$demo/wine.log"
convert "$shot" "$demo/installer.png"
convert "$installed" "$demo/installed.png"
rm -f "$shot" "$installed"
echo "Screenshot of the licence: $demo/installer.png"
echo "Screenshot after Accept: $demo/installed.png"
echo "Installed into $WINEPREFIX/drive_c/Quillon/Sample:"
ls -R "$WINEPREFIX/drive_c/Quillon/Sample"
