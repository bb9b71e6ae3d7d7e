#!/usr/bin/env bash
# make-installer against Info-ZIP's unzip, 7-Zip and our own stubzip: what it
# packs opens with the build's password with offsets counted from the start
# of the file, every member comes back byte for byte with its name, time and
# read-only attribute, folders (empty ones too) have entries, a fixed time
# gives a byte-identical installer, and each faulty input is refused with a
# message that names it and leaves no installer behind.
# Usage: make_installer_test.sh SCRATCH_DIR MAKE_INSTALLER STUBZIP [STUB]
# Without STUB a stand-in with a web-address slot is made. $EMULATOR, when
# set, runs the two programs (Wine for the Windows builds).
set -uo pipefail
# unzip shows UTF-8 names as they are only in a UTF-8 locale.
export LC_ALL=C.UTF-8
scratch=$1
tool=$2
stubzip_program=$3
stub=${4:-}
read -r -a emulator <<<"${EMULATOR:-}"
rm -rf "$scratch"
mkdir -p "$scratch/build"
cd "$scratch"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
pack() { "${emulator[@]}" "$tool" "$@"; }
stubzip() { "${emulator[@]}" "$stubzip_program" "$@"; }

# verifier SALT PASSWORD: the password's verifier as a stub carries it.
verifier() { printf 'PASSWORD_SHA256:%s:%s' "$1" "$(printf '%s%s' "$1" "$2" | sha256sum | cut -c1-64)"; }
if [ -z "$stub" ]; then
    stub=$scratch/stand-in.exe
    password='S3cret pw'
    slot='THE_URL:http://www.built.example/'
    { printf 'MZ'; head -c 200 /dev/zero; printf '%s' "$slot"; head -c $((100 - ${#slot})) /dev/zero
      printf 'THE_VER:'; head -c 32 /dev/zero; printf 'rest of the stub'; verifier 0123456789abcdef "$password"; head -c 8 /dev/zero; } >"$stub"
else
    password=$(sed -n 's/^password=//p' "$(dirname "$stub")/installer.settings")
fi
cp "$stub" build/installer.exe
printf 'password=%s\n' "$password" >build/installer.settings

# A package with every part: a deflated text, an incompressible file that is
# stored, an empty file, a read-only one, an empty folder, names beyond ASCII,
# and times to keep.
make_package() {
    rm -rf pkg
    mkdir -p pkg/media/pictures pkg/payload/docs pkg/payload/empty pkg/payload/bin
    printf 'Sample\r\nc:\\\r\nQuillon\\\r\nbin\\tool.ico\r\nbin\\tool.exe\r\nbin\\tool.exe\r\nSMDT\r\nTool\r\nWelcome\r\n1\r\n' \
        >pkg/control.dat
    printf 'agreement\r\n' >pkg/eula.txt
    printf '\xff\xd8\xff\xe0 not really a picture' >pkg/formback.jpg
    printf 'https://media.example/\r\n' >pkg/media/goto.txt
    printf 'picture' >pkg/media/pictures/thanks.jpg
    seq 1 20000 >pkg/payload/docs/guide.txt
    printf 'top\r\n' >pkg/payload/readme.txt
    mkdir -p pkg/payload/Straße
    printf 'sharp s\r\n' >pkg/payload/Straße/Größe.txt
    printf 'kanji\r\n' >pkg/payload/日本語.txt
    : >pkg/payload/docs/empty.txt
    head -c 300000 /dev/urandom >pkg/payload/bin/tool.exe
    printf 'icon' >pkg/payload/bin/tool.ico
    printf 'keep me' >pkg/payload/docs/locked.txt
    chmod a-w pkg/payload/docs/locked.txt
    touch -d '2021-03-04 05:06:08' pkg/payload/readme.txt pkg/payload/docs/guide.txt
    touch -d '1999-12-31 23:59:58' pkg/payload/bin/tool.exe
    touch -d '1975-06-01 12:00:00' pkg/payload/docs/empty.txt
}
slot_version() {
    local at
    at=$(grep -abo 'THE_VER:' "$1" | head -1 | cut -d: -f1)
    dd if="$1" bs=1 skip=$((at + 8)) count=32 status=none | tr -d '\0'
}
slot_address() {
    local at
    at=$(grep -abo 'THE_URL:' "$1" | head -1 | cut -d: -f1)
    dd if="$1" bs=1 skip=$((at + 8)) count=92 status=none | tr -d '\0'
}
# The tree an installer should unpack to: the package's files at the top
# level, the payload beside them, qrvi.zip aside.
expected_tree() {
    rm -rf expected && mkdir expected
    cp -a pkg/payload/. expected/
    cp pkg/control.dat pkg/eula.txt pkg/formback.jpg expected/
}
same_tree() { diff -r "$1" "$2" >/dev/null && [ "$(cd "$1" && find . | sort)" = "$(cd "$2" && find . | sort)" ]; }

# ---- Round trips ----------------------------------------------------------------------
make_package
expected_tree
if pack --build-dir build pkg out.exe >log 2>&1; then
    listing=$(unzip -Z1 out.exe 2>/dev/null | tr '\n' ' ')
    wanted="control.dat eula.txt formback.jpg qrvi.zip Straße/ Straße/Größe.txt bin/ bin/tool.exe bin/tool.ico "
    wanted+="docs/ docs/empty.txt docs/guide.txt docs/locked.txt empty/ readme.txt 日本語.txt "
    [ "$listing" = "$wanted" ] && pass "members in order, every folder with an entry" || fail "members: $listing"
    grep -q "files and .* folders" log && pass "a summary: $(grep folders log)" || fail "no summary: $(cat log)"
    # LZMA by default where the packer has liblzma (a packer without it says
    # so and writes Deflate). Info-ZIP's unzip does not read LZMA: it checks
    # the same package packed with Deflate.
    default_method=14
    if ! pack --build-dir build --method lzma --quiet pkg probe.exe >log 2>&1; then
        grep -q "built without LZMA" log && pass "a packer without liblzma says so: $(cat log)" ||
            fail "--method lzma: $(cat log)"
        default_method=8
    fi
    pack --build-dir build --method deflate --quiet pkg deflate.exe >log 2>&1 || fail "--method deflate: $(cat log)"
    test_log=$(unzip -t -P "$password" deflate.exe 2>&1)
    if [ $? -eq 0 ] && ! grep -q "extra bytes" <<<"$test_log"; then
        pass "unzip tests every member with the build's password, offsets from the file's start"
    else
        fail "unzip -t: $test_log"
    fi
    unzip -t -P wrong deflate.exe >/dev/null 2>&1 && fail "members open with a wrong password" ||
        pass "members are encrypted"
    7zz t -p"$password" out.exe >log 2>&1 && grep -q "Everything is Ok" log &&
        pass "7zz tests every LZMA member" || fail "7zz t: $(tail -5 log)"
    python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); z.setpassword(sys.argv[2].encode()); sys.exit(z.testzip() is not None)' \
        out.exe "$password" && pass "python's zipfile reads every LZMA member" || fail "python's zipfile on out.exe"

    # Each reader unpacks the same tree, byte for byte.
    rm -rf by-unzip by-7zz by-stubzip
    unzip -q -P "$password" deflate.exe -d by-unzip && rm by-unzip/qrvi.zip
    7zz x -y -bso0 -bsp0 -p"$password" -oby-7zz out.exe >/dev/null && rm by-7zz/qrvi.zip
    stubzip extract out.exe by-stubzip -p "$password" >/dev/null && rm by-stubzip/qrvi.zip
    for reader in unzip 7zz stubzip; do
        same_tree expected "by-$reader" && pass "$reader unpacks every member byte for byte" ||
            fail "$reader: $(diff -r expected "by-$reader" 2>&1 | head -3)"
    done
    for reader in unzip 7zz; do
        [ "$(stat -c %Y "by-$reader/readme.txt")" = "$(stat -c %Y pkg/payload/readme.txt)" ] &&
            [ "$(stat -c %Y "by-$reader/bin/tool.exe")" = "$(stat -c %Y pkg/payload/bin/tool.exe)" ] &&
            pass "$reader restores the files' times" ||
            fail "$reader times: $(stat -c '%n %y' "by-$reader/readme.txt" "by-$reader/bin/tool.exe")"
        # By the mode bits: root may write to any file.
        [[ "$(stat -c %A "by-$reader/docs/locked.txt")" != *w* && "$(stat -c %A "by-$reader/readme.txt")" == *w* ]] &&
            pass "$reader keeps the read-only attribute" || fail "$reader: read-only attribute lost"
    done

    [ "$(unzip -Z -T deflate.exe docs/empty.txt 2>/dev/null | awk '{print $(NF-1)}')" = 19800101.000000 ] &&
        pass "a time before 1980 is stored as the format's first moment" ||
        fail "before 1980: $(unzip -Z -T out.exe docs/empty.txt 2>&1)"

    # stubzip's catalogue: the methods, and every file encrypted.
    methods=$(stubzip list out.exe | tr -d '\r' | awk -F'\t' '{print $1 "=" $4 $6}' | tr '\n' ' ')
    [[ "$methods" == *"bin/tool.exe=0E"* && "$methods" == *"docs/guide.txt=${default_method}E"* &&
        "$methods" == *"bin/=0-"* && "$methods" == *"docs/empty.txt=0E"* ]] &&
        pass "incompressible files stored, others compressed (method $default_method), folders plain" ||
        fail "methods: $methods"
    methods=$(stubzip list deflate.exe | tr -d '\r' | awk -F'\t' '{print $1 "=" $4 $6}' | tr '\n' ' ')
    [[ "$methods" == *"bin/tool.exe=0E"* && "$methods" == *"docs/guide.txt=8E"* ]] &&
        pass "--method deflate deflates" || fail "deflate methods: $methods"
    stubzip test out.exe -p "$password" >/dev/null && pass "stubzip tests every member" ||
        fail "stubzip test: $(stubzip test out.exe -p "$password" 2>&1)"

    # The media archive, encrypted alike.
    unzip -p -P "$password" deflate.exe qrvi.zip >inner.zip
    rm -rf inner && unzip -q -P "$password" inner.zip -d inner && ! unzip -t -P wrong inner.zip >/dev/null 2>&1 &&
        same_tree pkg/media inner && pass "qrvi.zip holds the media, encrypted alike" ||
        fail "qrvi.zip: $(unzip -Z1 inner.zip 2>&1 | tr '\n' ' ')"
    cmp -s -n "$(stat -c %s "$stub")" "$stub" out.exe && pass "the stub is copied unchanged without --url" ||
        fail "the stub changed without --url"
else
    fail "a full package: $(cat log)"
fi

pack --build-dir build --level 0 --quiet pkg stored.exe >log 2>&1 &&
    [ "$(stubzip list stored.exe | tr -d '\r' | awk -F'\t' '$4 != 0' | wc -l)" = 0 ] &&
    unzip -t -P "$password" stored.exe >/dev/null 2>&1 && [ ! -s log ] &&
    pass "--level 0 stores every member, --quiet says nothing" || fail "--level 0: $(cat log)"

# ---- More than 65,535 members -----------------------------------------------------------
# The end record's 16-bit counts hold all ones and the real counts stand in
# the Zip64 end record, found through its locator. Python's zipfile, unzip and
# 7-Zip count every member; stubzip's two faces (list: the installer's
# catalogue, test: its extraction) read them all; the packer's own read-back
# has checked them too. Natively only: under Wine packing 70,000 files takes
# half a minute, the writer is the same code, and stubzip's test reads
# python's archive of 70,001 entries there.
if [ ${#emulator[@]} -eq 0 ]; then
    rm -rf many && mkdir -p many/payload && printf 'Many\r\nc:\\\r\nMany\\\r\n' >many/control.dat
    printf 'agreement\r\n' >many/eula.txt
    python3 -c 'import os
for d in range(70):
    os.mkdir("many/payload/%02d" % d)
    for i in range(1000): open("many/payload/%02d/%03d.txt" % (d, i), "w").write(str(d * 1000 + i))'
    if pack --build-dir build --quiet many many.exe >log 2>&1; then
        # 70,000 files, 70 folders and the three control members.
        counts=$(python3 -c 'import struct, sys, zipfile
data = open(sys.argv[1], "rb").read()
end = data.rfind(b"PK\x05\x06")
classic = struct.unpack_from("<HH", data, end + 8)
locator = data.rfind(b"PK\x06\x07", 0, end)
record, = struct.unpack_from("<Q", data, locator + 8)
wide = struct.unpack_from("<QQ", data, record + 24) if data[record:record + 4] == b"PK\x06\x06" else ()
print(*classic, *wide, len(zipfile.ZipFile(sys.argv[1]).infolist()))' many.exe 2>&1)
        [ "$counts" = "65535 65535 70073 70073 70073" ] &&
            pass "70,073 members: the end record says 0xFFFF, the Zip64 end record the count" ||
            fail "Zip64 counts (end record, Zip64 end record, python): $counts"
        # 7zz warns that the stand-in stub is no program, and exits 1 for it.
        by_7zz=$(7zz l many.exe 2>/dev/null | grep folders)
        [ "$(unzip -Z1 many.exe 2>/dev/null | wc -l)" = 70073 ] && [[ $by_7zz == *"70003 files, 70 folders" ]] &&
            pass "unzip and 7zz list every member" || fail "unzip or 7zz: $(unzip -Z1 many.exe 2>&1 | wc -l) $by_7zz"
        [ "$(stubzip list many.exe | tr -d '\r' | cut -f1 | sort | md5sum)" = "$(unzip -Z1 many.exe | sort | md5sum)" ] &&
            [ "$(stubzip cat many.exe 69/999.txt -p "$password")" = 69999 ] &&
            pass "stubzip's catalogue lists every member and reads the last" || fail "stubzip list or cat of many.exe"
        tested=$(stubzip test many.exe -p "$password" 2>&1 | tail -1)
        [[ $tested == *"70003 of 70003 entries tested OK"* ]] && pass "stubzip tests all 70,003 files" ||
            fail "stubzip test many.exe: $tested"
    else
        fail "70,000 files: $(cat log)"
    fi
    rm -rf many many.exe
fi

# ---- A reproducible build ---------------------------------------------------------------
SOURCE_DATE_EPOCH=1700000000 pack --build-dir build pkg first.exe >/dev/null 2>&1
touch pkg/payload/readme.txt pkg/media/goto.txt
SOURCE_DATE_EPOCH=1700000000 pack --build-dir build pkg second.exe >/dev/null 2>&1
pack --build-dir build --mtime 2023-11-14T22:13:20 pkg third.exe >/dev/null 2>&1
if [ -s first.exe ] && cmp -s first.exe second.exe && cmp -s first.exe third.exe; then
    pass "the same package and stub give a byte-identical installer"
else
    fail "reproducible build: $(cmp first.exe second.exe 2>&1) $(cmp first.exe third.exe 2>&1)"
fi
[ "$(TZ=UTC unzip -Z -T first.exe readme.txt 2>/dev/null | awk '{print $(NF-1)}')" = 20231114.221320 ] &&
    pass "SOURCE_DATE_EPOCH is the members' time, in UTC" ||
    fail "fixed time: $(TZ=UTC unzip -Z -T first.exe readme.txt 2>&1)"

# ---- The web-address slot -----------------------------------------------------------------
long92=https://$(printf 'a%.0s' $(seq 1 75)).example/
pack --build-dir build --url "$long92" pkg out.exe >log 2>&1 && [ "$(slot_address out.exe)" = "$long92" ] &&
    pass "a 92-character address fills the slot" || fail "92 characters: $(cat log) $(slot_address out.exe)"
pack --build-dir build --url "http://b.example/" pkg out.exe >log 2>&1 &&
    [ "$(slot_address out.exe)" = "http://b.example/" ] &&
    pass "a shorter address replaces a longer one whole" || fail "short address: $(slot_address out.exe)"

# ---- The product-version slot -------------------------------------------------------------
version32=$(printf '1.%.0s' $(seq 1 15))99
pack --build-dir build --product-version "$version32" pkg out.exe >log 2>&1 &&
    [ "$(slot_version out.exe)" = "$version32" ] &&
    pass "a 32-character product version fills its slot" || fail "32 characters: $(cat log) $(slot_version out.exe)"
pack --build-dir build --product-version 2.0 pkg out.exe >log 2>&1 && [ "$(slot_version out.exe)" = 2.0 ] &&
    pass "a shorter version replaces a longer one whole" || fail "short version: $(slot_version out.exe)"
# A stub from before the slot, with the web-address slot alone.
{ printf 'MZ'; head -c 200 /dev/zero; printf 'THE_URL:http://www.built.example/'; head -c 67 /dev/zero; verifier 0123456789abcdef "$password"; head -c 8 /dev/zero; } >older.exe

# ---- Warnings: lines the installer passes over ------------------------------------------
warnings=(
    "lines after the tenth|printf 'x\r\n' >>pkg/control.dat|ignores those after line 10"
    "shortcut lines without the switch|sed -i '10s/1/0/' pkg/control.dat|is not \"1\""
    "no shortcut place|sed -i '7s/SMDT/none/' pkg/control.dat|none of SM, SU, SP and DT"
    "a payload file the installer skips|echo x >pkg/payload/docs/Control.dat|will not be installed"
)
for row in "${warnings[@]}"; do
    IFS='|' read -r name change words <<<"$row"
    # Windows gives every file name in UTF-16, so there no name fails to be UTF-8.
    [[ $name == "a name that is not UTF-8" && ${#emulator[@]} -gt 0 ]] && continue
    make_package
    eval "$change"
    if pack --build-dir build pkg out.exe >log 2>&1 && grep -q "warning: .*$words" log; then
        pass "warning for $name"
    else
        fail "$name: \"$(cat log)\" lacks \"$words\""
    fi
done

# ---- Refusals: each case, the words its message must hold --------------------------------
refusals=(
    "no control.dat|rm pkg/control.dat|control.dat not found"
    "no eula.txt|rm pkg/eula.txt|eula.txt not found"
    "no payload folder|rm -r pkg/payload|payload folder not found"
    "a 93-character address|url=${long92}x|at most 92"
    "a banner address that is a local program|url=file:///c:/windows/notepad.exe|not an http://"
    "a banner address with a quotation mark|url=http://a.example/\" --x|not an http://"
    "goto.txt naming a program|printf 'c:\\\\windows\\\\notepad.exe\r\n' >pkg/media/goto.txt|media/goto.txt: the first line"
    "a stub without a slot|stub=plain|no THE_URL: slot"
    "a 33-character product version|version=${version32}9|at most 32"
    "a stub older than the version slot|version=1.0 stub=older|no THE_VER: slot"
    "a stub that carries an archive|stub=packed|carries an archive already"
    "a payload file named like a control member|echo x >pkg/payload/EULA.TXT|would take the place"
    "formback.jpg that is no JPEG|echo x >pkg/formback.jpg|not a JPEG"
    "a name that is not UTF-8|echo x >pkg/payload/docs/$(printf 'caf\xe9').txt|not UTF-8"
    "names that differ in letter case only|echo x >pkg/payload/README.txt|only in letter case"
    "a password other than the build's|password=other|differs from the password"
    "a password the stub does not hold|stub-password=Wrong|--password is not the password"
    "a settings file of another build|settings=other|installer.settings is not the one"
    "a stub without a password verifier|stub=unverified|carries no password verifier"
    "a program to start that is not in the payload|sed -i '6s/tool/tools/' pkg/control.dat|line 6 (the program to start)"
    "a shortcut name with a folder|sed -i '8s/Tool/..\\\\Tool/' pkg/control.dat|line 8 (the shortcut's name)"
    "a shortcut name that is a device|sed -i '8s/Tool/CON/' pkg/control.dat|line 8 (the shortcut's name)"
    "a program outside the destination|sed -i '6s/bin/..\\\\..\\\\bin/' pkg/control.dat|line 6 (the program to start)"
    "a shortcut icon that is not in the payload|rm pkg/payload/bin/tool.ico|line 4 (the shortcut's icon)"
    "a destination folder without its backslash|sed -i '3s/Quillon\\\\/Quillon/' pkg/control.dat|does not end with a backslash"
    "an empty destination folder|sed -i '3s/.*/\r/' pkg/control.dat|destination folder) is empty"
    "a level out of range|level=12|--level takes 0"
    "a method it does not write|method=bzip2|--method takes lzma or deflate"
    "a fixed time that is no time|mtime=yesterday|--mtime takes"
)
printf 'MZ not ours' >plain.exe
# The stub with its verifier's digest spoilt.
LC_ALL=C sed 's/PASSWORD_SHA256:/PASSWORD_SHA256;/' build/installer.exe >unverified.exe
for row in "${refusals[@]}"; do
    IFS='|' read -r name change words <<<"$row"
    # Windows gives every file name in UTF-16, so there no name fails to be UTF-8.
    [[ $name == "a name that is not UTF-8" && ${#emulator[@]} -gt 0 ]] && continue
    make_package
    printf 'password=%s\n' "$password" >build/installer.settings
    args=(--build-dir build)
    case $change in
    stub-password=*) args=(--stub build/installer.exe --password "${change#stub-password=}") ;;
    settings=*) printf 'password=%s\n' "${change#settings=}" >build/installer.settings ;;
    stub=unverified) args+=(--stub unverified.exe) ;;
    url=*) args+=(--url "${change#url=}") ;;
    "version=1.0 stub=older") args+=(--product-version 1.0 --stub older.exe) ;;
    version=*) args+=(--product-version "${change#version=}") ;;
    stub=plain) args+=(--stub plain.exe) ;;
    stub=packed) args+=(--stub first.exe) ;;
    password=*) args+=(--password "${change#password=}") ;;
    level=*) args+=(--level "${change#level=}") ;;
    method=*) args+=(--method "${change#method=}") ;;
    mtime=*) args+=(--mtime "${change#mtime=}") ;;
    *) eval "$change" ;;
    esac
    rm -f out.exe
    if pack "${args[@]}" pkg out.exe >log 2>&1; then
        fail "$name: accepted"
    elif ! grep -q -- "$words" log; then
        fail "$name: message \"$(cat log)\" lacks \"$words\""
    elif [ -n "$(ls out.exe* 2>/dev/null)" ]; then
        fail "$name: an installer was written anyway: $(ls out.exe*)"
    else
        pass "$name: $(tr -d '\r' <log)"
    fi
done

echo "$failures failed"
[ $failures -eq 0 ]
