#!/usr/bin/env bash
# tools/make-installer against Info-ZIP's unzip: what it packs opens with the
# build's password and with offsets counted from the start of the file, the
# web-address slot takes an address of up to 92 characters, and each faulty
# input is refused with a message that names it.
# Usage: make_installer_test.sh SOURCE_DIR SCRATCH_DIR [STUB]
# Without STUB a stand-in with a web-address slot is made.
set -uo pipefail
source_dir=$1
scratch=$2
stub=${3:-}
tool=$source_dir/tools/make-installer
rm -rf "$scratch"
mkdir -p "$scratch/build"
cd "$scratch"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }

if [ -z "$stub" ]; then
    stub=$scratch/stand-in.exe
    python3 -c "
import sys
slot = b'THE_URL:http://www.built.example/'
sys.stdout.buffer.write(b'MZ' + bytes(200) + slot + bytes(100 - len(slot)) + b'rest of the stub')" >"$stub"
fi
cp "$stub" build/installer.exe
printf 'password=S3cret pw\n' >build/installer.settings

# A package with every part, and the slot's address read back from a file.
make_package() {
    rm -rf pkg
    mkdir -p pkg/media pkg/payload/docs
    printf 'x\r\nc:\\\r\nQuillon\\\r\n' >pkg/control.dat
    printf 'agreement\r\n' >pkg/eula.txt
    printf 'https://media.example/\r\n' >pkg/media/goto.txt
    printf 'guide\r\n' >pkg/payload/docs/guide.txt
    printf 'top\r\n' >pkg/payload/readme.txt
}
slot_address() {
    python3 -c "
import sys
data = open(sys.argv[1], 'rb').read()
at = data.find(b'THE_URL:')
print(data[at + 8:at + 100].split(b'\0')[0].decode())" "$1"
}

# ---- A full package ------------------------------------------------------------------
make_package
if "$tool" --build-dir build pkg out.exe >log 2>&1; then
    listing=$(unzip -Z1 out.exe 2>/dev/null | sort | tr '\n' ' ')
    expected="control.dat docs/guide.txt eula.txt qrvi.zip readme.txt "
    [ "$listing" = "$expected" ] && pass "members at the top level: $listing" || fail "members: $listing"
    # No "extra bytes at beginning" warning: offsets count from the file's start.
    test_log=$(unzip -t -P 'S3cret pw' out.exe 2>&1)
    if [ $? -eq 0 ] && ! grep -q "extra bytes" <<<"$test_log"; then
        pass "every member opens with the build's password, offsets from the file's start"
    else
        fail "unzip -t: $test_log"
    fi
    unzip -t -P wrong out.exe >/dev/null 2>&1 && fail "members open with a wrong password" ||
        pass "members are encrypted"
    unzip -p -P 'S3cret pw' out.exe qrvi.zip >inner.zip
    [ "$(unzip -Z1 inner.zip)" = goto.txt ] && unzip -t -P 'S3cret pw' inner.zip >/dev/null 2>&1 &&
        ! unzip -t -P wrong inner.zip >/dev/null 2>&1 &&
        pass "qrvi.zip holds the media, encrypted alike" || fail "qrvi.zip: $(unzip -Z1 inner.zip 2>&1)"
    cmp -s -n "$(stat -c %s "$stub")" "$stub" out.exe && pass "the stub is copied unchanged without --url" ||
        fail "the stub changed without --url"
else
    fail "a full package: $(cat log)"
fi

# ---- The web-address slot ------------------------------------------------------------
long92=https://$(printf 'a%.0s' $(seq 1 75)).example/
"$tool" --build-dir build --url "$long92" pkg out.exe >log 2>&1 && [ "$(slot_address out.exe)" = "$long92" ] &&
    pass "a 92-character address fills the slot" || fail "92 characters: $(cat log) $(slot_address out.exe)"
"$tool" --build-dir build --url "http://b.example/" pkg out.exe >log 2>&1 &&
    [ "$(slot_address out.exe)" = "http://b.example/" ] &&
    [ "$(stat -c %s out.exe)" -gt "$(stat -c %s "$stub")" ] &&
    pass "a shorter address replaces a longer one whole" || fail "short address: $(slot_address out.exe)"

# ---- Refusals: each case, the words its message must hold --------------------------------
refusals=(
    "no control.dat|rm pkg/control.dat|control.dat not found"
    "no eula.txt|rm pkg/eula.txt|eula.txt not found"
    "a 93-character address|url=${long92}x|at most 92"
    "a stub without a slot|stub=plain|no THE_URL: slot"
    "a payload file named like a control member|echo x >pkg/payload/EULA.TXT|would take the place"
    "formback.jpg that is no JPEG|echo x >pkg/formback.jpg|not a JPEG"
)
printf 'MZ not ours' >plain.exe
for row in "${refusals[@]}"; do
    IFS='|' read -r name change words <<<"$row"
    make_package
    args=(--build-dir build)
    case $change in
    url=*) args+=(--url "${change#url=}") ;;
    stub=plain) args+=(--stub plain.exe) ;;
    *) eval "$change" ;;
    esac
    rm -f out.exe
    if "$tool" "${args[@]}" pkg out.exe >log 2>&1; then
        fail "$name: accepted"
    elif ! grep -q "$words" log; then
        fail "$name: message \"$(cat log)\" lacks \"$words\""
    elif [ -e out.exe ]; then
        fail "$name: an installer was written anyway"
    else
        pass "$name: $(cat log)"
    fi
done

echo "$failures failed"
[ $failures -eq 0 ]
