#!/usr/bin/env bash
# Builds every tree and runs every test: native, with AddressSanitizer and
# UndefinedBehaviorSanitizer, the 32-bit Windows build under Wine, and a short
# run of each fuzz target. Installs what is missing first. Exits non-zero on
# any failure.
set -uo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh || exit 1

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEARCH=win32
fuzz_seconds=${FUZZ_SECONDS:-20}

failed=()
passed=()

step() {
    local name=$1
    shift
    echo "=== $name"
    if "$@"; then passed+=("$name"); else failed+=("$name"); echo "!!! $name failed"; fi
}

configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "build/$dir" -G Ninja "$@" >"build/$dir.configure.log" 2>&1 ||
        { cat "build/$dir.configure.log"; return 1; }
    ninja -C "build/$dir"
}

run_ctest() {
    (cd "build/$1" && ctest --output-on-failure --timeout 1200)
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

start_wine() {
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
}

mkdir -p build
step "native build" configure_and_build native
step "native tests" run_ctest native
step "sanitizer build" configure_and_build asan -DSTUB_SANITIZE=ON -DSTUB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "sanitizer tests" run_ctest asan
step "win32 build" configure_and_build win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
step "wine start" start_wine
step "win32 tests under wine" run_ctest win32
step "fuzz build" env CC=clang CXX=clang++ bash -c \
    "$(declare -f configure_and_build); configure_and_build fuzz -DSTUB_FUZZ=ON -DSTUB_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo"
step "fuzz runs" run_fuzz_targets

echo
for s in "${passed[@]}"; do echo "passed: $s"; done
for s in "${failed[@]}"; do echo "FAILED: $s"; done
echo "${#passed[@]} passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
