#!/usr/bin/env bash
# Every benchmark in one run, as ratios against the peers:
#  1. inflate + CRC-32 in process, native, against zlib and libdeflate: times,
#     and instruction counts from callgrind (these repeat exactly);
#  2. LZMA + CRC-32 against xz's liblzma on the same raw streams, natively
#     and in the Windows build under Wine (against liblzma built for it), and
#     the installer's peak memory under Wine, LZMA against Deflate;
#  3. the Deflate streams in the Windows build under Wine against zlib built for
#     the same target (the 32-bit build where this machine runs 32-bit
#     programs, else the 64-bit one, and the output says so); where it runs
#     32-bit programs, also a 32-bit Linux build against 32-bit zlib and
#     libdeflate;
#  4. start-up: what runs before the agreement shows (the integrity check of
#     a 500 MB archive, then the catalogue reads on a package of 10,000 files
#     and 500 MB), `stubzip list` against `unzip -l`, and the time from
#     starting an installer of that size under Wine to its agreement on
#     screen (bench/startup_bench.sh);
#  5. extraction against unzip and 7zz (bench/batch_bench.sh).
# The README's "Benchmarks" section tells how to read the output.
# usage: bench/bench.sh [WORKDIR]     QUICK=1: smaller corpus, fewer turns
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
work=${1:-${TMPDIR:-/tmp}/stubzip-bench}
quick=${QUICK:-0}
mkdir -p "$work"
work=$(cd "$work" && pwd)
native=$root/build/native
windows=$("$root/scripts/wine.sh" --pick)
wintree=$root/build/$windows
quick_flag=()
[ "$quick" = 1 ] && quick_flag=(--quick --seconds=0.3)

section() { printf '\n== %s\n' "$*"; }

section "Building (native Release and the $windows tree)"
[ -f "$native/build.ninja" ] || cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -j2 -C "$native" inflate_bench lzma_bench catalogue_bench stubzip >/dev/null
case $windows in win32) processor=i686 ;; *) processor=x86_64 ;; esac
[ -f "$wintree/build.ninja" ] ||
    cmake -S "$root" -B "$wintree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$processor.cmake" >/dev/null
ninja -j2 -C "$wintree" inflate_bench lzma_bench startup_phases_bench installer make-installer e2e_driver e2e_watch >/dev/null
echo "ok"

# One corpus and one set of streams for every decoder and both builds.
corpus=$work/corpus
[ -f "$corpus/compressed-9.deflate" ] || "$native/bench/inflate_bench" --save-corpus="$corpus" "${quick_flag[@]}"

section "Inflate + CRC-32, native ($(uname -m)): times"
"$native/bench/inflate_bench" --corpus="$corpus" --work="$work/inflate" "${quick_flag[@]}"

# The LZMA streams, made once by liblzma, for the native and the Windows build.
lzma_corpus=$corpus/lzma
lzma_seconds=$([ "$quick" = 1 ] && echo 1 || echo 3)
[ -f "$lzma_corpus/compressed.lzma" ] || "$native/bench/lzma_bench" --save-corpus="$lzma_corpus"
section "LZMA + CRC-32, native ($(uname -m)): against liblzma"
"$native/bench/lzma_bench" --corpus="$lzma_corpus" --seconds="$lzma_seconds"

section "Inflate + CRC-32, native: instructions per output byte (callgrind)"
# valgrind counts each step of a `rep movsb` as an instruction, so the C
# library's copies of large blocks would count a byte each; with this setting
# it copies with its vector loop for every size, which counts as it costs.
no_rep_movsb=glibc.cpu.x86_rep_movsb_threshold=4294967295
printf '%-16s %8s %8s %8s %7s %7s\n' stream ours zlib ldef "/zlib" "/ldef"
for stream in "$corpus"/*.deflate; do
    name=$(basename "$stream")
    declare -A per=()
    for decoder in ours zlib libdeflate; do
        out=$work/callgrind.out
        bytes=$(GLIBC_TUNABLES=$no_rep_movsb valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
            --toggle-collect='*MeasuredDecode*' "$native/bench/inflate_bench" --corpus="$corpus" \
            --once=$decoder --stream="$name" 2>/dev/null)
        ir=$(sed -n 's/^summary: *//p' "$out" | awk '{ print $1 }')
        per[$decoder]=$(awk -v i="$ir" -v b="$bytes" 'BEGIN { printf "%.2f", i / b }')
    done
    printf '%-16s %8s %8s %8s %7s %7s\n' "${name%.deflate}" "${per[ours]}" "${per[zlib]}" "${per[libdeflate]}" \
        "$(ratio "${per[zlib]}" "${per[ours]}")" "$(ratio "${per[libdeflate]}" "${per[ours]}")"
    unset per
done
rm -f "$work/callgrind.out"

section "Inflate + CRC-32, Windows build under Wine ($windows)"
if [ "$windows" = win64 ]; then
    echo "This machine cannot run 32-bit programs: these are the figures of the 64-bit Windows build."
fi
# Wine's drive Z: is the root of the Linux file system.
"$root/scripts/wine.sh" "$windows" "$wintree/bench/inflate_bench.exe" --corpus="Z:${corpus//\//\\}" \
    --work="Z:${work//\//\\}\\inflate-win" "${quick_flag[@]}" | tr -d '\r'

section "LZMA + CRC-32, Windows build under Wine ($windows): against liblzma built for it"
"$root/scripts/wine.sh" "$windows" "$wintree/bench/lzma_bench.exe" --corpus="Z:${lzma_corpus//\//\\}" \
    --seconds="$lzma_seconds" | tr -d '\r'
section "The installer's peak memory under Wine, LZMA against Deflate"
bash "$root/bench/install_memory_bench.sh" "$wintree" "$windows" "$work/memory"

if [ "$windows" = win32 ]; then
    # zlib is the only peer built for Windows; the same code built as a 32-bit
    # Linux program is timed against 32-bit zlib and libdeflate alike.
    section "Inflate + CRC-32, 32-bit Linux build: times"
    if i386_bench=$(build_i386_bench "$root"); then
        "$i386_bench" --corpus="$corpus" --work="$work/inflate-i386" "${quick_flag[@]}"
    fi
fi

section "Start-up of a package with 10,000 files and 500 MB"
# The installer checks its archive's CRC-32 before the catalogues are read.
"$native/bench/integrity_bench" --work="$work/integrity" --megabytes=500
package=$work/package
if [ ! -f "$package/package.zip" ]; then
    rm -rf "$package" && mkdir -p "$package/payload"
    # 10,000 files of 52,429 bytes each in 100 folders; random bytes are
    # stored as they are, so the archive is as large as the files.
    (cd "$package/payload" && head -c 524290000 /dev/urandom | split -b 52429 -a 4 -d - file &&
        for i in $(seq -w 0 99); do mkdir "dir$i" && mv file??"$i" "dir$i"/; done)
    echo "Do you agree?" >"$package/payload/eula.txt"
    (cd "$package/payload" && zip -q -r -0 -X ../package.zip .)
    rm -rf "$package/payload"
fi
# The same archive stands for the executable's and for the payload archive.
"$native/bench/catalogue_bench" "$package/package.zip" "$package/package.zip"
t_list=$(best_time 5 true "$native/stubzip" list "$package/package.zip")
t_unzip=$(best_time 5 true unzip -l "$package/package.zip")
printf '%-34s %8ss   unzip -l %ss   ratio %s (below 1: stubzip is faster)\n' "stubzip list, 10,000 entries" \
    "$t_list" "$t_unzip" "$(ratio "$t_list" "$t_unzip")"
bash "$root/bench/startup_bench.sh" "$wintree" "$windows" "$work/startup" "$([ "$quick" = 1 ] && echo 2 || echo 5)"

section "Extraction against unzip and 7zz"
bash "$root/bench/batch_bench.sh" "$native/stubzip" "$work/batch" "$([ "$quick" = 1 ] && echo 1 || echo 3)"
