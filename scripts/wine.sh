#!/usr/bin/env bash
# Runs a Windows program of ours under the Wine that fits its width.
#
#   wine.sh --pick             prints the Windows tree this machine can run:
#                              win32 where 32-bit programs start, else win64
#   wine.sh win32|win64 PROGRAM [ARGS...]
#   wine.sh win32|win64 --display PROGRAM [ARGS...]
#                              the same for a program that makes windows: it
#                              gets a virtual X display when there is none
#   wine.sh win32|win64 --hold COMMAND [ARGS...]
#                              runs a Linux COMMAND that starts Windows
#                              programs one after another with one Wine
#                              server for all of them (see below)
#
# Some machines cannot execute 32-bit Linux programs at all, so 32-bit Wine
# never starts there while 64-bit Wine does. Debian's `wine` command picks the
# 32-bit loader whenever it is installed, so we name the loader ourselves.
# A 64-bit prefix cannot hold a 32-bit one's programs: the prefix defaults to
# one per width below build/ and is made on first use (WINEPREFIX overrides it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

runs_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

case ${1:-} in
--pick)
    if runs_32bit; then echo win32; else echo win64; fi
    exit 0
    ;;
win32) loader=/usr/lib/wine/wine ;;
win64) loader=/usr/lib/wine/wine64 ;;
*)
    echo "usage: wine.sh --pick | wine.sh win32|win64 [--display] PROGRAM [ARGS...] | wine.sh win32|win64 --hold COMMAND [ARGS...]" >&2
    exit 2
    ;;
esac
export WINEARCH=$1 WINELOADER=$loader
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-$1}
export WINEDEBUG=${WINEDEBUG:--all}
shift

# A new prefix takes about 20 s to set up; callers running at once wait for
# the first one.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            "$loader" wineboot -i >/dev/null 2>&1 || true
            wineserver -w
            # wineboot links Desktop, Documents and the other shell folders
            # to the user's real home folder: shortcuts and files our
            # programs write there must stay inside the prefix.
            find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l 2>/dev/null |
                while read -r link; do rm -f "$link" && mkdir -p "$link"; done
        fi
    ) 9>"$WINEPREFIX.lock"
fi

[ $# -gt 0 ] || exit 0

# Debian's wineserver command gives the server no time to stay once its last
# program has ended. A program that connects just as that server is closing
# dies at once with "wine client error: recvmsg: Connection reset by peer",
# and a script starting programs one after another meets that moment now and
# then. Held, the prefix gets a server of its own for the whole command: the
# previous one is waited for, the new one stays a minute after each program
# ends, and it is stopped (which writes the registry out) and waited for
# when the command is done. (A minute, not for ever: a command killed
# outright leaves its server behind, and the next one waits for it to end.)
# STUB_WINE_HELD names the held prefix, so that a script that holds itself
# sees that it already runs held.
if [ "$1" = --hold ]; then
    shift
    export STUB_WINE_HELD=$WINEPREFIX
    for attempt in 1 2 3; do
        wineserver -w
        # This fails when another server started in between.
        wineserver -p60 && break
        [ $attempt -lt 3 ] || { echo "wine.sh: no Wine server of our own for $WINEPREFIX" >&2; exit 1; }
    done
    status=0
    "$@" || status=$?
    wineserver -k 2>/dev/null || true
    wineserver -w
    exit $status
fi

# A prefix's Wine server keeps the display of the program that started it for
# every program after it: one started by a console program has none, and
# windows made then fail. So a program that makes windows on a virtual
# display of its own first waits for the server to end.
if [ "$1" = --display ]; then
    shift
    if [ -z "${DISPLAY:-}" ]; then
        wineserver -w
        exec xvfb-run -a -s "-screen 0 1024x768x24" "$loader" "$@"
    fi
fi
exec "$loader" "$@"
