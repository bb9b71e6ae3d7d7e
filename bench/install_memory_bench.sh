#!/usr/bin/env bash
# The installer's peak memory while it installs, under Wine: one payload
# packed with LZMA and with Deflate, each installed unattended (/S) under the
# watcher (tests/e2e/watch.cpp), which reads the process's peak working set
# while it runs. The payload is the sample's with three large files (one
# that compresses well, one that does not, one of text), each larger than
# the LZMA dictionary, so the LZMA window is as large as the packer makes it.
# Most of either figure is Wine's own; the difference is what LZMA costs.
# usage: bench/install_memory_bench.sh BUILD_DIR ARCH WORKDIR
#   BUILD_DIR  a Windows build tree with installer.exe, make-installer.exe and
#              tests/e2e_watch.exe built
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=$(cd "$1" && pwd)
arch=$2
work=$3
mkdir -p "$work"
work=$(cd "$work" && pwd)
windows_bench "$root" "$arch" "$work" "$0" "$@"

package=$work/package
if [ ! -f "$package/payload/large/text.b64" ]; then
    rm -rf "$package"
    cp -r "$root/examples/sample" "$package"
    bench_corpus "$work/unused" "$package/payload/large"
    rm -rf "$work/unused"
fi
printf '%-8s %12s %22s\n' method installer "peak working set"
for method in lzma deflate; do
    setup=$work/$method-setup.exe
    wine "$build/make-installer.exe" --quiet --method "$method" --build-dir "$build" "$package" "$setup"
    rm -rf "$WINEPREFIX/drive_c/MemoryBench"
    out=$(wine "$build/tests/e2e_watch.exe" "$(windows_path "$setup")" '/S /D=C:\MemoryBench' 2>/dev/null | tr -d '\r')
    grep -qx 'exit 0' <<<"$out" || { echo "the $method installer failed: $out" >&2; exit 1; }
    cmp "$package/payload/large/numbers.txt" "$WINEPREFIX/drive_c/MemoryBench/large/numbers.txt"
    peak=$(sed -n 's/^peak-working-set //p' <<<"$out")
    printf '%-8s %12s %16s bytes\n' "$method" "$(stat -c %s "$setup")" "$peak"
    eval "peak_$method=$peak"
    rm -rf "$WINEPREFIX/drive_c/MemoryBench"
done
printf 'LZMA costs %s bytes more at its peak (%s MiB)\n' "$((peak_lzma - peak_deflate))" \
    "$(awk -v d="$((peak_lzma - peak_deflate))" 'BEGIN { printf "%.1f", d / 1048576 }')"
