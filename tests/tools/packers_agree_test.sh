#!/usr/bin/env bash
# The Linux and the Windows packer give the same installer, byte for byte,
# from the same package, stub and settings: each method, at its default
# level and at another. Both run the same zlib and liblzma versions (the
# Windows liblzma is built from the source package of the Linux one), so any
# difference is the packer's own: a time, an attribute, an order or a name
# read another way on the other system.
# Usage: packers_agree_test.sh SCRATCH_DIR WINDOWS_PACKER LINUX_PACKER BUILD_DIR
#   BUILD_DIR holds the stub and its settings (installer.exe, installer.settings).
# Exits 77 (skipped) when there is no Linux packer: build the native tree
# first. $EMULATOR runs the Windows packer (Wine of the tree's width).
set -uo pipefail
export LC_ALL=C.UTF-8
scratch=$1
windows_packer=$2
linux_packer=$3
build=$4
read -r -a emulator <<<"${EMULATOR:-}"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ ! -x "$linux_packer" ]; then
    echo "skipped: no Linux packer at $linux_packer (build the native tree first)"
    exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

# The sample with what a packer reads differently from system to system:
# names beyond ASCII, a read-only file, an empty folder, a file that does not
# shrink (stored) and one larger than the packers' input pieces.
cp -r "$source_dir/examples/sample" pkg
mkdir -p pkg/payload/Straße pkg/payload/empty
printf 'sharp s\r\n' >pkg/payload/Straße/Größe.txt
printf 'kanji\r\n' >pkg/payload/日本語.txt
head -c 70000 /dev/urandom >pkg/payload/random.bin
seq 1 300000 >pkg/payload/counting.txt
chmod a-w pkg/payload/readme.txt

failures=0
# Each row: a name, then the settings both packers get.
while read -r name settings; do
    read -r -a args <<<"$settings"
    args+=(--quiet --build-dir "$build" --mtime 2026-05-04T03:02:01 --url https://www.agree.example/)
    "$linux_packer" "${args[@]}" pkg "linux-$name.exe" >"linux-$name.log" 2>&1 ||
        { echo "FAIL $name: the Linux packer: $(cat "linux-$name.log")"; failures=$((failures + 1)); continue; }
    "${emulator[@]}" "$windows_packer" "${args[@]}" pkg "windows-$name.exe" >"windows-$name.log" 2>&1 ||
        { echo "FAIL $name: the Windows packer: $(cat "windows-$name.log")"; failures=$((failures + 1)); continue; }
    if cmp -s "linux-$name.exe" "windows-$name.exe"; then
        echo "ok   $name: the same $(stat -c %s "linux-$name.exe") bytes from both packers"
    else
        echo "FAIL $name: the installers differ: $(cmp "linux-$name.exe" "windows-$name.exe" | head -1)"
        failures=$((failures + 1))
    fi
done <<'ROWS'
default
deflate --method deflate
lzma-1  --method lzma --level 1
ROWS

[ "$failures" -eq 0 ]
