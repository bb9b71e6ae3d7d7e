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
    t_ours=$(best_time "$repeat" fresh_out "$tool" --quiet --method deflate --level 6 --stub stub.exe --password "$password" "$package" out.exe)
    size_ours=$(stat -c %s out.exe)
    t_zip=$(best_time "$repeat" fresh_out bash -c "cd $package/payload && zip -q -r -6 -P $password ../../out.zip ." )
    size_zip=$(stat -c %s out.zip)
    printf '%-8s %15s %9s %13s %13s %10s\n' "$package" "$t_ours" "$t_zip" "$size_ours" "$size_zip" \
        "$(ratio "$t_ours" "$t_zip")"
done
rm -f out.exe out.zip

# Sizes by method on a mixed payload as a distributor's is: the small text
# files, programs and libraries of this machine (/usr/bin, about 24 MB) and
# already-compressed files (/usr/share/doc, about 4 MB): make-installer with
# LZMA and with Deflate at its default level (Deflate above, to compare with zip), and 7-Zip's ZIP with LZMA at
# its best (-mx=9), encrypted alike.
if [ ! -d mixed/payload ]; then
    mkdir -p mixed/payload/bin mixed/payload/doc
    cp -r small/payload/. mixed/payload/
    mapfile -t programs < <(find /usr/bin -maxdepth 1 -type f -size +20k | sort)
    for f in "${programs[@]}"; do
        [ "$(du -sm mixed/payload/bin | cut -f1)" -ge 24 ] && break
        cp "$f" mixed/payload/bin/
    done
    mapfile -t packed < <(find /usr/share/doc -name '*.gz' | sort)
    for f in "${packed[@]}"; do
        [ "$(du -sm mixed/payload/doc | cut -f1)" -ge 4 ] && break
        cp "$f" "mixed/payload/doc/$(echo "${f#/usr/share/doc/}" | tr / _)"
    done
    cp small/control.dat small/eula.txt mixed/
fi
"$tool" --quiet --method lzma --stub stub.exe --password "$password" mixed lzma.exe
"$tool" --quiet --method deflate --stub stub.exe --password "$password" mixed deflate.exe
rm -f 7zz.zip && (cd mixed/payload && 7zz a -tzip -mm=LZMA -mx=9 -p"$password" ../../7zz.zip . >/dev/null)
payload=$(du -sb mixed/payload | cut -f1)
lzma=$(stat -c %s lzma.exe) deflate=$(stat -c %s deflate.exe) seven=$(stat -c %s 7zz.zip)
printf '\n%-32s %12s %12s\n' "mixed payload ($payload bytes)" bytes "lzma / this"
printf '%-32s %12s %12s\n' "make-installer --method lzma" "$lzma" 1
printf '%-32s %12s %12s\n' "make-installer --method deflate" "$deflate" "$(ratio "$lzma" "$deflate")"
printf '%-32s %12s %12s\n' "7zz -mm=LZMA -mx=9" "$seven" "$(ratio "$lzma" "$seven")"
rm -f lzma.exe deflate.exe 7zz.zip
