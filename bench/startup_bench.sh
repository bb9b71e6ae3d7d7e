#!/usr/bin/env bash
# Start-up as an end user meets it: the time from starting a packed installer
# under Wine to its main window with the agreement on screen, for the sample
# package and for the same package with 10,000 more files and 500 MB in its
# payload. The difference is what the package's size costs at start-up (the
# integrity check, the catalogue, the media archive); the rest is Wine's and
# the window's, the same for both. Best of RUNS starts each; the test
# driver reads the time (tests/e2e/driver.cpp, step "window").
#
# usage: bench/startup_bench.sh BUILD_DIR ARCH WORKDIR [RUNS]
#   BUILD_DIR  a Windows build tree with installer.exe, make-installer.exe and
#              tests/e2e_driver.exe built (and bench/startup_phases_bench.exe
#              for the phases)
#   ARCH       its width, win32 or win64 (which Wine runs it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
arch=$2
work=$3
runs=${4:-3}
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The installer makes windows; without a display they go to a virtual one,
# one for the whole run. (`wine.sh --display` would give each start a display
# and a Wine server of its own, whose own start-up would fall into the time.)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
# One Wine server for every start as well.
. "$root/bench/bench_lib.sh"
bench_wine "$@"

# The packages, made once: the sample, and the sample with 10,000 files of
# 52,429 random bytes in 100 folders added to its payload.
if [ ! -f "$work/large/package/payload/bulk/dir99/file9999" ]; then
    rm -rf "$work/small" "$work/large"
    mkdir -p "$work/small" "$work/large"
    cp -r "$root/examples/sample" "$work/small/package"
    cp -r "$root/examples/sample" "$work/large/package"
    bulk=$work/large/package/payload/bulk
    mkdir -p "$bulk"
    (cd "$bulk" && head -c 524290000 /dev/urandom | split -b 52429 -a 4 -d - file &&
        for i in $(seq -w 0 99); do mkdir "dir$i" && mv file??"$i" "dir$i"/; done)
fi
# Packed again whenever the tree's stub or packer is newer than the installer.
for size in small large; do
    setup=$work/$size/setup.exe
    if [ ! "$setup" -nt "$build/installer.exe" ] || [ ! "$setup" -nt "$build/make-installer.exe" ]; then
        rm -f "$setup"
        wine "$build/make-installer.exe" --quiet --build-dir "$build" "$work/$size/package" "$setup"
    fi
done

# time_to_window SIZE: the best time of RUNS starts of that package's
# installer, each closed again once its window shows.
time_to_window() {
    local folder=$work/$1 best="" t
    for _ in $(seq "$runs"); do
        rm -rf "$folder/qrvi.zip" "$folder/tmp"
        t=$(cd "$folder" && wine "$build/tests/e2e_driver.exe" "start=$(windows_path "$folder/setup.exe")" \
            window click=X exit 2>/dev/null | sed -n 's/^time to the main window: \([0-9.]*\) s.*/\1/p')
        [ -n "$t" ] || { echo "the installer in $folder did not show its window" >&2; return 1; }
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

# Where the time goes, phase by phase, without a window (the build's
# bench/startup_phases_bench.exe, where the tree has it): the same code under
# the same Wine.
phases=$build/bench/startup_phases_bench.exe
if [ -f "$phases" ]; then
    for size in small large; do
        echo "phases of the $size installer:"
        (cd "$work/$size" && wine "$phases" "$(windows_path "$work/$size/setup.exe")" "$runs" 2>/dev/null | tr -d '\r')
        rm -rf "$work/$size/qrvi.zip" "$work/$size/tmp"
    done
fi

small=$(time_to_window small)
large=$(time_to_window large)
printf 'start to agreement (%s under Wine, best of %s): sample %s s, with 10,000 files and 500 MB more %s s (%s MB installer): the package adds %s s, %s times the sample'"'"'s\n' \
    "$arch" "$runs" "$small" "$large" "$(($(stat -c %s "$work/large/setup.exe") >> 20))" \
    "$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", a - b }')" \
    "$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", a / b }')"
