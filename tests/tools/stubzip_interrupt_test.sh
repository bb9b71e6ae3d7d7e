#!/usr/bin/env bash
# A real SIGINT (Ctrl-C) or SIGTERM in the middle of an extraction: stubzip
# ends with 128 + the signal's number, the partial new file is gone, and an
# existing file that was being replaced is intact with no temporary file
# beside it.
# usage: stubzip_interrupt_test.sh SCRATCH COMMAND...   (COMMAND runs stubzip)
set -u
work=$1
shift
stubzip=("$@")
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/src"
# Zeros pack small and still take a while to write out.
head -c 600M /dev/zero >"$work/src/big.bin"
(cd "$work/src" && zip -q -1 ../big.zip big.bin) || { echo "zip failed"; exit 1; }
rm -f "$work/src/big.bin"

# interrupt SIGNAL DEST WATCHED: starts an extraction into DEST, sends SIGNAL
# once WATCHED (a file in DEST) exists, and prints stubzip's exit status.
interrupt() {
    local signal=$1 dest=$2 watched=$3
    "${stubzip[@]}" extract "$work/big.zip" "$dest" >/dev/null 2>"$work/stderr" &
    local pid=$!
    for _ in $(seq 1 400); do
        [ -e "$dest/$watched" ] && [ "$(stat -c %s "$dest/$watched")" -gt 0 ] && break
        sleep 0.05
    done
    kill -s "$signal" "$pid"
    wait "$pid"
    echo $?
}

status=$(interrupt INT "$work/new" big.bin)
[ "$status" = 130 ] || fail "SIGINT gave status $status, not 130: $(cat "$work/stderr")"
grep -q ": interrupted" "$work/stderr" || fail "SIGINT was not handled: $(cat "$work/stderr")"
left=$(ls -A "$work/new")
[ -z "$left" ] || fail "SIGINT left files behind: $left"

mkdir -p "$work/old"
echo "the file that was here" >"$work/old/big.bin"
status=$(interrupt TERM "$work/old" "~unz0.tmp")
[ "$status" = 143 ] || fail "SIGTERM gave status $status, not 143: $(cat "$work/stderr")"
grep -q ": interrupted" "$work/stderr" || fail "SIGTERM was not handled: $(cat "$work/stderr")"
[ "$(cat "$work/old/big.bin")" = "the file that was here" ] || fail "SIGTERM damaged the existing file"
left=$(ls -A "$work/old")
[ "$left" = big.bin ] || fail "SIGTERM left files behind: $left"

rm -rf "$work"
echo "interrupted extractions: $failures failures"
[ $failures -eq 0 ]
