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
#   CASE       prefix | bare | no-control | damaged | sample | sample-steps | signed | install |
#              program | closing | closing-box | uninstall | glued | zip64
# "prefix" makes the Wine prefix the other cases share (BUILD_DIR/e2e/wine).
# The installing cases write into that prefix's drive C and user folders;
# Wine's menu builder is kept out, so shortcuts stay inside the prefix.
set -euo pipefail
build=$(cd "$1" && pwd)
arch=$2
case_name=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$build/e2e
shots=$work/shots
export WINEPREFIX=$work/wine

# The prefix's Wine server keeps the display it started with, and the last
# case's display is gone with its xvfb-run: wait for that server to end.
if [ -z "${DISPLAY:-}" ]; then
    wineserver -w
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
export WINEDLLOVERRIDES=winemenubuilder.exe=d
# Wine gives Windows names to Linux as UTF-8 in a UTF-8 locale.
export LC_ALL=C.UTF-8
wine() { "$source_dir/scripts/wine.sh" "$arch" "$@"; }
# A case starts Windows programs one after another: one Wine server for all
# of them (see scripts/wine.sh). The case that makes the prefix runs bare.
if [ "$case_name" != prefix ] && [ "${STUB_WINE_HELD:-}" != "$WINEPREFIX" ]; then
    exec "$source_dir/scripts/wine.sh" "$arch" --hold "$0" "$@"
fi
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

# The sample as a package folder of this case, without the closing page,
# which has a window of its own; the installing cases check the run around it.
copy_sample() {
    cp -r "$source_dir/examples/sample" "$1"
    rm -f "$1/media/goodbye.htm"
}

# Flips a byte in the middle of a member's stored data, found through the
# central directory, so that the member fails its check when extracted.
damage_member() {
    python3 - "$1" "$2" <<'PY'
import struct, sys
path, name = sys.argv[1], sys.argv[2].encode()
data = bytearray(open(path, "rb").read())
at = data.find(b"PK\x01\x02")
while at >= 0:
    size, = struct.unpack_from("<I", data, at + 20)
    name_length, = struct.unpack_from("<H", data, at + 28)
    local, = struct.unpack_from("<I", data, at + 42)
    if data[at + 46:at + 46 + name_length] == name:
        local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
        data[local + 30 + local_name + local_extra + size // 2] ^= 0xFF
        open(path, "wb").write(data)
        sys.exit(0)
    at = data.find(b"PK\x01\x02", at + 4)
sys.exit("no member " + sys.argv[2])
PY
}

# Blanks the integrity record's magic, so that the installer reads as one
# from an older packer and starts without the check.
unseal() {
    python3 - "$1" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"QRVISUM1")
while at >= 0 and data[at + 20:at + 24] != b"PK\x03\x04":
    at = data.find(b"QRVISUM1", at + 1)
if at < 0:
    sys.exit("no integrity record")
data[at:at + 8] = bytes(8)
open(path, "wb").write(data)
PY
}

# Removes the shortcuts of that name from the prefix's user folders.
remove_links() {
    find "$WINEPREFIX/drive_c/users" -name "$1.lnk" -delete 2>/dev/null || true
}

case $case_name in
bare)
    cp "$build/installer.exe" "$installer"
    drive "start=$(windows_path "$installer")" \
        "dialog=This program has no attached archive!" "shot=$(windows_path "$shots/bare-message.bmp")" ok \
        window "shot=$(windows_path "$shots/bare.bmp")" disabled=Accept enabled="NOT Accepted" \
        hover=100,370 "hint=Click to visit $web_address" absent=qrvi.zip absent=tmp "click=NOT Accepted" exit
    # The built-in banner shows at the banner's place as it was drawn, pixel
    # for pixel: the picture resource was found and decoded.
    convert "$shots/bare.png" -crop 250x45+7+350 +repage "$case_dir/banner-shown.png"
    differing=$(compare -metric AE "$case_dir/banner-shown.png" "$build/src/artwork/banner.png" null: 2>&1) || true
    [ "$differing" = 0 ] || { echo "the built-in banner shows with $differing pixels unlike the artwork"; exit 1; }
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
damaged)
    # A download cut at half its size and one with a flipped byte in a
    # member's data: each says it is damaged before anything is written,
    # next to itself or in the destination folder.
    # A payload larger than the stub, so that half the file ends inside the
    # archive (a cut inside the stub leaves no program Windows would start).
    copy_sample "$case_dir/package"
    head -c 8M /dev/urandom >"$case_dir/package/payload/bulk.bin"
    pack --build-dir "$build" "$case_dir/package" "$case_dir/intact.exe"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    for damage in truncated flipped; do
        mkdir -p "$case_dir/$damage"
        installer=$case_dir/$damage/setup.exe
        if [ $damage = truncated ]; then
            head -c $(( $(stat -c %s "$case_dir/intact.exe") / 2 )) "$case_dir/intact.exe" >"$installer"
        else
            cp "$case_dir/intact.exe" "$installer"
            damage_member "$installer" readme.txt
        fi
        drive "start=$(windows_path "$installer")" \
            "dialog=This installer is damaged. Please download it again." \
            "shot=$(windows_path "$shots/damaged-$damage.bmp")" ok exit absent=qrvi.zip absent=tmp
        [ "$(ls "$case_dir/$damage")" = setup.exe ] || { echo "FAIL $damage: files beside the installer" >&2; exit 1; }
        [ ! -e "$dest" ] || { echo "FAIL $damage: the destination folder was made" >&2; exit 1; }
        echo "ok   $damage: nothing written"
    done
    ;;
sample)
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    message=$(sed -n '9{s/\r$//;s/^[[:space:]]*//;s/[[:space:]]*$//;p}' "$source_dir/examples/sample/control.dat")
    banner_address=$(sed -n '1{s/\r$//;p}' "$source_dir/examples/sample/media/goto.txt")
    # The agreement, the message line, the extras and the package's banner
    # address are in place; dragging the thumb to the end shows the last
    # line, which enables "Accept".
    drive "start=$(windows_path "$installer")" window "shot=$(windows_path "$shots/sample.bmp")" \
        "memo-starts=QUILLON SAMPLE TOOLS 1.0 - LICENCE AGREEMENT" "text-at=9,281=$message" \
        disabled=Accept exists=qrvi.zip folder=tmp=wizard.mp3 hover=100,370 "hint=Click to visit $banner_address" \
        thumb-to-end enabled=Accept \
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
    # It shows its agreement and installs the sample, closing page included.
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    drive "start=$(windows_path "$installer")" window "shot=$(windows_path "$shots/signed.bmp")" \
        "memo-starts=QUILLON SAMPLE TOOLS 1.0 - LICENCE AGREEMENT" disabled=Accept exists=qrvi.zip \
        folder=tmp=wizard.mp3 scroll-to-max-less=1 disabled=Accept scroll-steps=1 enabled=Accept click=Accept \
        page click=Close page-closed 'dialog=Product installed here: c:\Quillon\Sample\' ok exit
    for file in readme.txt quillon.ico data/settings.ini; do
        cmp "$source_dir/examples/sample/payload/$file" "$dest/$file"
    done
    echo "ok   the signed installer installed the payload, byte for byte"
    ;;
install)
    # The sample installs into drive C's folder of control line 2. A read-only
    # copy of one payload file is replaced; a file whose member is damaged in
    # the archive keeps what it held. The shortcuts go where line 6 says
    # (SMDT) with the fields the control lines give.
    copy_sample "$case_dir/package"
    # Names beyond ASCII land as they are, whatever the system's code pages.
    mkdir -p "$case_dir/package/payload/Straße"
    printf 'sharp s\r\n' >"$case_dir/package/payload/Straße/Größe.txt"
    printf 'kanji\r\n' >"$case_dir/package/payload/日本語.txt"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    damage_member "$installer" docs/guide.txt
    # The extractor's own check of the damaged member is what this case
    # tests, so the start-up check is kept out of its way.
    unseal "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    name="Quillon Sample Readme"
    remove_links "$name"
    mkdir -p "$dest/docs"
    echo "the readme before" >"$dest/readme.txt"
    chmod a-w "$dest/readme.txt"
    echo "the guide before" >"$dest/docs/guide.txt"
    d='c:\Quillon\Sample\'
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 enabled=Accept click=Accept \
        "dialog=Product installed here: $d" "shot=$(windows_path "$shots/installed.bmp")" ok exit \
        "link=startmenu\\$name.lnk=${d}readme.txt|$d|$name|${d}quillon.ico|0" \
        "link=desktop\\$name.lnk=${d}readme.txt|$d|$name|${d}quillon.ico|0" \
        "no-link=startup\\$name.lnk" "no-link=programs\\$name.lnk"
    for file in readme.txt quillon.ico data/settings.ini Straße/Größe.txt 日本語.txt; do
        cmp "$case_dir/package/payload/$file" "$dest/$file"
    done
    [ "$(cat "$dest/docs/guide.txt")" = "the guide before" ] || { echo "FAIL docs/guide.txt was changed" >&2; exit 1; }
    for skipped in control.dat qrvi.zip formback.jpg; do
        [ ! -e "$dest/$skipped" ] || { echo "FAIL $skipped was installed" >&2; exit 1; }
    done
    echo "ok   the payload is in place, byte for byte"
    ;;
glued | zip64)
    # A distributor without our packer glues the stub and a ZIP archive with
    # a plain copy (copy /b stub.exe+data.zip): the archive's offsets then
    # count from its own start, not the file's. The archive here is the
    # packed sample's with the stub stripped off (zip -J), which leaves the
    # offsets counting from the archive's start; for "zip64" it is the same
    # members packed again by zip -fz, with Zip64 end records, extra fields
    # and version 4.5. It installs like any other.
    copy_sample "$case_dir/package"
    pack --build-dir "$build" "$case_dir/package" "$case_dir/packed.exe"
    if [ "$case_name" = glued ]; then
        cp "$case_dir/packed.exe" "$case_dir/data.zip"
        zip -q -J "$case_dir/data.zip"
    else
        rm -rf "$case_dir/members" "$case_dir/data.zip" && mkdir -p "$case_dir/members"
        (cd "$case_dir/members" && unzip -q -P "$password" "$case_dir/packed.exe" &&
            zip -q -r -X -fz -P "$password" "$case_dir/data.zip" .)
        # Through a file: grep -q ends at its first match, which would end
        # unzip with a broken pipe and fail the pipeline.
        unzip -Zv "$case_dir/data.zip" >"$case_dir/zipinfo.txt"
        grep -q "minimum software version required to extract:.*4.5" "$case_dir/zipinfo.txt" ||
            { echo "FAIL zip -fz wrote no Zip64 members" >&2; exit 1; }
    fi
    cat "$build/installer.exe" "$case_dir/data.zip" >"$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    remove_links "Quillon Sample Readme"
    d='c:\Quillon\Sample\'
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 enabled=Accept click=Accept \
        "dialog=Product installed here: $d" ok exit
    for file in readme.txt quillon.ico data/settings.ini docs/guide.txt; do
        cmp "$case_dir/package/payload/$file" "$dest/$file"
    done
    echo "ok   the $case_name package installed, byte for byte"
    ;;
uninstall)
    # The sample installs with its uninstaller and its entry in the list of
    # installed programs (read from the prefix's registry). The uninstaller,
    # answered Yes, hands over to its copy, which removes everything the run
    # made and the entry, but keeps a file the user added and so its folder.
    # Installed again and removed with no file of the user's, nothing of the
    # destination folder is left.
    copy_sample "$case_dir/package"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    name="Quillon Sample Readme"
    product="Quillon Sample Tools 1.0"
    d='c:\Quillon\Sample\'
    uninstall_root='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
    entries() { wine reg query "$uninstall_root" /s 2>/dev/null | tr -d '\r' || true; }
    for round in with-user-file without; do
        rm -rf "$WINEPREFIX/drive_c/Quillon"
        remove_links "$name"
        drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
            "dialog=Product installed here: $d" ok exit
        entries >"$work/entries.txt"
        for value in "DisplayName    REG_SZ    $product" "InstallLocation    REG_SZ    $d" \
            "UninstallString    REG_SZ    \"${d}uninstall.exe\" /uninstall" "NoModify    REG_DWORD    0x1"; do
            grep -qF -- "$value" "$work/entries.txt" || {
                echo "FAIL the entry lacks: $value" >&2
                cat "$work/entries.txt" >&2
                exit 1
            }
        done
        echo "ok   $round: the product's entry is in the registry"
        [ $round = without ] || echo "the user's" >"$dest/docs/notes.txt"
        # Started as the list of installed programs starts it.
        drive "start=${d}uninstall.exe|/uninstall" \
            "dialog=Remove $product from $d?" "shot=$(windows_path "$shots/uninstall-$round-ask.bmp")" yes handover \
            "dialog=$product has been removed." "shot=$(windows_path "$shots/uninstall-$round-done.bmp")" ok exit \
            "no-link=startmenu\\$name.lnk" "no-link=desktop\\$name.lnk"
        if [ $round = with-user-file ]; then
            left=$(cd "$dest" && find . -mindepth 1 | sort | tr '\n' ' ')
            [ "$left" = "./docs ./docs/notes.txt " ] || { echo "FAIL left behind: $left" >&2; exit 1; }
        else
            [ ! -e "$dest" ] || { echo "FAIL the destination folder is left: $(find "$dest")" >&2; exit 1; }
        fi
        if entries | grep -qF "$product"; then
            echo "FAIL the product's entry is left" >&2
            exit 1
        fi
        echo "ok   $round: removed what the run made and its entry"
    done
    ;;
program)
    # A package whose line 5 names a program of its own: it starts once the
    # final box is answered, in the destination folder. Tens of megabytes of
    # payload let the progress bar be seen part-way; the shortcuts go to
    # Startup and Programs only.
    pack=$case_dir/package
    copy_sample "$pack"
    mkdir -p "$pack/payload/bin"
    cp "$build/tests/e2e_marker.exe" "$pack/payload/bin/marker.exe"
    head -c 40M /dev/urandom >"$pack/payload/bulk.bin"
    name="Quillon Marker"
    printf '%s\r\n' "$name" 'c:\' 'Quillon\Marker\' quillon.ico 'bin\marker.exe' 'bin\marker.exe' 'su, sp' \
        "$name" none 1 >"$pack/control.dat"
    pack --build-dir "$build" "$pack" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Marker
    rm -rf "$dest"
    remove_links "$name"
    d='c:\Quillon\Marker\'
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        "progress-shot=$(windows_path "$shots/progress.bmp")" \
        "dialog=Product installed here: $d" "shot=$(windows_path "$shots/program-done.bmp")" ok exit \
        "link=startup\\$name.lnk=${d}bin\\marker.exe|${d}bin|$name|${d}quillon.ico|0" \
        "link=programs\\$name.lnk=${d}bin\\marker.exe|${d}bin|$name|${d}quillon.ico|0" \
        "no-link=startmenu\\$name.lnk" "no-link=desktop\\$name.lnk"
    cmp "$pack/payload/bulk.bin" "$dest/bulk.bin"
    # The program runs on after the installer has ended.
    for _ in $(seq 100); do
        [ -s "$dest/started.txt" ] && break
        sleep 0.2
    done
    started=$(cat "$dest/started.txt" 2>/dev/null || true)
    [ "${started,,}" = 'c:\quillon\marker' ] || { echo "FAIL the program ran in \"$started\"" >&2; exit 1; }
    echo "ok   the program ran in $started"
    ;;
closing)
    # The sample's closing page shows after the payload, with its picture, on
    # the copied background; "Close" ends the wait and "Installation Done"
    # follows.
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        page "shot=$(windows_path "$shots/closing.bmp")" click=Close page-closed \
        'dialog=Product installed here: c:\Quillon\Sample\' ok exit
    ;;
closing-box)
    # A page inside a folder of qrvi.zip: the page window shows, empty; its
    # close box ends the wait as "Close" does.
    copy_sample "$case_dir/package"
    mkdir -p "$case_dir/package/media/pages"
    cp "$source_dir/examples/sample/media/goodbye.htm" "$case_dir/package/media/pages/goodbye.htm"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        page "shot=$(windows_path "$shots/closing-empty.bmp")" close-box page-closed \
        'dialog=Product installed here: c:\Quillon\Sample\' ok exit
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
