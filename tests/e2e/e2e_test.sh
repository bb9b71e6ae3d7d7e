#!/usr/bin/env bash
# End-to-end tests of the installer under Wine: packs an installer for one
# case, runs it with the test driver (driver.exe), which works its windows
# as a user would, and keeps a screenshot of each case as PNG in the shots
# folder. Runs under a virtual display (xvfb-run) when there is no DISPLAY.
#
# Usage: e2e_test.sh BUILD_DIR ARCH CASE
#   BUILD_DIR  a Windows build tree: installer.exe, installer.settings,
#              make-installer.exe, driver
#   ARCH       its width, win32 or win64 (which Wine runs it)
#   CASE       prefix | bare | no-control | sample | sample-steps | signed
# "prefix" makes the Wine prefix the other cases share (BUILD_DIR/e2e/wine).
set -euo pipefail
build=$(cd "$1" && pwd)
arch=$2
case_name=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$build/e2e
shots=$work/shots
export WINEPREFIX=$work/wine
wine() { "$source_dir/scripts/wine.sh" "$arch" "$@"; }
mkdir -p "$work" "$shots"

if [ "$case_name" = prefix ]; then
    rm -rf "$WINEPREFIX"
    wine
    exit 0
fi

# The tree's own packer, under Wine like the installer.
pack() { wine "$build/make-installer.exe" --quiet "$@"; }

# A Linux path as the installer sees it, through Wine's Z: drive.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs the driver's steps; the screenshots it takes become PNG files.
drive() {
    local status=0 log=$work/driver.log
    (cd "$work" && wine "$build/tests/e2e_driver.exe" "$@") >"$log" 2>&1 || status=$?
    grep -v -e '^ALSA' -e 'FS volume label' "$log" || true
    for bmp in "$shots"/*.bmp; do
        [ -e "$bmp" ] || continue
        convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
    done
    return "$status"
}

# A fresh folder for the case's installer; what it leaves is checked there.
case_dir=$work/$case_name
rm -rf "$case_dir"
mkdir -p "$case_dir"
installer=$case_dir/setup.exe
password=$(sed -n 's/^password=//p' "$build/installer.settings")
web_address=$(sed -n 's/^web_address=//p' "$build/installer.settings")

case $case_name in
bare)
    cp "$build/installer.exe" "$installer"
    drive "start=$(windows_path "$installer")" \
        "dialog=This program has no attached archive!" "shot=$(windows_path "$shots/bare-message.bmp")" ok \
        window "shot=$(windows_path "$shots/bare.bmp")" disabled=Accept enabled="NOT Accepted" \
        hover=100,370 "hint=Click to visit $web_address" absent=qrvi.zip absent=tmp "click=NOT Accepted" exit
    ;;
no-control)
    # Neither control.dat nor eula.txt: only the first is reported.
    mkdir -p "$case_dir/pack"
    echo "a payload file" >"$case_dir/pack/readme.txt"
    (cd "$case_dir/pack" && zip -q -P "$password" ../archive.zip readme.txt)
    cat "$build/installer.exe" "$case_dir/archive.zip" >"$installer"
    zip -q -A "$installer"
    drive "start=$(windows_path "$installer")" \
        "dialog=Control.dat file not found!" "shot=$(windows_path "$shots/no-control.bmp")" ok \
        exit absent=qrvi.zip absent=tmp
    ;;
sample)
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    message=$(sed -n '9{s/\r$//;s/^[[:space:]]*//;s/[[:space:]]*$//;p}' "$source_dir/examples/sample/control.dat")
    banner_address=$(sed -n '1{s/\r$//;p}' "$source_dir/examples/sample/media/goto.txt")
    # The agreement, the message line, the extras and the package's banner
    # address are in place; dragging
    # the thumb to the end does not enable "Accept", a line step then does.
    drive "start=$(windows_path "$installer")" window "shot=$(windows_path "$shots/sample.bmp")" \
        "memo-starts=QUILLON SAMPLE TOOLS 1.0 - LICENCE AGREEMENT" "text-at=9,281=$message" \
        disabled=Accept exists=qrvi.zip folder=tmp=wizard.mp3 hover=100,370 "hint=Click to visit $banner_address" \
        thumb-to-end disabled=Accept scroll-steps=1 enabled=Accept \
        "shot=$(windows_path "$shots/sample-accept.bmp")" click=X exit
    ;;
sample-steps)
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    # Line steps up to one short of the end leave "Accept" disabled; the last
    # one enables it.
    drive "start=$(windows_path "$installer")" window \
        scroll-to-max-less=1 disabled=Accept scroll-steps=1 enabled=Accept "click=NOT Accepted" exit
    ;;
signed)
    # Signed afterwards as distributors do (a test certificate made here):
    # the signature goes into a certificate table behind the archive, which
    # both archive faces pass over on their way back to the end record.
    pack --build-dir "$build" "$source_dir/examples/sample" "$case_dir/unsigned.exe"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillon Test Signing" \
        -addext "extendedKeyUsage=codeSigning" -keyout "$case_dir/key.pem" -out "$case_dir/cert.pem" 2>/dev/null
    osslsigncode sign -certs "$case_dir/cert.pem" -key "$case_dir/key.pem" -n "Quillon Sample" \
        -in "$case_dir/unsigned.exe" -out "$installer" >/dev/null
    osslsigncode verify -CAfile "$case_dir/cert.pem" -in "$installer" >"$case_dir/verify.log" 2>&1 ||
        { cat "$case_dir/verify.log"; exit 1; }
    echo "signed: $(( $(stat -c %s "$installer") - $(stat -c %s "$case_dir/unsigned.exe") )) bytes of certificate table"
    unzip -tq -P "$password" "$installer"
    7zz t -bso0 -bsp0 -p"$password" "$installer"
    # stubzip lists the same members and tests them through the batch face.
    diff <(wine "$build/stubzip.exe" list "$installer" | tr -d '\r') \
        <(wine "$build/stubzip.exe" list "$case_dir/unsigned.exe" | tr -d '\r')
    wine "$build/stubzip.exe" test "$installer" -p "$password"
    drive "start=$(windows_path "$installer")" window "shot=$(windows_path "$shots/signed.bmp")" \
        "memo-starts=QUILLON SAMPLE TOOLS 1.0 - LICENCE AGREEMENT" disabled=Accept exists=qrvi.zip \
        folder=tmp=wizard.mp3 scroll-to-max-less=1 disabled=Accept scroll-steps=1 enabled=Accept "click=NOT Accepted" exit
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
