#!/usr/bin/env bash
# Makes a delay-load import library for a system DLL from MinGW's ordinary
# import library of it: every function it names, resolved at the first call
# instead of when the program starts. A DLL that the program imports the
# ordinary way is looked for before the program's first line runs, beside
# the program first when it is not one of the system's known DLLs (nor are,
# on every system, all the DLLs it pulls in); loaded at the first call, after
# the program has limited the search to the system folder, it can come from
# there alone.
# Usage: delay_library.sh NM DLLTOOL IMPORT_LIBRARY DLL_NAME OUTPUT [--x86]
set -euo pipefail
nm=$1 dlltool=$2 import=$3 dll=$4 output=$5 x86=${6:-}
def=${output%.a}.def
{
    echo "LIBRARY $dll"
    echo EXPORTS
    # The functions: on 32-bit x86 their names carry a leading underscore and
    # the stdcall size (_ShellExecuteW@24), which dlltool's -k keeps out of the
    # name looked up at run time.
    if [ "$x86" = --x86 ]; then
        "$nm" "$import" | sed -n 's/^[0-9a-f]* T _//p' | sort -u
    else
        "$nm" "$import" | sed -n 's/^[0-9a-f]* T //p' | sort -u
    fi
} >"$def"
"$dlltool" -k -d "$def" -D "$dll" -y "$output"
