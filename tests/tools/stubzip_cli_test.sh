#!/usr/bin/env bash
# stubzip list and cat agree with Info-ZIP's unzip -Z1 and unzip -p on every
# member of the archives named in the fixtures' cli-cases.txt (one line each:
# archive name, then its password if it has one).
# usage: stubzip_cli_test.sh FIXTURES COMMAND...   (COMMAND runs stubzip)
set -u
fixtures=$1
shift
stubzip=("$@")
failures=0
checked=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

while read -r archive password; do
    [ -n "$archive" ] || continue
    zip=$fixtures/$archive
    pass=()
    [ -n "${password:-}" ] && pass=(-p "$password")
    "${stubzip[@]}" list "$zip" | tr -d '\r' | cut -f1 >"$out/ours.txt"
    unzip -Z1 "$zip" >"$out/theirs.txt" 2>/dev/null
    if ! cmp -s "$out/ours.txt" "$out/theirs.txt"; then
        echo "FAIL list $archive"
        diff "$out/ours.txt" "$out/theirs.txt" | head -5
        failures=$((failures + 1))
    fi
    while IFS= read -r member; do
        case "$member" in */) continue ;; esac
        "${stubzip[@]}" cat "$zip" "$member" "${pass[@]}" >"$out/ours.bin"
        status=$?
        unzip -p ${password:+-P "$password"} "$zip" "$member" >"$out/theirs.bin" 2>/dev/null
        if [ $status -ne 0 ] || ! cmp -s "$out/ours.bin" "$out/theirs.bin"; then
            echo "FAIL cat $archive $member (status $status)"
            failures=$((failures + 1))
        fi
        checked=$((checked + 1))
    done <"$out/theirs.txt"
done <"$fixtures/cli-cases.txt"

echo "stubzip agrees with unzip on $checked members; $failures failures"
[ $failures -eq 0 ] && [ $checked -gt 0 ]
