#!/usr/bin/env bash
# The installation's pace and the window's answers on big packages, under
# Wine: (a) 200 folders of 1,000 empty files each, (b) start-up's package of
# 10,000 files and 500 MB (bench/startup_bench.sh). The test driver starts the
# installer and presses "Accept"; meanwhile bench/window_gap.exe sends the
# main window a message every few milliseconds and reports the longest time
# from a message sent to its answer, and the destination's files are counted
# from the Linux side every half second. Prints, per package, the pace (files
# a second) over the first and the last WINDOW files (10,000, or a fifth of a
# smaller package) and the longest unanswered gap. A measurement, not a test:
# nothing fails on a figure.
#
# usage: bench/pace_bench.sh BUILD_DIR ARCH WORKDIR [PACKAGES]
#   BUILD_DIR  a Windows build tree with installer.exe, make-installer.exe,
#              tests/e2e_driver.exe and bench/window_gap.exe built
#   ARCH       its width, win32 or win64 (which Wine runs it)
#   WORKDIR    where the packages are made once (shared with startup_bench.sh)
#   PACKAGES   empty200k, large10k or both (the default); sample, the sample
#              package's own payload, shows what a run costs whatever its size
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
build=$(cd "$1" && pwd) arch=$2 packages=${4:-"empty200k large10k"}
work=$(mkdir -p "$3" && cd "$3" && pwd)

windows_bench "$root" "$arch" "$work" "$0" "$@"
# Without a window manager (Xvfb has none) Wine's X11 driver waits two
# seconds for one each time a window it lets the manager handle is hidden,
# with the program's thread held: a gap of Wine's making, which Windows does
# not have. Windows left to Wine itself are hidden at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

# The packages, made once: the sample's control members without the closing
# page (the run ends at "Installation Done"), and the sample's payload with
# 200,000 empty files or start-up's 10,000 files (linked, not copied) beside.
make_package() {
    local name=$1 package=$work/pace/$1/package
    [ -f "$package/control.dat" ] && return 0
    rm -rf "$work/pace/$name" && mkdir -p "$package"
    cp -r "$root/examples/sample/control.dat" "$root/examples/sample/eula.txt" "$root/examples/sample/media" \
        "$package/"
    rm -f "$package/media/goodbye.htm"
    case $name in
    empty200k)
        cp -r "$root/examples/sample/payload" "$package/"
        python3 -c 'import os, sys
for d in range(200):
    folder = os.path.join(sys.argv[1], "bulk", "dir%03d" % d)
    os.makedirs(folder)
    for i in range(1000): open(os.path.join(folder, "file%04d" % i), "w").close()' "$package/payload"
        ;;
    sample)
        cp -r "$root/examples/sample/payload" "$package/"
        ;;
    large10k)
        startup_packages "$root" "$work"
        cp -al "$work/large/package/payload" "$package/payload"
        ;;
    esac
}
pack() {
    local setup=$work/pace/$1/setup.exe
    if [ ! "$setup" -nt "$build/installer.exe" ] || [ ! "$setup" -nt "$build/make-installer.exe" ]; then
        rm -f "$setup"
        wine "$build/make-installer.exe" --quiet --build-dir "$build" "$work/pace/$1/package" "$setup"
    fi
}

# count_files FOLDER SAMPLES STOP: writes "seconds files" lines to SAMPLES
# every half second until the file STOP exists.
count_files() {
    python3 - "$@" <<'PYTHON'
import os, sys, time
folder, samples, stop = sys.argv[1:]
def count(path):
    n = 0
    try:
        with os.scandir(path) as entries:
            for e in entries:
                n += count(e.path) if e.is_dir(follow_symlinks=False) else 1
    except FileNotFoundError:
        pass
    return n
start = time.monotonic()
with open(samples, "w") as out:
    while not os.path.exists(stop):
        out.write("%.3f %d\n" % (time.monotonic() - start, count(folder)))
        out.flush()
        time.sleep(0.5)
PYTHON
}

# pace SAMPLES: the pace over the first and the last WINDOW files, each time
# read between the two samples around it.
pace() {
    python3 - "$1" <<'PYTHON'
import sys
samples = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
total = int(samples[-1][1])
window = min(10000, total // 5)
if window < 100:
    sys.exit("%d files: too few for a pace" % total)
def when(n):
    for (t0, n0), (t1, n1) in zip(samples, samples[1:]):
        if n1 >= n:
            return t0 + (t1 - t0) * (n - n0) / (n1 - n0) if n1 > n0 else t1
    return samples[-1][0]
first = when(1)
start = window / (when(window) - first)
end = window / (when(total) - when(total - window))
whole = total / (when(total) - first)
print("%d files in %.1f s: %.0f files/s over the first %d, %.0f over the last %d (last/first %.2f), %.0f on the whole"
      % (total, when(total) - first, start, window, end, window, end / start, whole))
PYTHON
}

dest=$WINEPREFIX/drive_c/Quillon/Sample
mkdir -p "$work/pace"
for name in $packages; do
    make_package "$name"
    pack "$name"
    rm -rf "$WINEPREFIX/drive_c/Quillon" "$work/pace/$name/stop"
    count_files "$dest" "$work/pace/$name/samples" "$work/pace/$name/stop" &
    counter=$!
    wine "$build/bench/window_gap.exe" >"$work/pace/$name/gap.txt" 2>&1 &
    gap=$!
    DRIVER_TIMEOUT_S=3600 wine "$build/tests/e2e_driver.exe" "start=$(windows_path "$work/pace/$name/setup.exe")" \
        window scroll-to-max-less=0 click=Accept "dialog-has=installed here" ok exit >"$work/pace/$name/driver.txt" 2>&1 ||
        { echo "the driver failed on $name:" >&2; cat "$work/pace/$name/driver.txt" >&2; }
    wait "$gap" || true
    touch "$work/pace/$name/stop"
    wait "$counter"
    echo "$name ($arch under Wine, load $(cut -d' ' -f1-3 /proc/loadavg)):"
    echo "  pace: $(pace "$work/pace/$name/samples")"
    echo "  window: $(tr -d '\r' <"$work/pace/$name/gap.txt" | tail -1)"
    tr -d '\r' <"$work/pace/$name/gap.txt" | sed -n 's/^gap /  gap /p' | head -10
done
