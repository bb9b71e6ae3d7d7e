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
tool=$(realpath "$1")
work=${2:-$(mktemp -d)}
repeat=${3:-3}
password=bench
mkdir -p "$work"
cd "$work"

make_corpus() {
    rm -rf small large && mkdir -p small/payload large/payload
    # 2000 files of 1 to 8 KiB of text-like lines in 40 folders.
    awk 'BEGIN {
        srand(7);
        split("archive member folder window progress inflate deflate block window header value", w, " ");
        for (i = 0; i < 2000; i++) {
            dir = sprintf("small/payload/dir%02d", i % 40);
            if (i < 40) system("mkdir -p " dir);
            f = sprintf("%s/file%04d.txt", dir, i);
            n = 1024 + int(rand() * 7168);
            s = "";
            while (length(s) < n) s = s w[1 + int(rand() * 11)] " " int(rand() * 100000) "\n";
            printf "%s", substr(s, 1, n) > f;
            close(f);
        }
    }'
    seq 1 2500000 >large/payload/numbers.txt                           # about 17 MB, compresses well
    head -c 16000000 /dev/urandom >large/payload/random.bin             # does not compress
    head -c 9000000 large/payload/random.bin | base64 -w 76 >large/payload/text.b64  # 12 MB of text
    for package in small large; do
        printf 'Bench\r\nc:\\\r\nBench\\\r\nnone\r\nnone\r\nnone\r\n\r\nnone\r\nnone\r\n0\r\n' >$package/control.dat
        printf 'agreement\r\n' >$package/eula.txt
    done
}
[ -f large/payload/random.bin ] || make_corpus

# A stand-in stub: an executable's first bytes and the web-address slot.
slot='THE_URL:http://www.bench.example/'
{ printf 'MZ'; head -c 4000 /dev/zero; printf '%s' "$slot"; head -c $((100 - ${#slot})) /dev/zero; } >stub.exe

now() { date +%s.%N; }

# best_time COMMAND...: the shortest of REPEAT runs, each writing a fresh output.
best_time() {
    local best="" start end t
    for _ in $(seq "$repeat"); do
        rm -f out.exe out.zip
        start=$(now)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
        end=$(now)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

printf '%-8s %15s %9s %13s %13s %10s\n' corpus make-installer "zip -r -P" "its bytes" "zip's bytes" "time ratio"
for package in small large; do
    t_ours=$(best_time "$tool" --quiet --level 6 --stub stub.exe --password "$password" "$package" out.exe)
    size_ours=$(stat -c %s out.exe)
    t_zip=$(best_time bash -c "cd $package/payload && zip -q -r -6 -P $password ../../out.zip ." )
    size_zip=$(stat -c %s out.zip)
    printf '%-8s %15s %9s %13s %13s %10s\n' "$package" "$t_ours" "$t_zip" "$size_ours" "$size_zip" \
        "$(awk -v a="$t_ours" -v b="$t_zip" 'BEGIN { printf "%.2f", a / b }')"
done
rm -f out.exe out.zip
