#!/usr/bin/env bash
# stubzip on archives as today's tools write them. Each archive of the table
# is made by the producing tool itself (zip, 7zz, python3's zipfile) from a
# small tree that holds Unicode names; stubzip list, cat, test and extract must
# agree with the reader that gets the archive right: unzip for Info-ZIP's own
# archives (whose UTF-8 names carry no flag, which python3 then reads as code
# page 437), python3's zipfile for the others. A second table
# holds members stubzip cannot decode and the words it must say for them.
# usage: stubzip_tools_test.sh WORKDIR COMMAND...   (COMMAND runs stubzip)
set -u
# unzip shows UTF-8 names as they are only in a UTF-8 locale.
export LC_ALL=C.UTF-8
work=$1
shift
stubzip=("$@")
failures=0
checked=0
rm -rf "$work"
mkdir -p "$work/tree/docs/deep" "$work/tree/Straße" "$work/made"
work=$(cd "$work" && pwd)
made=$work/made

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# The tree every archive holds: text, a folder, bytes that compress, and names
# beyond ASCII.
(
    cd "$work/tree" || exit 1
    printf 'hello\n' >a.txt
    printf 'sharp s\n' >Straße/Größe.txt
    printf 'kanji\n' >日本語.txt
    printf 'deep text\n' >docs/deep/b.txt
    python3 -c 'import sys; sys.stdout.write("".join("line %d of the sample\n" % i for i in range(4000)))' \
        >docs/big.txt
)

# Lists the archive's members, one a line, as python3's zipfile reads them.
python_names() {
    python3 -c 'import sys, zipfile
for n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)' "$1"
}
# Writes one member's bytes as python3's zipfile decodes them.
python_cat() {
    python3 -c 'import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' "$1" "$2"
}
python_extract() {
    (cd "$2" && python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall()' "$1")
}
# The same three as Info-ZIP's unzip reads them (a glued archive makes it warn).
unzip_names() { unzip -Z1 "$1" 2>/dev/null; }
unzip_cat() { unzip -p "$1" "$2" 2>/dev/null; }
unzip_extract() { unzip -q "$1" -d "$2" >/dev/null 2>&1; }

# ---- The archives ------------------------------------------------------------

# NAME and the command that makes made/NAME from inside the tree.
make_archive() {
    local name=$1
    shift
    (cd "$work/tree" && "$@") >/dev/null 2>&1 || fail "making $name"
}

# Info-ZIP stores the UTF-8 names as they are, with no flag; 7-Zip and
# python3 set flag bit 11 for them.
make_archive zip.zip zip -q -r "$made/zip.zip" a.txt docs Straße 日本語.txt
make_archive 7zz.zip 7zz a -tzip "$made/7zz.zip" a.txt docs Straße 日本語.txt
make_archive python.zip python3 -c 'import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in sorted(os.walk(".")):
        for f in sorted(files): z.write(os.path.join(root, f)[2:])' "$made/python.zip"
# Names in code page 437 from a DOS host, as DOS and Windows archivers store
# them: python3's writer with the name's encoding changed.
make_archive oem.zip python3 -c 'import sys, zipfile
zipfile.ZipInfo._encodeFilenameFlags = lambda info: (info.filename.encode("cp437"), info.flag_bits)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("a.txt", "Straße/Größe.txt"):
        info = zipfile.ZipInfo.from_file(name, name)
        info.create_system = 0
        with open(name, "rb") as f: z.writestr(info, f.read())' "$made/oem.zip"
# Zip64 records and fields: forced, from a stream, and from python.
make_archive zip64.zip zip -q -r -fz "$made/zip64.zip" a.txt docs
make_archive streamed.zip sh -c 'zip -q "$1" - <docs/big.txt' sh "$made/streamed.zip"
make_archive python64.zip python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name in ("a.txt", "docs/big.txt"):
        with open(name, "rb") as f, z.open(name, "w", force_zip64=True) as out: out.write(f.read())' "$made/python64.zip"
# LZMA members (method 14) from 7-Zip, with its end marker, with lc/lp/pb
# other than the defaults and encrypted, and from python3.
make_archive 7zz-lzma.zip 7zz a -tzip -mm=LZMA "$made/7zz-lzma.zip" a.txt docs Straße 日本語.txt
make_archive 7zz-lzma-eos.zip 7zz a -tzip -mm=LZMA:eos:lc=1:lp=1:pb=1 "$made/7zz-lzma-eos.zip" a.txt docs
make_archive 7zz-lzma-encrypted.zip 7zz a -tzip -mm=LZMA -psecret "$made/7zz-lzma-encrypted.zip" a.txt docs
make_archive python-lzma.zip python3 -c 'import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_LZMA) as z:
    for root, dirs, files in sorted(os.walk(".")):
        for f in sorted(files): z.write(os.path.join(root, f)[2:])' "$made/python-lzma.zip"
# The archive glued behind a program by a plain file copy ("copy /b"), so its
# offsets count from the start of the archive, not of the file.
head -c 70000 /dev/zero | tr '\0' 'S' >"$work/stub.exe"
cat "$work/stub.exe" "$made/zip.zip" >"$made/glued.exe"
cat "$work/stub.exe" "$made/7zz.zip" >"$made/glued-7zz.exe"
cat "$work/stub.exe" "$made/zip64.zip" >"$made/glued-zip64.exe"

# ---- Agreement ---------------------------------------------------------------

# stubzip list, cat, test and extract against the view of the reference
# reader (python or unzip).
agree() {
    local archive=$made/$1 reader=$2
    local out=$work/out/$1
    rm -rf "$out"
    mkdir -p "$out/ours" "$out/theirs"
    "${stubzip[@]}" list "$archive" | tr -d '\r' | cut -f1 >"$out/ours.txt" || fail "list $1 (status $?)"
    "${reader}_names" "$archive" >"$out/theirs.txt"
    cmp -s "$out/ours.txt" "$out/theirs.txt" || { fail "list $1"; diff "$out/ours.txt" "$out/theirs.txt" | head -5; }
    while IFS= read -r member; do
        case "$member" in */) continue ;; esac
        "${stubzip[@]}" cat "$archive" "$member" >"$out/ours.bin" || fail "cat $1 $member (status $?)"
        "${reader}_cat" "$archive" "$member" >"$out/theirs.bin"
        cmp -s "$out/ours.bin" "$out/theirs.bin" || fail "cat $1 $member differs"
        checked=$((checked + 1))
    done <"$out/theirs.txt"
    # A failed run shows what stubzip said, which the next run would overwrite.
    "${stubzip[@]}" test "$archive" >"$out/test.txt" 2>&1 ||
        { fail "test $1 (status $?)"; sed 's/^/    /' "$out/test.txt"; }
    "${stubzip[@]}" extract "$archive" "$out/ours" >"$out/extract.txt" 2>&1 ||
        { fail "extract $1 (status $?)"; sed 's/^/    /' "$out/extract.txt"; }
    "${reader}_extract" "$archive" "$out/theirs"
    diff -r "$out/ours" "$out/theirs" >/dev/null || fail "tree of $1 differs from $reader's"
    # No fallback or recovery is needed for an archive a tool wrote.
    grep -qi "warning" "$out/test.txt" "$out/extract.txt" && fail "$1 reads with a warning"
}

while read -r archive reader; do agree "$archive" "$reader"; done <<'TABLE'
zip.zip unzip
7zz.zip python
python.zip python
oem.zip python
zip64.zip unzip
streamed.zip unzip
python64.zip python
glued.exe unzip
glued-7zz.exe python
glued-zip64.exe unzip
7zz-lzma.zip python
7zz-lzma-eos.zip python
python-lzma.zip python
TABLE
# Encrypted LZMA members: the password opens them, and their bytes are whole.
"${stubzip[@]}" test "$made/7zz-lzma-encrypted.zip" -p secret >"$work/out/lzma-encrypted.txt" 2>&1 ||
    fail "test 7zz-lzma-encrypted.zip: $(cat "$work/out/lzma-encrypted.txt")"
"${stubzip[@]}" cat "$made/7zz-lzma-encrypted.zip" docs/big.txt -p secret | cmp -s - "$work/tree/docs/big.txt" ||
    fail "cat of the encrypted LZMA member"
checked=$((checked + 2))
# Every name of the tree came out of the Unicode archives as it went in.
for archive in zip.zip 7zz.zip python.zip; do
    for name in Straße/Größe.txt 日本語.txt; do
        [ -f "$work/out/$archive/ours/$name" ] || fail "$archive: no $name"
    done
done

# ---- Members stubzip does not decode -----------------------------------------

# ARCHIVE, then the words every command must say for its member docs/big.txt.
undecoded() {
    local archive=$made/$1 words=$2 out
    for command in test extract cat; do
        case $command in
            test) out=$("${stubzip[@]}" test "$archive" -p secret 2>&1) ;;
            extract) out=$("${stubzip[@]}" extract "$archive" "$work/out/undecoded" -p secret 2>&1) ;;
            cat) out=$("${stubzip[@]}" cat "$archive" docs/big.txt -p secret 2>&1 >/dev/null) ;;
        esac
        [ $? -eq 1 ] || fail "$command $1 did not fail the member"
        case $out in *"docs/big.txt"*"$words"*) ;; *) fail "$command $1 said: $out" ;; esac
        # The member was never decoded: no checksum can have failed.
        case $out in *CRC*) fail "$command $1 speaks of a CRC: $out" ;; esac
        checked=$((checked + 1))
    done
}

for method in BZip2 PPMd XZ; do
    make_archive "7zz-$method.zip" 7zz a -tzip -mm=$method "$made/7zz-$method.zip" docs/big.txt
done
make_archive 7zz-aes.zip 7zz a -tzip -mem=AES256 -psecret "$made/7zz-aes.zip" docs/big.txt
for method in BZIP2; do
    make_archive "python-$method.zip" python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", getattr(zipfile, "ZIP_" + sys.argv[2])) as z: z.write("docs/big.txt")' \
        "$made/python-$method.zip" $method
done
while read -r archive words; do undecoded "$archive" "$words"; done <<'TABLE'
7zz-BZip2.zip unsupported compression method 12 (bzip2)
7zz-PPMd.zip unsupported compression method 98 (PPMd)
7zz-XZ.zip unsupported compression method 95 (XZ)
7zz-aes.zip AES encryption is not supported
python-BZIP2.zip unsupported compression method 12 (bzip2)
TABLE

# ---- Zip64 beyond the 32-bit fields ------------------------------------------

# A member above 4 GiB (zeros, so the archive stays a few MB) and an archive
# of more than 65,535 entries, as python3's zipfile writes them with Zip64
# records. The batch face (test) and the catalogue face (cat) read them whole.
big=$((4 * 1024 * 1024 * 1024 + 12345))
make_archive big.zip python3 -c 'import sys, zipfile
size, chunk = int(sys.argv[2]), bytes(1 << 24)
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    with z.open("zeros.bin", "w", force_zip64=True) as out:
        while size:
            n = min(size, len(chunk)); out.write(chunk[:n]); size -= n
    z.writestr("after.txt", "after the big one\n")' "$made/big.zip" "$big"
listed=$("${stubzip[@]}" list "$made/big.zip" | tr -d '\r' | cut -f1,2 | tr '\t' ' ')
[ "$listed" = "zeros.bin $big
after.txt 18" ] || fail "list big.zip said: $listed"
"${stubzip[@]}" test "$made/big.zip" >"$work/out/big-test.txt" 2>&1 || fail "test big.zip (status $?)"
grep -q "2 of 2 entries tested OK" "$work/out/big-test.txt" || fail "test big.zip said: $(cat "$work/out/big-test.txt")"
[ "$("${stubzip[@]}" cat "$made/big.zip" zeros.bin | wc -c)" = "$big" ] || fail "cat of the 4 GiB member"
[ "$("${stubzip[@]}" cat "$made/big.zip" after.txt)" = "after the big one" ] || fail "cat of the member after it"
checked=$((checked + 2))

make_archive many.zip python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(70000): z.writestr("many/%05d.txt" % i, str(i))
    z.writestr("last.txt", "the last one")' "$made/many.zip"
"${stubzip[@]}" list "$made/many.zip" | tr -d '\r' | cut -f1 >"$work/out/many-ours.txt"
python_names "$made/many.zip" >"$work/out/many-theirs.txt"
cmp -s "$work/out/many-ours.txt" "$work/out/many-theirs.txt" || fail "list many.zip"
"${stubzip[@]}" test "$made/many.zip" 2>&1 | grep -q "70001 of 70001 entries tested OK" || fail "test many.zip"
[ "$("${stubzip[@]}" cat "$made/many.zip" last.txt)" = "the last one" ] || fail "cat of entry 70,001"
checked=$((checked + 2))

# ---- The tool's own edges ----------------------------------------------------

for option in --help -h; do
    usage=$("${stubzip[@]}" $option 2>/dev/null)
    status=$?
    [ $status -eq 0 ] || fail "$option gave status $status"
    case $usage in *"usage: stubzip list ARCHIVE"*) ;; *) fail "$option printed no usage on standard output" ;; esac
done

# Patterns as list prints the names; one that selects nothing exits 11.
rm -rf "$work/out/pattern"
"${stubzip[@]}" extract "$made/zip.zip" "$work/out/pattern" 'docs/deep/*' >/dev/null 2>&1 ||
    fail "extract with a forward-slash pattern (status $?)"
[ -f "$work/out/pattern/docs/deep/b.txt" ] && [ ! -f "$work/out/pattern/a.txt" ] ||
    fail "a forward-slash pattern selected the wrong entries"
said=$("${stubzip[@]}" extract "$made/zip.zip" "$work/out/pattern" 'nothing*' 2>&1)
status=$?
[ $status -eq 11 ] || fail "a pattern that selects nothing gave status $status, not 11"
case $said in *"no entry matches"*) ;; *) fail "a pattern that selects nothing said: $said" ;; esac

# A symbolic link (zip -y keeps it as one) comes out as a file holding its
# target, with a warning; the file it points to is never touched.
rm -rf "$work/out/link" "$work/linked" && mkdir -p "$work/linked"
(cd "$work/linked" && ln -s ../tree/a.txt link.txt && zip -q -y "$made/link.zip" link.txt) || fail "making link.zip"
said=$("${stubzip[@]}" extract "$made/link.zip" "$work/out/link" 2>&1) || fail "extract link.zip (status $?)"
{ [ -f "$work/out/link/link.txt" ] && [ ! -L "$work/out/link/link.txt" ] &&
    [ "$(cat "$work/out/link/link.txt")" = "../tree/a.txt" ]; } || fail "the link did not come out as a file of its target"
case $said in *"link.txt: warning: a symbolic link"*) ;; *) fail "extracting a link said: $said" ;; esac
[ "$(cat "$work/tree/a.txt")" = "hello" ] || fail "the link's target changed"

echo "stubzip agrees on $checked members of tool-made archives; $failures failures"
[ $failures -eq 0 ] && [ $checked -gt 0 ]
