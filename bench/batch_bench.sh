#!/usr/bin/env bash
# Extraction speed of stubzip against Info-ZIP unzip and 7-Zip on one corpus:
# many small files in folders and a few large ones, each as Deflate, stored
# and encrypted archives. Every extraction runs REPEAT times into a fresh
# folder; the best time counts. Prints seconds and stubzip's time as a ratio
# of each other tool's (below 1: stubzip is faster).
# usage: bench/batch_bench.sh STUBZIP [WORKDIR] [REPEAT]
set -euo pipefail
stubzip=$(realpath "$1")
work=${2:-$(mktemp -d)}
repeat=${3:-3}
password=bench
mkdir -p "$work"
cd "$work"

make_corpus() {
    rm -rf small large && mkdir -p small large
    # 2000 files of 1 to 8 KiB of text-like lines in 40 folders.
    awk 'BEGIN {
        srand(7);
        split("archive member folder window progress inflate deflate block window header value", w, " ");
        for (i = 0; i < 2000; i++) {
            dir = sprintf("small/dir%02d", i % 40);
            if (i < 40) system("mkdir -p " dir);
            f = sprintf("%s/file%04d.txt", dir, i);
            n = 1024 + int(rand() * 7168);
            s = "";
            while (length(s) < n) s = s w[1 + int(rand() * 11)] " " int(rand() * 100000) "\n";
            printf "%s", substr(s, 1, n) > f;
            close(f);
        }
    }'
    seq 1 2500000 > large/numbers.txt                      # about 17 MB, compresses well
    head -c 16000000 /dev/urandom > large/random.bin        # does not compress
    head -c 9000000 large/random.bin | base64 -w 76 > large/text.b64  # 12 MB of text
}

make_archives() {
    rm -f ./*.zip
    (cd small && zip -q -r -X ../small-deflate.zip .)
    (cd small && zip -q -r -X -0 ../small-stored.zip .)
    (cd small && zip -q -r -X -P "$password" ../small-encrypted.zip .)
    (cd large && zip -q -r -X ../large-deflate.zip .)
    (cd large && zip -q -r -X -0 ../large-stored.zip .)
    (cd large && zip -q -r -X -P "$password" ../large-encrypted.zip .)
}

[ -f small-deflate.zip ] || { make_corpus; make_archives; }

now() { date +%s.%N; }

# best_time COMMAND...: the shortest of REPEAT runs, each into a fresh "out".
best_time() {
    local best="" start end t
    for _ in $(seq "$repeat"); do
        rm -rf out && mkdir out
        start=$(now)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
        end=$(now)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

printf '%-22s %9s %9s %9s %10s %10s\n' archive stubzip unzip 7zz "vs unzip" "vs 7zz"
for archive in small-deflate small-stored small-encrypted large-deflate large-stored large-encrypted; do
    zip=$work/$archive.zip
    ours=(); theirs=(); seven=()
    case $archive in
    *encrypted) ours=(-p "$password"); theirs=(-P "$password"); seven=(-p"$password") ;;
    esac
    t_ours=$(best_time "$stubzip" extract "$zip" out "${ours[@]}")
    # Same tree as unzip's, byte for byte.
    rm -rf ref && mkdir ref && unzip -qq -o "${theirs[@]}" "$zip" -d ref
    rm -rf out && mkdir out && "$stubzip" extract "$zip" out "${ours[@]}" >/dev/null 2>&1
    diff -r -q out ref >/dev/null || echo "!! $archive: stubzip's tree differs from unzip's" >&2
    t_unzip=$(best_time unzip -qq -o "${theirs[@]}" "$zip" -d out)
    t_7z=$(best_time 7zz x -y -bso0 -bsp0 "${seven[@]}" -oout "$zip")
    printf '%-22s %9s %9s %9s %10s %10s\n' "$archive" "$t_ours" "$t_unzip" "$t_7z" \
        "$(awk -v a="$t_ours" -v b="$t_unzip" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v a="$t_ours" -v b="$t_7z" 'BEGIN { printf "%.2f", a / b }')"
done
rm -rf out ref
