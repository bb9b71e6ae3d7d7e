# What the benchmark scripts share: the corpus they pack or extract, and the
# timing. Sourced, not run.

# bench_corpus SMALL LARGE: 2000 files of 1 to 8 KiB of text-like lines in 40
# folders below SMALL, and below LARGE three large files: one that compresses
# well, one that does not, one of text.
bench_corpus() {
    local small=$1 large=$2
    mkdir -p "$small" "$large"
    awk -v root="$small" 'BEGIN {
        srand(7);
        split("archive member folder window progress inflate deflate block window header value", w, " ");
        for (i = 0; i < 2000; i++) {
            dir = sprintf("%s/dir%02d", root, i % 40);
            if (i < 40) system("mkdir -p " dir);
            f = sprintf("%s/file%04d.txt", dir, i);
            n = 1024 + int(rand() * 7168);
            s = "";
            while (length(s) < n) s = s w[1 + int(rand() * 11)] " " int(rand() * 100000) "\n";
            printf "%s", substr(s, 1, n) > f;
            close(f);
        }
    }'
    seq 1 2500000 >"$large/numbers.txt"                                  # about 17 MB, compresses well
    head -c 16000000 /dev/urandom >"$large/random.bin"                   # does not compress
    head -c 9000000 "$large/random.bin" | base64 -w 76 >"$large/text.b64"  # 12 MB of text
}

# best_time RUNS PREPARE COMMAND...: the shortest of RUNS runs of COMMAND in
# seconds, each after the command PREPARE (a function that clears the last
# run's output, or true). A failed run fails the measurement.
best_time() {
    local runs=$1 prepare=$2 best="" start end t
    shift 2
    for _ in $(seq "$runs"); do
        "$prepare"
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
        end=$(date +%s.%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

# bench_wine SCRIPT_ARGUMENTS...: the Wine of a script that starts Windows
# programs: the prefix WORK/wine-ARCH (the script's variables work and
# arch; root is the source tree), Wine's menu builder kept out, and one Wine
# server for every start (see scripts/wine.sh): the script runs again under
# it, with its arguments, unless it already does. Then wine runs a program
# and windows_path names a Linux path through Wine's Z: drive.
bench_wine() {
    export WINEPREFIX=$work/wine-$arch
    export WINEDLLOVERRIDES=winemenubuilder.exe=d
    if [ "${STUB_WINE_HELD:-}" != "$WINEPREFIX" ]; then
        exec "$root/scripts/wine.sh" "$arch" --hold "$0" "$@"
    fi
}
wine() { "$root/scripts/wine.sh" "$arch" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# build_i386_bench ROOT: builds inflate_bench as a static 32-bit Linux program
# (cmake/linux-i386.cmake) in ROOT/build/i386-bench, beside Debian's 32-bit
# zlib and libdeflate (linked statically too), and prints its path. The same
# compiler and the same 32-bit code paths as the Windows build: the 32-bit
# accumulator, the decoders at -O2. Fails, saying what is missing, where those
# libraries are not installed.
build_i386_bench() {
    local root=$1 libs=/usr/lib/i386-linux-gnu tree=$1/build/i386-bench
    if [ ! -f "$libs/libz.a" ] || [ ! -f "$libs/libdeflate.a" ]; then
        echo "needs Debian's 32-bit zlib and libdeflate (scripts/install-deps.sh installs them)" >&2
        return 1
    fi
    if [ ! -f "$tree/build.ninja" ]; then
        cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/linux-i386.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DSTUB_TESTS=OFF -DZLIB_LIBRARY_RELEASE="$libs/libz.a" \
            -DLIBDEFLATE_LIBRARY="$libs/libdeflate.a" >/dev/null || return 1
    fi
    ninja -j2 -C "$tree" inflate_bench >/dev/null || return 1
    echo "$tree/bench/inflate_bench"
}
