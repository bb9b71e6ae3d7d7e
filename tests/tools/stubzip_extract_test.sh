#!/usr/bin/env bash
# stubzip extract writes the same tree as Info-ZIP's unzip for every archive
# of the fixtures' batch/manifest.txt ("ARCHIVE PASSWORD", "-" for none);
# stubzip test passes them and flags batch/corrupt.zip; nothing of
# batch/escape.zip lands outside the destination.
# usage: stubzip_extract_test.sh FIXTURES COMMAND...   (COMMAND runs stubzip)
set -u
fixtures=$(cd "$1" && pwd)/batch
shift
stubzip=("$@")
failures=0
checked=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

while read -r archive password; do
    [ -n "$archive" ] || continue
    pass=()
    theirs=()
    if [ "$password" != "-" ]; then
        pass=(-p "$password")
        theirs=(-P "$password")
    fi
    rm -rf "$work/ours" "$work/theirs"
    mkdir -p "$work/ours" "$work/theirs"
    "${stubzip[@]}" extract "$fixtures/$archive" "$work/ours" "${pass[@]}" >/dev/null ||
        fail "extract $archive (status $?)"
    unzip -qq -o "${theirs[@]}" "$fixtures/$archive" -d "$work/theirs" 2>/dev/null
    diff -r "$work/ours" "$work/theirs" >/dev/null || fail "tree of $archive differs from unzip's"
    "${stubzip[@]}" test "$fixtures/$archive" "${pass[@]}" >/dev/null || fail "test $archive (status $?)"
    checked=$((checked + 1))
done <"$fixtures/manifest.txt"

if [ -f "$fixtures/corrupt.zip" ]; then
    "${stubzip[@]}" test "$fixtures/corrupt.zip" >/dev/null 2>&1
    status=$?
    [ $status -eq 1 ] || fail "test corrupt.zip gave status $status, not 1"
fi
"${stubzip[@]}" test "$fixtures/tree/readme.txt" >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || fail "test of a text file gave status $status, not 2"

if [ -f "$fixtures/escape.zip" ]; then
    rm -rf "$work/jail"
    mkdir -p "$work/jail/dest"
    (cd "$work/jail/dest" && "${stubzip[@]}" extract "$fixtures/escape.zip" "$work/jail/dest/inner" >/dev/null 2>&1)
    outside=$(cd "$work/jail" && find . -type f ! -path './dest/inner/*')
    [ -z "$outside" ] || fail "escape.zip wrote outside the destination: $outside"
    [ -f "$work/jail/dest/inner/ok/fine.txt" ] || fail "escape.zip lost ok/fine.txt"
    [ -f "$work/jail/dest/inner/abs/rooted.txt" ] || fail "escape.zip lost /abs/rooted.txt"
fi

echo "stubzip extract agrees with unzip on $checked archives; $failures failures"
[ $failures -eq 0 ] && [ $checked -gt 0 ]
