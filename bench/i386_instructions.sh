#!/usr/bin/env bash
# Inflate + CRC-32 of a 32-bit build against zlib and libdeflate built for
# the same processor, in instructions, for machines that cannot run 32-bit
# programs (where they can, bench.sh times that build and the 32-bit Windows
# build directly).
#
# inflate_bench is built as a static 32-bit Linux program (build_i386_bench in
# bench_lib.sh). qemu-i386 runs it one instruction per translated block and
# logs each block it executes, so the log's lines are the instructions
# executed. The processor it presents has every feature qemu knows
# (-cpu max), so that all three pick the forms a current processor would run.
# A run that decodes nothing (--once=none) is taken off each count.
#
# Emulation runs about 200,000 instructions a second, so this
# counts the level-6 streams of the small corpus (QUICK=1 of bench.sh) only:
# about 15 minutes on two cores. Counts repeat exactly; they say nothing of
# time, which depends on what each instruction costs.
#
# Needs what scripts/install-deps.sh installs (qemu-user, g++-multilib and
# Debian's 32-bit zlib and libdeflate).
# usage: bench/i386_instructions.sh [WORKDIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-${TMPDIR:-/tmp}/stubzip-bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)
if ! command -v qemu-i386 >/dev/null; then
    echo "needs qemu-i386; see the top of $0" >&2
    exit 1
fi
. "$root/bench/bench_lib.sh"
bench=$(build_i386_bench "$root")

corpus=$work/corpus-i386
[ -f "$corpus/compressed-6.deflate" ] || qemu-i386 "$bench" --save-corpus="$corpus" --quick

# count DECODER STREAM: instructions of one whole run; fails with the run.
count() {
    set -o pipefail
    qemu-i386 -cpu max -singlestep -d exec,nochain -D /dev/fd/3 "$bench" --corpus="$corpus" --once="$1" \
        --stream="$2" 3>&1 >/dev/null | grep -c '^Trace'
}
export -f count
export bench corpus

streams=(text-6.deflate programs-6.deflate compressed-6.deflate)
results=$work/i386-counts
for stream in "${streams[@]}"; do
    for decoder in none ours zlib libdeflate; do echo "$decoder $stream"; done
done | xargs -P 2 -L 1 bash -c 'n=$(count "$0" "$1") || { echo "failed: $0 $1" >&2; exit 255; }; echo "$0 $1 $n"' \
    >"$results"

printf '%-16s %8s %8s %8s %7s %7s\n' stream ours zlib ldef "/zlib" "/ldef"
for stream in "${streams[@]}"; do
    bytes=$(qemu-i386 "$bench" --corpus="$corpus" --once=none --stream="$stream")
    declare -A per=()
    base=$(awk -v s="$stream" '$1 == "none" && $2 == s { print $3 }' "$results")
    for decoder in ours zlib libdeflate; do
        n=$(awk -v d="$decoder" -v s="$stream" '$1 == d && $2 == s { print $3 }' "$results")
        per[$decoder]=$(awk -v n="$n" -v z="$base" -v b="$bytes" 'BEGIN { printf "%.2f", (n - z) / b }')
    done
    printf '%-16s %8s %8s %8s %7s %7s\n' "${stream%.deflate}" "${per[ours]}" "${per[zlib]}" "${per[libdeflate]}" \
        "$(ratio "${per[zlib]}" "${per[ours]}")" "$(ratio "${per[libdeflate]}" "${per[ours]}")"
    unset per
done
