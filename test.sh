#!/usr/bin/env bash
# Builds every tree and runs every test: native, with AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows builds under Wine, and a short run
# of each fuzz target. Installs what is missing first. Exits non-zero on any
# failure.
#
# Both Windows trees are always built. The Windows test set runs on the
# 32-bit tree where this machine runs 32-bit programs; where it cannot, it
# runs on the 64-bit tree under 64-bit Wine, and the 32-bit tree gets only the
# checks that read its files without running them.
set -uo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh || exit 1

export WINEDEBUG=-all
fuzz_seconds=${FUZZ_SECONDS:-20}

failed=()
passed=()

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
    fi
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "build/$dir" -G Ninja "$@" >"build/$dir.configure.log" 2>&1 ||
        { cat "build/$dir.configure.log"; return 1; }
    ninja -C "build/$dir"
}

# run_ctest TREE [CTEST OPTIONS...]
run_ctest() {
    local dir=$1
    shift
    (cd "build/$dir" && ctest --output-on-failure --timeout 1200 "$@")
}

run_fuzz_targets() {
    local corpus status=0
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

mkdir -p build
step "native build" configure_and_build native
step "native tests" run_ctest native
step "sanitizer build" configure_and_build asan -DSTUB_SANITIZE=ON -DSTUB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "sanitizer tests" run_ctest asan
step "win32 build" configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
step "win64 build" configure_and_build win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
windows=$(scripts/wine.sh --pick)
if [ "$windows" = win32 ]; then
    step "wine start" scripts/wine.sh win32
    step "win32 tests under wine" run_ctest win32
else
    echo "This machine cannot run 32-bit programs: the Windows tests run on the win64 tree under 64-bit Wine."
    step "win32 checks without running it" run_ctest win32 -L static
    step "wine start" scripts/wine.sh win64
    step "win64 tests under wine (no 32-bit programs here)" run_ctest win64
fi
step "fuzz build" env CC=clang CXX=clang++ bash -c \
    "$(declare -f configure_and_build); configure_and_build fuzz -DSTUB_FUZZ=ON -DSTUB_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
step "fuzz runs" run_fuzz_targets

echo
for s in "${passed[@]}"; do echo "passed: $s"; done
for s in "${failed[@]}"; do echo "FAILED: $s"; done
echo "whole run: $((SECONDS / 60)) min $((SECONDS % 60)) s"
echo "${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
