#!/usr/bin/env bash
# Packing speed of make-installer against Info-ZIP's `zip -r -P` on one
# corpus: many small text files in folders, and a few large files (one that
# compresses well, one that does not, one of text). Both pack the same
# payload at the same Deflate level with encryption; make-installer also
# reads the result back and checks every member, which zip does not. Each
# packing runs REPEAT times; the best time counts. Prints seconds and sizes
# side by side and make-installer's time as a ratio of zip's (below 1:
# make-installer is faster).
# usage: bench/make_installer_bench.sh MAKE_INSTALLER [WORKDIR] [REPEAT]
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
tool=$(realpath "$1")
work=${2:-$(mktemp -d)}
repeat=${3:-3}
password=bench
mkdir -p "$work"
cd "$work"

make_corpus() {
    rm -rf small large && mkdir -p small/payload large/payload
    bench_corpus small/payload large/payload
    for package in small large; do
        printf 'Bench\r\nc:\\\r\nBench\\\r\nnone\r\nnone\r\nnone\r\n\r\nnone\r\nnone\r\n0\r\n' >$package/control.dat
        printf 'agreement\r\n' >$package/eula.txt
    done
}
[ -f large/payload/random.bin ] || make_corpus

# A stand-in stub: an executable's first bytes, the web-address slot and the
# password's verifier (a salt, and SHA-256 of the salt and the password).
slot='THE_URL:http://www.bench.example/'
{ printf 'MZ'; head -c 4000 /dev/zero; printf '%s' "$slot"; head -c $((100 - ${#slot})) /dev/zero
  printf 'PASSWORD_SHA256:0123456789abcdef:%s' "$(printf '0123456789abcdef%s' "$password" | sha256sum | cut -c1-64)"
  head -c 8 /dev/zero; } >stub.exe

fresh_out() { rm -f out.exe out.zip; }

printf '%-8s %15s %9s %13s %13s %10s\n' corpus make-installer "zip -r -P" "its bytes" "zip's bytes" "time ratio"
for package in small large; do
    t_ours=$(best_time "$repeat" fresh_out "$tool" --quiet --level 6 --stub stub.exe --password "$password" "$package" out.exe)
    size_ours=$(stat -c %s out.exe)
    t_zip=$(best_time "$repeat" fresh_out bash -c "cd $package/payload && zip -q -r -6 -P $password ../../out.zip ." )
    size_zip=$(stat -c %s out.zip)
    printf '%-8s %15s %9s %13s %13s %10s\n' "$package" "$t_ours" "$t_zip" "$size_ours" "$size_zip" \
        "$(ratio "$t_ours" "$t_zip")"
done
rm -f out.exe out.zip
