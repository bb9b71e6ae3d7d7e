#!/usr/bin/env python3
"""What liblzma's settings give on a payload, member by member as the packer
compresses it: each file alone, raw LZMA1 with the end marker, the
dictionary no larger than the file, stored where that is smaller, plus the
9 bytes of the member's LZMA header. Python's lzma module runs the
machine's own liblzma, the packer's. Prints the total of each setting by
top-level folder (digits dropped) and against zlib's Deflate at level 6, stored alike.
This is for choosing the packer's settings; the installer sizes themselves
are make_installer_bench.sh's.

usage: bench/lzma_settings.py PAYLOAD_DIR
"""
import lzma
import os
import sys
import zlib
from multiprocessing import Pool

HEADER = 9
TEXT_SNIFF = 64 * 1024
SETTINGS = [
    ("preset 6 (pb=2)", {"preset": 6}),
    ("preset 9", {"preset": 9}),
    ("preset 6 extreme", {"preset": 6 | lzma.PRESET_EXTREME}),
    ("preset 9 extreme", {"preset": 9 | lzma.PRESET_EXTREME}),
    ("6, nice_len 273", {"preset": 6, "nice_len": 273}),
    ("6, pb=0", {"preset": 6, "pb": 0}),
    ("6, lc=4", {"preset": 6, "lc": 4}),
    ("6, lp=1 pb=1", {"preset": 6, "lp": 1, "pb": 1}),
    ("6, pb=0 where text", "text"),
]


def lzma_size(data, options):
    if options == "text":
        options = {"preset": 6, "pb": 0} if b"\0" not in data[:TEXT_SNIFF] else {"preset": 6}
    filters = dict(options, id=lzma.FILTER_LZMA1, dict_size=max(4096, min(len(data), 8 << 20)))
    return min(len(data), HEADER + len(lzma.compress(data, format=lzma.FORMAT_RAW, filters=[filters])))


def deflate_size(data):
    d = zlib.compressobj(6, zlib.DEFLATED, -15)
    return min(len(data), len(d.compress(data) + d.flush()))


def member_sizes(path):
    data = open(path, "rb").read()
    return [deflate_size(data)] + [lzma_size(data, options) for _, options in SETTINGS]


def main():
    root = sys.argv[1]
    files = sorted(os.path.join(d, f) for d, _, names in os.walk(root) for f in names)
    with Pool(min(6, os.cpu_count() or 1)) as pool:
        sizes = pool.map(member_sizes, files)
    groups = {}
    for path, row in zip(files, sizes):
        # By top-level folder, its digits dropped: dir00 to dir39 are one group.
        top = os.path.relpath(path, root).split(os.sep)[0]
        group = top.rstrip("0123456789") if os.path.isdir(os.path.join(root, top)) else "(files)"
        totals = groups.setdefault(group, [0] * len(row))
        for i, n in enumerate(row):
            totals[i] += n
    names = ["deflate 6"] + [name for name, _ in SETTINGS]
    total = [sum(t[i] for t in groups.values()) for i in range(len(names))]
    print("%-20s %12s %8s  %s" % ("setting", "bytes", "/deflate", "by folder"))
    for i, name in enumerate(names):
        print("%-20s %12d %8.4f  %s" % (name, total[i], total[i] / total[0],
                                        " ".join("%s=%d" % (g, t[i]) for g, t in sorted(groups.items()))))


if __name__ == "__main__":
    main()
