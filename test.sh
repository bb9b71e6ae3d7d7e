#!/usr/bin/env bash
# Builds every tree and runs every test: native, with AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows builds under Wine, and a short run
# of each fuzz target. Installs what is missing first. Exits non-zero on any
# failure.
#
#   ./test.sh              every tree
#   ./test.sh native win64 only the trees named (native asan win32 win64 i386 fuzz)
#
# Both Windows trees are built. The Windows test set runs on the 32-bit tree
# where this machine runs 32-bit programs; where it cannot, it runs on the
# 64-bit tree under 64-bit Wine, and the 32-bit tree gets only the checks that
# read its files without running them. The i386 tree is the archive code as a
# 32-bit Linux program, whose tests run under qemu-i386 on every machine. A
# tree whose build failed runs no tests.
set -uo pipefail
cd "$(dirname "$0")"
root=$PWD

all_trees=(native asan win32 win64 i386 fuzz)
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=("${all_trees[@]}")
for tree in "${trees[@]}"; do
    [[ " ${all_trees[*]} " == *" $tree "* ]] || { echo "unknown tree $tree (trees: ${all_trees[*]})" >&2; exit 2; }
done

scripts/install-deps.sh || exit 1

export WINEDEBUG=-all
fuzz_seconds=${FUZZ_SECONDS:-20}
windows=$(scripts/wine.sh --pick)

failed=()
passed=()
not_run=()

# step NAME COMMAND...: runs one step and records it with its time.
step() {
    local name=$1 start=$SECONDS
    shift
    echo "=== $name"
    if "$@"; then
        passed+=("$name ($((SECONDS - start)) s)")
    else
        failed+=("$name ($((SECONDS - start)) s)")
        echo "!!! $name failed"
        return 1
    fi
}

# configure_and_build TREE [CMAKE OPTIONS...]: every target, or those the
# variable targets names.
configure_and_build() {
    local dir=$1
    shift
    mkdir -p build
    cmake -S . -B "build/$dir" -G Ninja "$@" >"build/$dir.configure.log" 2>&1 ||
        { cat "build/$dir.configure.log"; return 1; }
    ninja -C "build/$dir" ${targets:-}
}

# run_ctest TREE [CTEST OPTIONS...]
run_ctest() {
    local dir=$1
    shift
    (cd "build/$dir" && ctest --output-on-failure --timeout 1200 "$@")
}

# The inflate target's corpus starts with streams that random changes seldom
# make: Huffman blocks in which nearly every literal has an 8-bit code, as in
# already-compressed data, which the decoder has a loop of its own for. An
# input's first byte picks the run; 0 is plain Deflate.
seed_inflate_corpus() {
    mkdir -p "$1"
    python3 - "$1" <<'PYTHON'
import os, random, sys, zlib
for seed in (1, 2):
    r = random.Random(seed)
    data = bytearray(r.randbytes(12000))
    for i in range(len(data)):
        if r.random() < 0.025:
            data[i] = 0
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    with open(os.path.join(sys.argv[1], "seed-byte-literals-%d" % seed), "wb") as f:
        f.write(b"\0" + c.compress(bytes(data)) + c.flush())
PYTHON
}

# The LZMA target starts from members that 7zz and python3 write (with and
# without the end marker's flag, lc/lp/pb other than the defaults), each
# behind the four settings bytes the target reads.
seed_lzma_corpus() {
    mkdir -p "$1"
    local work
    work=$(mktemp -d)
    python3 - "$work" <<'PYTHON' || return 1
import os, random, sys
r = random.Random(41)
words = "range coder literal match distance length state dictionary".split()
text = " ".join(r.choice(words) for _ in range(3000)).encode()
for name, data in (("text.txt", text), ("mixed.bin", r.randbytes(2000) + text[:5000] + bytes(3000))):
    open(os.path.join(sys.argv[1], name), "wb").write(data)
PYTHON
    (cd "$work" &&
        7zz a -tzip -mm=LZMA 7zz.zip text.txt mixed.bin >/dev/null &&
        7zz a -tzip -mm=LZMA:lc=0:lp=2:pb=0 7zz-lc0.zip text.txt mixed.bin >/dev/null &&
        python3 -c 'import zipfile; z = zipfile.ZipFile("python.zip", "w", zipfile.ZIP_LZMA); z.write("text.txt"); z.write("mixed.bin"); z.close()') ||
        return 1
    python3 - "$work" "$1" <<'PYTHON'
import os, sys, zipfile
work, corpus = sys.argv[1:]
for archive in ("7zz.zip", "7zz-lc0.zip", "python.zip"):
    path = os.path.join(work, archive)
    z = zipfile.ZipFile(path)
    raw = open(path, "rb").read()
    for info in z.infolist():
        name_length, extra_length = int.from_bytes(raw[info.header_offset + 26:info.header_offset + 28], "little"), \
            int.from_bytes(raw[info.header_offset + 28:info.header_offset + 30], "little")
        start = info.header_offset + 30 + name_length + extra_length
        data = raw[start:start + info.compress_size]
        settings = bytes([info.flag_bits & 2 and 1]) + info.file_size.to_bytes(3, "little")
        with open(os.path.join(corpus, "seed-%s-%s" % (archive, info.filename)), "wb") as f:
            f.write(settings + data)
PYTHON
    rm -rf "$work"
}

run_fuzz_targets() {
    local corpus status=0
    seed_inflate_corpus build/fuzz/corpus/inflate_fuzz || status=1
    seed_lzma_corpus build/fuzz/corpus/lzma_fuzz || status=1
    for target in build/fuzz/fuzz/*_fuzz; do
        [ -x "$target" ] || continue
        corpus=build/fuzz/corpus/$(basename "$target")
        mkdir -p "$corpus"
        echo "--- $(basename "$target") for ${fuzz_seconds}s"
        "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
            "$corpus" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY" || true
        [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    done
    return $status
}

fuzz_build() {
    CC=clang CXX=clang++ configure_and_build fuzz -DSTUB_FUZZ=ON -DSTUB_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# The archive tests only: the code that takes paths of its own on a 32-bit
# processor is the archive code's.
i386_build() {
    targets=archive_tests configure_and_build i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake \
        -DCMAKE_BUILD_TYPE=Release -DSTUB_BENCH=OFF
}

# i386_tests MODEL: the archive tests on qemu's processor model MODEL.
i386_tests() { QEMU_CPU=$1 run_ctest i386 -R archive_tests; }

# tree NAME: builds one tree, then runs its tests when the build passed.
tree() {
    local name=$1
    case $name in
    native)
        step "native build" configure_and_build native || { not_run+=("native tests"); return; }
        step "native tests" run_ctest native
        ;;
    asan)
        step "sanitizer build" configure_and_build asan -DSTUB_SANITIZE=ON -DSTUB_BENCH=OFF \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo || { not_run+=("sanitizer tests"); return; }
        step "sanitizer tests" run_ctest asan
        ;;
    win32 | win64)
        local toolchain=cmake/mingw-i686.cmake
        [ "$name" = win64 ] && toolchain=cmake/mingw-x86_64.cmake
        step "$name build" configure_and_build "$name" -DCMAKE_TOOLCHAIN_FILE=$toolchain ||
            { not_run+=("$name tests"); return; }
        if [ "$name" = win32 ] && [ "$windows" = win32 ]; then
            step "win32 tests under wine" run_ctest win32
        elif [ "$name" = win64 ] && [ "$windows" = win64 ]; then
            step "win64 tests under wine, the Windows test set (no 32-bit programs here)" run_ctest win64
        elif [ "$name" = win32 ]; then
            echo "This machine cannot run 32-bit programs: the Windows tests run on the win64 tree under 64-bit Wine."
            step "win32 checks without running it" run_ctest win32 -L static
            [[ " ${trees[*]} " == *" win64 "* ]] || not_run+=("Windows tests (name win64 to run them here)")
        fi
        # On a machine that runs 32-bit programs the win64 tree is built only.
        ;;
    i386)
        step "i386 build" i386_build || { not_run+=("i386 tests"); return; }
        step "i386 archive tests under qemu, every processor feature" i386_tests max
        step "i386 archive tests under qemu, the baseline processor" i386_tests qemu32
        ;;
    fuzz)
        step "fuzz build" fuzz_build || { not_run+=("fuzz runs"); return; }
        step "fuzz runs" run_fuzz_targets
        ;;
    esac
}

for t in "${trees[@]}"; do tree "$t"; done

echo
for s in "${passed[@]}"; do echo "passed: $s"; done
for s in "${failed[@]}"; do echo "FAILED: $s"; done
for s in "${not_run[@]}"; do echo "not run: $s"; done
echo "whole run: $((SECONDS / 60)) min $((SECONDS % 60)) s"
echo "${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ] && [ ${#not_run[@]} -eq 0 ]
