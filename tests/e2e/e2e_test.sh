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
#              program | closing | closing-box | uninstall | glued | zip64 | full-disk | rollback |
#              planted | silent | silent-refused | silent-full | links | read-only-drive |
#              banner-address | past-4gib | window-keys | window-wheel | window-dpi |
#              window-utf8 | window-progress | window-announced | lzma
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
    # The window at 192 pixels per inch is 1126 by 822.
    screen=1024x768x24
    [ "$case_name" != window-dpi ] || screen=1280x1024x24
    exec xvfb-run -a -s "-screen 0 $screen" "$0" "$@"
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
# Working folders an interrupted case left in the temporary folder.
find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -name 'setup-*' -path '*Temp*' -prune -exec rm -rf {} + 2>/dev/null || true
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

# Runs a program with its command line under the watcher, which lists every
# window the program's process makes; fails when there was one. Sets
# exit_code to the program's.
watched() {
    local out=$work/watch.txt
    wine "$build/tests/e2e_watch.exe" "$@" 2>/dev/null | tr -d '\r' >"$out"
    if grep '^window ' "$out"; then
        echo "FAIL a window was made: $*" >&2
        exit 1
    fi
    exit_code=$(sed -n 's/^exit //p' "$out")
    [ -n "$exit_code" ] || { echo "FAIL the program did not run: $*" >&2; exit 1; }
}

# expect_exit CODE WHAT: the last watched run ended with CODE.
expect_exit() {
    [ "$exit_code" = "$1" ] || { echo "FAIL $2: exit code $exit_code, not $1" >&2; exit 1; }
    echo "ok   $2: exit code $1, no window"
}

uninstall_root='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entries() { wine reg query "$uninstall_root" /s 2>/dev/null | tr -d '\r' || true; }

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
    # A download cut at half its size, one with a flipped byte in a member's
    # data, and a package sealed with a password the stub does not hold
    # (glued by a plain copy, since the packer refuses such a password): each
    # says it is damaged before anything is written, next to itself or in
    # the destination folder.
    # A payload larger than the stub, so that half the file ends inside the
    # archive (a cut inside the stub leaves no program Windows would start).
    copy_sample "$case_dir/package"
    head -c 8M /dev/urandom >"$case_dir/package/payload/bulk.bin"
    pack --build-dir "$build" "$case_dir/package" "$case_dir/intact.exe"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    mkdir -p "$case_dir/foreign-members"
    cp "$source_dir/examples/sample/control.dat" "$source_dir/examples/sample/eula.txt" "$case_dir/foreign-members/"
    (cd "$source_dir/examples/sample/media" && zip -q -X -P "another $password" "$case_dir/foreign-members/qrvi.zip" ./*)
    (cd "$case_dir/foreign-members" && zip -q -X -P "another $password" ../foreign.zip control.dat eula.txt qrvi.zip)
    for damage in truncated flipped foreign; do
        mkdir -p "$case_dir/$damage"
        installer=$case_dir/$damage/setup.exe
        if [ $damage = truncated ]; then
            head -c $(( $(stat -c %s "$case_dir/intact.exe") / 2 )) "$case_dir/intact.exe" >"$installer"
        elif [ $damage = flipped ]; then
            cp "$case_dir/intact.exe" "$installer"
            damage_member "$installer" readme.txt
        else
            cat "$build/installer.exe" "$case_dir/foreign.zip" >"$installer"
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
        disabled=Accept absent=qrvi.zip absent=tmp work=wizard.mp3 hover=100,370 "hint=Click to visit $banner_address" \
        thumb-to-end enabled=Accept \
        "shot=$(windows_path "$shots/sample-accept.bmp")" click=X exit work=none
    [ "$(ls "$case_dir")" = setup.exe ] || { echo "FAIL files beside the installer: $(ls "$case_dir")" >&2; exit 1; }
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
    python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); z.setpassword(sys.argv[2].encode()); sys.exit(z.testzip())' \
        "$installer" "$password"
    7zz t -bso0 -bsp0 -p"$password" "$installer"
    # stubzip lists the same members and tests them through the batch face.
    diff <(wine "$build/stubzip.exe" list "$installer" | tr -d '\r') \
        <(wine "$build/stubzip.exe" list "$case_dir/unsigned.exe" | tr -d '\r')
    wine "$build/stubzip.exe" test "$installer" -p "$password"
    # It shows its agreement and installs the sample, closing page included.
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    drive "start=$(windows_path "$installer")" window "shot=$(windows_path "$shots/signed.bmp")" \
        "memo-starts=QUILLON SAMPLE TOOLS 1.0 - LICENCE AGREEMENT" disabled=Accept absent=qrvi.zip \
        work=wizard.mp3 scroll-to-max-less=1 disabled=Accept scroll-steps=1 enabled=Accept click=Accept \
        page click=Close page-closed 'dialog=Product installed here: c:\Quillon\Sample\' ok exit
    for file in readme.txt quillon.ico data/settings.ini; do
        cmp "$source_dir/examples/sample/payload/$file" "$dest/$file"
    done
    echo "ok   the signed installer installed the payload, byte for byte"
    ;;
install)
    # The sample installs into drive C's folder of control line 2, over a
    # read-only copy of one payload file and another file of the payload.
    # First with one member damaged in the archive: the run stops with a box
    # naming it, and Cancel, confirmed, leaves the folder as it was, the
    # read-only file byte for byte. Then whole: every file is replaced, and
    # the shortcuts go where line 6 says (SMDT) with the fields the control
    # lines give.
    copy_sample "$case_dir/package"
    # Names beyond ASCII land as they are, whatever the system's code pages.
    mkdir -p "$case_dir/package/payload/Straße"
    printf 'sharp s\r\n' >"$case_dir/package/payload/Straße/Größe.txt"
    printf 'kanji\r\n' >"$case_dir/package/payload/日本語.txt"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    cp "$installer" "$case_dir/damaged.exe"
    damage_member "$case_dir/damaged.exe" docs/guide.txt
    # The extractor's own check of the damaged member is what this case
    # tests, so the start-up check is kept out of its way.
    unseal "$case_dir/damaged.exe"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    name="Quillon Sample Readme"
    remove_links "$name"
    mkdir -p "$dest/docs"
    echo "the readme before" >"$dest/readme.txt"
    chmod a-w "$dest/readme.txt"
    touch -d "2017-01-01 09:33:00" "$dest/readme.txt"
    echo "the guide before" >"$dest/docs/guide.txt"
    before=$(cd "$dest" && { find . -type f -printf '%p %s %m %TY-%Tm-%Td %TH:%TM\n'; find . -type d; } | sort &&
        cat readme.txt docs/guide.txt)
    d='c:\Quillon\Sample\'
    drive "start=$(windows_path "$case_dir/damaged.exe")" window scroll-to-max-less=0 click=Accept \
        'dialog-has=docs\guide.txt' "shot=$(windows_path "$shots/failed-file.bmp")" cancel \
        "dialog=Cancel the installation?" yes exit "no-link=startmenu\\$name.lnk"
    after=$(cd "$dest" && { find . -type f -printf '%p %s %m %TY-%Tm-%Td %TH:%TM\n'; find . -type d; } | sort &&
        cat readme.txt docs/guide.txt)
    [ "$after" = "$before" ] || { echo "FAIL the cancelled run changed the folder:" >&2; echo "$after" >&2; exit 1; }
    echo "ok   the damaged member stopped the run, and the cancel left the folder as it was"
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 enabled=Accept click=Accept \
        "dialog=Product installed here: $d" "shot=$(windows_path "$shots/installed.bmp")" ok exit \
        "link=startmenu\\$name.lnk=${d}readme.txt|$d|$name|${d}quillon.ico|0" \
        "link=desktop\\$name.lnk=${d}readme.txt|$d|$name|${d}quillon.ico|0" \
        "no-link=startup\\$name.lnk" "no-link=programs\\$name.lnk"
    for file in readme.txt quillon.ico data/settings.ini docs/guide.txt Straße/Größe.txt 日本語.txt; do
        cmp "$case_dir/package/payload/$file" "$dest/$file"
    done
    if find "$dest" -name '*.~kept*' | grep -q .; then echo "FAIL kept copies are left" >&2; exit 1; fi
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
        7zz x -bso0 -bsp0 -p"$password" -o"$case_dir/members" "$case_dir/packed.exe"
        (cd "$case_dir/members" && zip -q -r -X -fz -P "$password" "$case_dir/data.zip" .)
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
planted)
    # DLLs planted where others can put files: beside setup.exe (a downloads
    # folder holds whatever else was downloaded), in the temporary folder,
    # and beside uninstall.exe in the product's folder. Each is a copy of a
    # DLL that leaves "<its path>.ran" when it is loaded, under the name of
    # every DLL that the installer and the libraries it uses load, as Wine's
    # loader reports them for a whole install and uninstall. None may run,
    # and the installer and the uninstaller work as ever.
    copy_sample "$case_dir/package"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    d='c:\Quillon\Sample\'
    product="Quillon Sample Tools 1.0"
    temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name Temp | head -n 1)
    [ -n "$temp" ] || { echo "FAIL no temporary folder in the prefix" >&2; exit 1; }
    install_and_remove() {
        rm -rf "$WINEPREFIX/drive_c/Quillon"
        remove_links "Quillon Sample Readme"
        drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
            "dialog=Product installed here: $d" ok exit
        [ -z "${1:-}" ] || plant "$dest"
        drive "start=${d}uninstall.exe|/uninstall" "dialog=Remove $product from $d?" yes handover \
            "dialog=$product has been removed." ok exit
    }
    WINEDEBUG=+loaddll install_and_remove >"$case_dir/loaded.log"
    mapfile -t names < <(grep -o 'Loaded L"[^"]*\.\(dll\|drv\)"' "$case_dir/loaded.log" |
        sed 's/.*\\//; s/"$//' | tr 'A-Z' 'a-z' | sort -u)
    [ ${#names[@]} -gt 20 ] || { echo "FAIL only ${#names[@]} DLL names were loaded" >&2; exit 1; }
    for name in shell32.dll ole32.dll comctl32.dll shcore.dll; do
        [[ " ${names[*]} " == *" $name "* ]] || { echo "FAIL $name was not among the loaded: ${names[*]}" >&2; exit 1; }
    done
    echo "planting ${#names[@]} names: ${names[*]}"
    plant() { for name in "${names[@]}"; do cp "$build/tests/e2e_planted.dll" "$1/$name"; done; }
    plant "$case_dir"
    plant "$temp"
    status=0
    install_and_remove beside-uninstaller || status=$?
    ran=$(find "$case_dir" "$temp" "$WINEPREFIX/drive_c/Quillon" -name '*.ran' 2>/dev/null | sort)
    for name in "${names[@]}"; do rm -f "$temp/$name" "$temp/$name.ran"; done
    [ $status = 0 ] || { echo "FAIL the installer or the uninstaller did not work with the DLLs planted" >&2; exit 1; }
    [ -z "$ran" ] || { echo "FAIL planted DLLs ran: $ran" >&2; exit 1; }
    [ ! -e "$dest/uninstall.exe" ] || { echo "FAIL the uninstaller did not remove the product" >&2; exit 1; }
    echo "ok   none of the ${#names[@]} planted DLLs was loaded, in three places"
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
full-disk)
    # A drive R: of 20 MB (a tmpfs linked into the prefix's dosdevices). A
    # payload of 40 MB of random bytes, and one of 30 MB of zeros that packs
    # into a few kilobytes, are both refused before anything is written: the
    # box says what is needed and what is free, and the window stays.
    small=$work/small-drive
    mkdir -p "$small"
    if ! mountpoint -q "$small"; then
        mount -t tmpfs -o size=20m tmpfs "$small" 2>/dev/null || {
            echo "skipped: a tmpfs can't be mounted here (root only)"
            exit 0
        }
    fi
    trap 'umount "$small" 2>/dev/null || true' EXIT
    rm -rf "${small:?}"/*
    ln -sfn "$small" "$WINEPREFIX/dosdevices/r:"
    for payload in random zeros; do
        copy_sample "$case_dir/$payload"
        sed -i '2s/^c:/r:/' "$case_dir/$payload/control.dat"
        if [ $payload = random ]; then source=/dev/urandom size=40M; else source=/dev/zero size=30M; fi
        head -c $size $source >"$case_dir/$payload/payload/data/big.bin"
        pack --build-dir "$build" "$case_dir/$payload" "$case_dir/$payload.exe"
        drive "start=$(windows_path "$case_dir/$payload.exe")" window scroll-to-max-less=0 click=Accept \
            'dialog-has=There is not enough space on r:\ for this installation: it needs' \
            "shot=$(windows_path "$shots/full-disk-$payload.bmp")" ok enabled=Accept "click=NOT Accepted" exit
        left=$(find "$small" -mindepth 1)
        [ -z "$left" ] || { echo "FAIL written to the small drive: $left" >&2; exit 1; }
        echo "ok   $payload: refused before writing, nothing on the drive"
    done
    ;;
rollback)
    # 30 MB of random data, so that the run lasts, installed over a folder
    # that holds a read-only copy of a payload file and a file of the user's.
    # Cancelled half-way and confirmed: the folder is as it was, that file
    # byte for byte with its time and attributes. Killed half-way: the
    # uninstaller in that folder removes what landed and puts the file back.
    copy_sample "$case_dir/package"
    for i in 1 2 3; do head -c 10M /dev/urandom >"$case_dir/package/payload/data/big$i.bin"; done
    pack --build-dir "$build" "$case_dir/package" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    d='c:\Quillon\Sample\'
    remove_links "Quillon Sample Readme"
    # Files with size, mode and time, folders by name (their times follow what was made in them).
    snapshot() {
        (cd "$dest" && { find . -type f -printf '%p %s %m %TY-%Tm-%Td %TH:%TM\n'; find . -type d; } | sort && cat readme.txt)
    }
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    mkdir -p "$dest"
    echo "the readme before" >"$dest/readme.txt"
    chmod a-w "$dest/readme.txt"
    touch -d "2017-01-01 09:33:00" "$dest/readme.txt"
    echo "the user's" >"$dest/notes.txt"
    before=$(snapshot)
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        "progress-shot=$(windows_path "$shots/rollback-running.bmp")" "click=NOT Accepted" \
        "dialog=Cancel the installation?" "shot=$(windows_path "$shots/rollback-ask.bmp")" yes exit
    [ "$(snapshot)" = "$before" ] || { echo "FAIL the cancelled run left:" >&2; snapshot >&2; exit 1; }
    echo "ok   cancelled half-way: the folder is as it was"
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        "progress-shot=$(windows_path "$shots/killed-running.bmp")" kill
    [ -e "$dest/uninstall.exe" ] && [ -e "$dest/uninstall.log" ] || { echo "FAIL no uninstaller after the kill" >&2; exit 1; }
    drive "start=${d}uninstall.exe|/uninstall" "dialog=Remove $d from $d?" yes handover \
        "dialog=$d has been removed." ok exit
    [ "$(snapshot)" = "$before" ] || { echo "FAIL the uninstaller left:" >&2; snapshot >&2; exit 1; }
    echo "ok   killed half-way: the uninstaller left the folder as it was"
    ;;
silent)
    # setup.exe /S installs the sample into its own destination without a
    # window, the licence taken as accepted, and writes nothing beside
    # itself; /LOG= tells what happened. Its entry carries what package
    # managers read, and "uninstall.exe /uninstall /S" removes it again
    # without a window. /D= puts it elsewhere, blanks and all.
    pack --build-dir "$build" --product-version 1.0.3 "$source_dir/examples/sample" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    product="Quillon Sample Tools 1.0"
    d='c:\Quillon\Sample\'
    rm -rf "$WINEPREFIX/drive_c/Quillon" "$WINEPREFIX/drive_c/Apps"
    remove_links "Quillon Sample Readme"
    watched "$(windows_path "$installer")" "/S /LOG=$(windows_path "$case_dir/setup.log")"
    expect_exit 0 "/S"
    for file in readme.txt quillon.ico data/settings.ini docs/guide.txt; do
        cmp "$source_dir/examples/sample/payload/$file" "$dest/$file"
    done
    left=$(cd "$case_dir" && ls | tr '\n' ' ')
    [ "$left" = "setup.exe setup.log " ] || { echo "FAIL beside the installer: $left" >&2; exit 1; }
    tr -d '\r' <"$case_dir/setup.log" | cut -d' ' -f3- >"$case_dir/events.txt"
    cat "$case_dir/events.txt"
    for line in "start \"$(windows_path "$installer")\" /S /LOG=" "destination $d" \
        "message Installation Done: Product installed here: $d" "outcome installed (exit code 0)"; do
        grep -qF -- "$line" "$case_dir/events.txt" || { echo "FAIL the log lacks: $line" >&2; exit 1; }
    done
    echo "ok   the payload is in place, byte for byte, and the log tells it"
    entries >"$work/entries.txt"
    for value in "QuietUninstallString    REG_SZ    \"${d}uninstall.exe\" /uninstall /S" \
        "DisplayVersion    REG_SZ    1.0.3" "InstallDate    REG_SZ    $(date +%Y%m%d)" "NoRepair    REG_DWORD    0x1"; do
        grep -qF -- "$value" "$work/entries.txt" || {
            echo "FAIL the entry lacks: $value" >&2
            cat "$work/entries.txt" >&2
            exit 1
        }
    done
    echo "ok   the entry carries QuietUninstallString, DisplayVersion and InstallDate"

    watched "${d}uninstall.exe" "/uninstall /S"
    expect_exit 0 "uninstall.exe /uninstall /S"
    if entries | grep -qF "$product"; then
        echo "FAIL the product's entry is left" >&2
        exit 1
    fi
    # The uninstaller's own file and the folder go with its copy, which
    # waits for the first start to end.
    for _ in $(seq 50); do
        [ -e "$dest" ] || break
        sleep 0.2
    done
    [ ! -e "$dest" ] || { echo "FAIL left behind: $(find "$dest")" >&2; exit 1; }
    echo "ok   removed, the entry too"

    watched "$(windows_path "$installer")" '/S /D=C:\Apps\My Tools'
    expect_exit 0 "/S /D=C:\Apps\My Tools"
    cmp "$source_dir/examples/sample/payload/readme.txt" "$WINEPREFIX/drive_c/Apps/My Tools/readme.txt"
    [ ! -e "$dest" ] || { echo "FAIL installed into the package's folder too" >&2; exit 1; }
    watched 'C:\Apps\My Tools\uninstall.exe' "/uninstall /S"
    expect_exit 0 "its uninstall.exe /uninstall /S"

    # With its window, /LOG= tells the same events.
    drive "start=$(windows_path "$installer")|/LOG=$(windows_path "$case_dir/window.log")" window \
        scroll-to-max-less=0 click=Accept page click=Close page-closed "dialog=Product installed here: $d" ok exit
    for line in "destination $d" "message Installation Done: Product installed here: $d" \
        "outcome installed (exit code 0)"; do
        grep -qF -- "$line" "$case_dir/window.log" || { echo "FAIL the window's log lacks: $line" >&2; exit 1; }
    done
    echo "ok   the window's run is logged too"
    watched "${d}uninstall.exe" "/uninstall /S"
    expect_exit 0 "uninstall.exe /uninstall /S after the window's run"
    ;;
silent-refused)
    # Refused before anything is written, each with exit code 1 and no
    # window: a damaged installer (told in the log), a switch it does not
    # know, and the usage asked for.
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    damage_member "$installer" readme.txt
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    watched "$(windows_path "$installer")" "/S /LOG=$(windows_path "$case_dir/setup.log")"
    expect_exit 1 "/S, damaged"
    grep -qF "failure This installer is damaged. Please download it again." "$case_dir/setup.log" ||
        { cat "$case_dir/setup.log"; echo "FAIL the log lacks the damage" >&2; exit 1; }
    grep -qF "outcome not installed (exit code 1)" "$case_dir/setup.log" ||
        { echo "FAIL the log lacks the outcome" >&2; exit 1; }
    for arguments in "/S /silent" "/S /?" "/S /d=C:\Apps"; do
        watched "$(windows_path "$installer")" "$arguments"
        expect_exit 1 "$arguments"
    done
    [ ! -e "$WINEPREFIX/drive_c/Quillon" ] || { echo "FAIL the destination folder was made" >&2; exit 1; }
    left=$(cd "$case_dir" && ls | tr '\n' ' ')
    [ "$left" = "setup.exe setup.log " ] || { echo "FAIL beside the installer: $left" >&2; exit 1; }
    ;;
silent-full)
    # A destination drive too small for the payload: a 1 MiB tmpfs linked as
    # drive T: of the prefix. /S refuses with exit code 1 before it writes.
    copy_sample "$case_dir/package"
    head -c 4M /dev/urandom >"$case_dir/package/payload/bulk.bin"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    mount_point=$case_dir/small
    mkdir -p "$mount_point"
    mount -t tmpfs -o size=1m tmpfs "$mount_point"
    trap 'umount "$mount_point"; rm -f "$WINEPREFIX/dosdevices/t:"' EXIT
    ln -sfn "$mount_point" "$WINEPREFIX/dosdevices/t:"
    watched "$(windows_path "$installer")" "/S /LOG=$(windows_path "$case_dir/setup.log") /D=T:\Sample"
    cat "$case_dir/setup.log"
    expect_exit 1 "/S into a drive too small"
    [ -z "$(ls -A "$mount_point")" ] || { echo "FAIL written: $(find "$mount_point")" >&2; exit 1; }
    ;;
links)
    # Links in the destination to other places, as another local user can
    # make them in a new folder below C:\. Wine 8 makes no junction
    # (FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED, and so does
    # cmd's mklink /j); Unix symbolic links inside the prefix stand in. Wine
    # shows one to a folder as Windows shows a junction, a folder whose
    # attributes hold FILE_ATTRIBUTE_REPARSE_POINT, and one to a file as a
    # plain file, which it writes and removes through.
    copy_sample "$case_dir/package"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    d='c:\Quillon\Sample\'
    product="Quillon Sample Tools 1.0"
    outside=$WINEPREFIX/drive_c/Outside
    # What the links point to: a folder of the user's holding a file of the
    # payload's name, an empty one, and a file of the user's.
    rm -rf "$outside"
    mkdir -p "$outside/guides" "$outside/empty"
    echo "the user's guide" >"$outside/guides/guide.txt"
    echo "the user's notes" >"$outside/notes.txt"
    touch -d "2017-01-01 09:33:00" "$outside/guides/guide.txt" "$outside/notes.txt"
    outside_state() {
        (cd "$outside" && find . -printf '%p %y %s %TY-%Tm-%Td %TH:%TM\n' | sort && cat guides/guide.txt notes.txt)
    }
    before=$(outside_state)

    # Before the installation, a link where the payload goes: the run stops
    # at the file, naming it, and writes nothing through the link; the
    # folder is left as it was, the link itself included.
    for link in 'docs ../../Outside/guides docs\guide.txt' 'readme.txt ../../Outside/notes.txt readme.txt'; do
        read -r name target file <<<"$link"
        rm -rf "$WINEPREFIX/drive_c/Quillon"
        remove_links "Quillon Sample Readme"
        mkdir -p "$dest"
        ln -s "$target" "$dest/$name"
        drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
            "dialog-has=$d$file is not written" "shot=$(windows_path "$shots/links-install-$name.bmp")" ok \
            enabled=Accept "click=NOT Accepted" exit
        [ "$(outside_state)" = "$before" ] || { echo "FAIL written through $name:" >&2; outside_state >&2; exit 1; }
        left=$(cd "$dest" && find . -mindepth 1 | sort | tr '\n' ' ')
        [ "$left" = "./$name " ] && [ -L "$dest/$name" ] || { echo "FAIL the run left: $left" >&2; exit 1; }
        echo "ok   $name: the installer refused to write through the link and named $file"
    done

    # Before the uninstallation: the installed docs and data folders and
    # readme.txt replaced by links to the user's. The uninstaller follows no
    # link: what they point to stays as it was, the empty folder too.
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        "dialog=Product installed here: $d" ok exit
    rm -rf "$dest/docs" "$dest/data" "$dest/readme.txt"
    ln -s ../../Outside/guides "$dest/docs"
    ln -s ../../Outside/empty "$dest/data"
    ln -s ../../Outside/notes.txt "$dest/readme.txt"
    drive "start=${d}uninstall.exe|/uninstall" "dialog=Remove $product from $d?" yes handover \
        "dialog-has=$product has been removed." "shot=$(windows_path "$shots/links-uninstall.bmp")" ok exit
    [ "$(outside_state)" = "$before" ] || { echo "FAIL removed through a link:" >&2; outside_state >&2; exit 1; }
    echo "ok   the uninstaller removed nothing a link points to"
    for link in docs data readme.txt; do
        [ ! -e "$dest/$link" ] || [ -L "$dest/$link" ] || { echo "FAIL $link is no longer the link" >&2; exit 1; }
    done
    rm -rf "$WINEPREFIX/drive_c/Quillon" "$outside"
    ;;
read-only-drive)
    # The installer on read-only media (a CD, a read-only share): a tmpfs
    # holding setup.exe alone, mounted read-only and linked as drive S: of
    # the prefix. It starts with its working folder in the temporary folder,
    # installs the sample, and leaves the drive as it was.
    drive_folder=$work/read-only-drive.mount
    mkdir -p "$drive_folder"
    if mountpoint -q "$drive_folder"; then umount "$drive_folder"; fi
    mount -t tmpfs -o size=16m tmpfs "$drive_folder" 2>/dev/null || {
        echo "skipped: a tmpfs can't be mounted here (root only)"
        exit 0
    }
    trap 'umount "$drive_folder"; rm -f "$WINEPREFIX/dosdevices/s:"' EXIT
    copy_sample "$case_dir/package"
    pack --build-dir "$build" "$case_dir/package" "$drive_folder/setup.exe"
    mount -o remount,ro "$drive_folder"
    if touch "$drive_folder/written" 2>/dev/null; then echo "FAIL the drive takes writes" >&2; exit 1; fi
    ln -sfn "$drive_folder" "$WINEPREFIX/dosdevices/s:"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    d='c:\Quillon\Sample\'
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    remove_links "Quillon Sample Readme"
    drive 'start=S:\setup.exe' window work=wizard.mp3 scroll-to-max-less=0 click=Accept \
        "dialog=Product installed here: $d" ok exit work=none
    for file in readme.txt quillon.ico data/settings.ini docs/guide.txt; do
        cmp "$case_dir/package/payload/$file" "$dest/$file"
    done
    [ "$(ls -A "$drive_folder")" = setup.exe ] || { echo "FAIL the drive holds: $(ls -A "$drive_folder")" >&2; exit 1; }
    echo "ok   started from a read-only drive, installed the sample"
    ;;
banner-address)
    # goto.txt holding what the packer refuses, glued by hand: a local
    # program's path, its file:/// address and a path relative to the
    # installer's folder. Each counts as missing: the hint names the
    # distributor's address, and a click on the banner opens that one alone,
    # through the handler of http addresses (here a marker program standing
    # in for the browser). The program goto.txt names, a marker too, never
    # runs; each marker adds a line to started.txt in the installer's folder.
    cp "$build/tests/e2e_marker.exe" "$case_dir/tool.exe"
    mkdir -p "$case_dir/browser"
    cp "$build/tests/e2e_marker.exe" "$case_dir/browser/browser.exe"
    handler='HKCR\http\shell\open\command'
    handler_was=$(wine reg query "$handler" /ve | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    [ -n "$handler_was" ] || { echo "FAIL no handler of http addresses" >&2; exit 1; }
    trap 'wine reg add "$handler" /ve /d "$handler_was" /f >/dev/null' EXIT
    wine reg add "$handler" /ve /d "\"$(windows_path "$case_dir/browser/browser.exe")\" \"%1\"" /f >/dev/null
    tool=$(windows_path "$case_dir/tool.exe")
    clicks=0
    for address in "$tool" "file:///${tool//\\//}" tool.exe; do
        clicks=$((clicks + 1))
        package=$case_dir/package-$clicks
        mkdir -p "$package/media"
        cp "$source_dir/examples/sample/control.dat" "$source_dir/examples/sample/eula.txt" "$package/"
        cp "$source_dir/examples/sample/media/"{banner.bmp,action.txt} "$package/media/"
        printf '%s\r\n' "$address" >"$package/media/goto.txt"
        (cd "$package/media" && zip -q -X -P "$password" ../qrvi.zip ./*)
        (cd "$package" && zip -q -X -P "$password" archive.zip control.dat eula.txt qrvi.zip)
        cat "$build/installer.exe" "$package/archive.zip" >"$case_dir/setup-$clicks.exe"
        zip -q -A "$case_dir/setup-$clicks.exe"
        drive "start=$(windows_path "$case_dir/setup-$clicks.exe")" window hover=100,370 \
            "hint=Click to visit $web_address" click-at=7,350 "click=NOT Accepted" exit
        for _ in $(seq 50); do
            [ "$(wc -l <"$case_dir/started.txt" 2>/dev/null || echo 0)" -ge $clicks ] && break
            sleep 0.2
        done
        sleep 1
        opened=$(tr -d '\r' <"$case_dir/started.txt" 2>/dev/null || true)
        if [ "$(grep -c "|\"$web_address\"\$" <<<"$opened")" != $clicks ] ||
            [ "$(wc -l <<<"$opened")" != $clicks ]; then
            echo "FAIL goto.txt \"$address\": after $clicks clicks the markers recorded:" >&2
            echo "$opened" >&2
            exit 1
        fi
        echo "ok   goto.txt \"$address\": the click opened $web_address alone"
    done
    ;;
past-4gib)
    # An installer past 4 GiB, stored (level 0): one member of 4 GiB and
    # 1 MiB, a sparse file with marks on both sides of the 2 and 4 GiB
    # edges, so that the package costs no disk, and members behind it whose
    # local headers lie past 4 GiB. "/S" installs it byte for byte. It needs
    # the room for the installer and the installed copy, about 8.1 GiB, and
    # is skipped with a message when the disk lacks it; what it wrote goes
    # again when it ends.
    size=$((4 * 1024 * 1024 * 1024 + 1024 * 1024))
    need_kib=$((2 * size / 1024 + 512 * 1024))
    free_kib=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
    if [ "$free_kib" -lt "$need_kib" ]; then
        echo "skipped: needs $((need_kib / 1024)) MiB free on the disk of $work, has $((free_kib / 1024)) MiB"
        exit 0
    fi
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    trap 'rm -rf "$case_dir" "$WINEPREFIX/drive_c/Quillon"' EXIT
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    remove_links "Quillon Sample Readme"
    copy_sample "$case_dir/package"
    huge=$case_dir/package/payload/data/huge.bin
    truncate -s $size "$huge"
    for at in 0 2147483647 2147483648 4294967295 4294967296 $((size - 1)); do
        printf '%08x' $at | dd of="$huge" bs=1 seek=$at conv=notrunc status=none
    done
    truncate -s $size "$huge"
    start=$SECONDS
    pack --build-dir "$build" --level 0 "$case_dir/package" "$installer"
    echo "packed in $((SECONDS - start)) s: $(stat -c %s "$installer") bytes"
    python3 - "$installer" <<'PY'
import sys, zipfile
members = zipfile.ZipFile(sys.argv[1]).infolist()
past = [m.filename for m in members if m.header_offset >= 1 << 32]
huge = [m for m in members if m.filename.endswith("huge.bin")]
if not past or not huge or huge[0].compress_type != 0 or huge[0].file_size < 1 << 32:
    sys.exit("FAIL no stored member past 4 GiB, or none behind it: %s" % [(m.filename, m.header_offset) for m in members])
print("behind 4 GiB: " + " ".join(past))
PY
    start=$SECONDS
    watched "$(windows_path "$installer")" "/S /LOG=$(windows_path "$case_dir/setup.log")"
    echo "installed in $((SECONDS - start)) s"
    expect_exit 0 "/S past 4 GiB"
    cmp "$huge" "$dest/data/huge.bin"
    for file in readme.txt quillon.ico data/settings.ini docs/guide.txt; do
        cmp "$case_dir/package/payload/$file" "$dest/$file"
    done
    echo "ok   the installer of $(stat -c %s "$installer") bytes installed the payload, byte for byte"
    watched "c:\\Quillon\\Sample\\uninstall.exe" "/uninstall /S"
    expect_exit 0 "uninstall.exe /uninstall /S"
    ;;
window-keys)
    # Keyboard only, real keys to the window in front: the agreement has the
    # focus at the start; the arrows move the view and the bar together, and
    # PageDown takes both to the end, which enables "Accept". Tab goes on to
    # the scroll bar, the drive box and "Accept" (Shift+Tab back), Enter
    # presses it, and Enter closes "Installation Done".
    copy_sample "$case_dir/package"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    d='c:\Quillon\Sample\'
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    remove_links "Quillon Sample Readme"
    drive "start=$(windows_path "$installer")" window focus=Edit keys=down*3 scroll-at=3 disabled=Accept \
        keys-to-end=pagedown enabled=Accept keys=tab focus=ScrollBar keys=tab focus=ComboBox keys=tab focus=Accept \
        keys=shift+tab focus=ComboBox keys=tab focus=Accept "shot=$(windows_path "$shots/window-keys.bmp")" \
        keys=enter "dialog=Product installed here: $d" "shot=$(windows_path "$shots/window-keys-done.bmp")" \
        keys=enter exit
    for file in readme.txt quillon.ico data/settings.ini docs/guide.txt; do
        cmp "$source_dir/examples/sample/payload/$file" "$dest/$file"
    done
    echo "ok   installed by keys alone"
    ;;
window-wheel)
    # The mouse wheel alone, over the agreement, takes the view and the bar
    # to the end together, and that enables "Accept".
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    drive "start=$(windows_path "$installer")" window disabled=Accept wheel-to-end enabled=Accept \
        "shot=$(windows_path "$shots/window-wheel.bmp")" "click=NOT Accepted" exit
    ;;
window-dpi)
    # The window at 96, 144 and 192 pixels per inch (the prefix's LogPixels):
    # the client area grows by the same factor as the design; it installs,
    # and the closing page shows enlarged by the same factor. A picture of
    # each is kept to look at.
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    # Wine takes the resolution from the machine's fonts key, Windows from
    # the user's desktop key.
    set_dpi() {
        for key in 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
            'HKCU\Control Panel\Desktop'; do
            wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
        done
    }
    trap 'set_dpi 96' EXIT
    for dpi in 96 144 192; do
        set_dpi $dpi
        rm -rf "$WINEPREFIX/drive_c/Quillon"
        drive "start=$(windows_path "$installer")" window "client-size=$(((563 * dpi + 48) / 96))x$(((411 * dpi + 48) / 96))" \
            "shot=$(windows_path "$shots/window-dpi-$dpi.bmp")" thumb-to-end enabled=Accept click=Accept page \
            "shot=$(windows_path "$shots/window-dpi-$dpi-page.bmp")" click=Close page-closed \
            "dialog-has=Product installed here" ok exit
    done
    ;;
window-utf8)
    # An agreement and a message line in UTF-8 without a byte-order mark,
    # with accented and Japanese text: the view holds the text as written.
    copy_sample "$case_dir/package"
    printf '%s\r\n' "CONTRAT DE LICENCE — Café Crème Outils 1.0" "" \
        "Veuillez lire ce contrat attentivement : élève, garçon, naïve, Größe, Øresund." "" \
        "使用許諾契約書" "本ソフトウェアをインストールする前に、この契約書をよくお読みください。" \
        "「同意する」を押すと、この契約に同意したものとみなされます。" >"$case_dir/package/eula.txt"
    sed -i '9s/.*/Bienvenue — lisez le contrat. ようこそ。\r/' "$case_dir/package/control.dat"
    pack --build-dir "$build" "$case_dir/package" "$installer"
    drive "start=$(windows_path "$installer")" window "memo-is=$(windows_path "$case_dir/package/eula.txt")" \
        enabled=Accept "shot=$(windows_path "$shots/window-utf8.bmp")" "click=NOT Accepted" exit
    ;;
window-progress)
    # Part-way through a 30 MB run, the line under the agreement tells the
    # percentage, where the bar stands, and the file being written, whose
    # Japanese name shows as it is.
    copy_sample "$case_dir/package"
    for i in 1 2 3; do head -c 10M /dev/urandom >"$case_dir/package/payload/data/データ$i.bin"; done
    pack --build-dir "$build" "$case_dir/package" "$installer"
    d='c:\Quillon\Sample\'
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    remove_links "Quillon Sample Readme"
    drive "start=$(windows_path "$installer")" window scroll-to-max-less=0 click=Accept \
        "progress-shot=$(windows_path "$shots/window-progress.bmp")" progress-text \
        "dialog=Product installed here: $d" ok exit
    ;;
window-announced)
    # What a screen reader hears, through the system's accessibility layer:
    # every control a user acts on by its caption, role and state, the
    # labels and the banner too.
    # (The text, the scroll bar and the drive box are the system's own
    # controls, which the system describes itself.)
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    banner_address=$(sed -n '1{s/\r$//;p}' "$source_dir/examples/sample/media/goto.txt")
    message=$(sed -n '9{s/\r$//;s/^[[:space:]]*//;s/[[:space:]]*$//;p}' "$source_dir/examples/sample/control.dat")
    drive "start=$(windows_path "$installer")" window \
        "announces=Accept, push button, unavailable" "announces=NOT Accepted, push button" \
        "announces=Replay Message, push button" "announces=X, push button" \
        "announces=Click to visit $banner_address, link" "announces=$message, static text" \
        "announces=Do Want To Change The Drive where this is installed?, static text" \
        "announces=You Must Scroll Down to end (use arrow) and read everything before you can accept license, static text" \
        thumb-to-end "announces=Accept, push button" "click=NOT Accepted" exit
    ;;
lzma)
    # The sample as the tree's own packer writes it by default: every member
    # that shrank is LZMA, 7-Zip and Python's zipfile read them all with the
    # password, and the installer puts every payload file in place, byte for
    # byte (unattended, closing page and all).
    pack --build-dir "$build" "$source_dir/examples/sample" "$installer"
    python3 - "$installer" "$password" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
z.setpassword(sys.argv[2].encode())
methods = {m.filename: m.compress_type for m in z.infolist() if m.compress_type != zipfile.ZIP_STORED}
if not methods or set(methods.values()) != {zipfile.ZIP_LZMA}:
    sys.exit("FAIL members not LZMA: %s" % methods)
bad = z.testzip()
if bad:
    sys.exit("FAIL python's zipfile fails " + bad)
print("ok   %d LZMA members of %d, python's zipfile reads them" % (len(methods), len(z.infolist())))
PY
    7zz t -bso0 -bsp0 -p"$password" "$installer"
    echo "ok   7zz tests every member"
    d='c:\Quillon\Sample\'
    dest=$WINEPREFIX/drive_c/Quillon/Sample
    rm -rf "$WINEPREFIX/drive_c/Quillon"
    watched "$(windows_path "$installer")" "/S"
    expect_exit 0 "/S, the LZMA installer"
    payload=$source_dir/examples/sample/payload
    (cd "$payload" && find . -type f) | while read -r file; do
        cmp "$payload/$file" "$dest/$file" || exit 1
    done
    echo "ok   every payload file in place, byte for byte"
    watched "${d}uninstall.exe" "/uninstall /S"
    expect_exit 0 "uninstall.exe /uninstall /S"
    ;;
*)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
