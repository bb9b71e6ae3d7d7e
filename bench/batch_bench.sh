#!/usr/bin/env bash
# Extraction speed of stubzip against Info-ZIP unzip and 7-Zip on one corpus:
# many small files in folders and a few large ones, each as Deflate, stored
# and encrypted archives. Every extraction runs REPEAT times into a fresh
# folder; the best time counts. Prints seconds and stubzip's time as a ratio
# of each other tool's (below 1: stubzip is faster).
# usage: bench/batch_bench.sh STUBZIP [WORKDIR] [REPEAT]
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
stubzip=$(realpath "$1")
work=${2:-$(mktemp -d)}
repeat=${3:-3}
password=bench
mkdir -p "$work"
cd "$work"

make_archives() {
    rm -f ./*.zip
    (cd small && zip -q -r -X ../small-deflate.zip .)
    (cd small && zip -q -r -X -0 ../small-stored.zip .)
    (cd small && zip -q -r -X -P "$password" ../small-encrypted.zip .)
    (cd large && zip -q -r -X ../large-deflate.zip .)
    (cd large && zip -q -r -X -0 ../large-stored.zip .)
    (cd large && zip -q -r -X -P "$password" ../large-encrypted.zip .)
}

[ -f small-deflate.zip ] || { rm -rf small large; bench_corpus small large; make_archives; }

fresh_out() { rm -rf out && mkdir out; }

printf '%-22s %9s %9s %9s %10s %10s\n' archive stubzip unzip 7zz "vs unzip" "vs 7zz"
for archive in small-deflate small-stored small-encrypted large-deflate large-stored large-encrypted; do
    zip=$work/$archive.zip
    ours=(); theirs=(); seven=()
    case $archive in
    *encrypted) ours=(-p "$password"); theirs=(-P "$password"); seven=(-p"$password") ;;
    esac
    t_ours=$(best_time "$repeat" fresh_out "$stubzip" extract "$zip" out "${ours[@]}")
    # Same tree as unzip's, byte for byte.
    rm -rf ref && mkdir ref && unzip -qq -o "${theirs[@]}" "$zip" -d ref
    rm -rf out && mkdir out && "$stubzip" extract "$zip" out "${ours[@]}" >/dev/null 2>&1
    diff -r -q out ref >/dev/null || echo "!! $archive: stubzip's tree differs from unzip's" >&2
    t_unzip=$(best_time "$repeat" fresh_out unzip -qq -o "${theirs[@]}" "$zip" -d out)
    t_7z=$(best_time "$repeat" fresh_out 7zz x -y -bso0 -bsp0 "${seven[@]}" -oout "$zip")
    printf '%-22s %9s %9s %9s %10s %10s\n' "$archive" "$t_ours" "$t_unzip" "$t_7z" \
        "$(ratio "$t_ours" "$t_unzip")" "$(ratio "$t_ours" "$t_7z")"
done
rm -rf out ref
