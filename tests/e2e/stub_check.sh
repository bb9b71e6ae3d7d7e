#!/usr/bin/env bash
# Checks built Windows executables for what makes them safe stubs:
# - no byte-exact end-of-central-directory signature (50 4B 05 06) anywhere,
#   so that a bare stub never passes for an archive; a find is reported with
#   its offset and the section that holds it;
# - with --imports (the installer, stubzip), that the executable imports the
#   ordinary way only kernel32, user32, gdi32, advapi32 and msvcrt: any other
#   DLL, or one it pulls in, could be searched for beside the executable first;
# - with --limit=BYTES, that no executable is larger than BYTES: the stub is
#   part of every download made with it.
# Usage: stub_check.sh [--imports] [--limit=BYTES] EXE...   (OBJDUMP: an objdump that reads PE files)
set -uo pipefail
objdump=${OBJDUMP:-objdump}
check_imports=0
limit=
while [ $# -gt 0 ]; do
    case $1 in
    --imports) check_imports=1 ;;
    --limit=*) limit=${1#--limit=} ;;
    '') ;;  # an option the build left out
    *) break ;;
    esac
    shift
done
status=0
for exe in "$@"; do
    if [ -n "$limit" ]; then
        size=$(stat -c %s "$exe")
        if [ "$size" -gt "$limit" ]; then
            echo "FAIL $exe: $size bytes, more than the limit of $limit"
            status=1
        else
            echo "ok   $exe: $size bytes, within the limit of $limit"
        fi
    fi
    found=$(python3 - "$exe" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
signature = bytes((0x50, 0x4B, 0x05, 0x06))
at = data.find(signature)
while at >= 0:
    print(at)
    at = data.find(signature, at + 1)
PY
)
    if [ -n "$found" ]; then
        status=1
        for offset in $found; do
            echo "FAIL $exe: end-record signature at file offset $offset"
        done
        "$objdump" -h "$exe" | sed -n '/Idx/,$p'
    else
        echo "ok   $exe: no end-record signature"
    fi
    if [ $check_imports = 1 ]; then
        # The system's known DLLs that every windowed process has loaded
        # before its first line; the rest is delay-loaded from the system
        # folder once the search is limited to it.
        allowed='^(kernel32|user32|gdi32|advapi32|msvcrt)\.dll$'
        for dll in $("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
            if ! [[ $dll =~ $allowed ]]; then
                echo "FAIL $exe: imports $dll, which could be loaded from beside the executable"
                status=1
            fi
        done
        [ $status = 0 ] && echo "ok   $exe: imports only system libraries"
    fi
done
exit $status
