#!/usr/bin/env python3
"""Turn the JSON of bench/strings/search_bench into the tables of bench/README.md.

    ZEF_CORPUS=../shared/bench-corpus build/bench/bench/search_bench \
        --benchmark_repetitions=3 --benchmark_out=search.json --benchmark_out_format=json
    tools/bench_table.py search.json [glibc-sse2.json]

Benchmarks are named OP[/PARAM]/NEEDLE/SIDE/SIZE; SIDE is sse2 (the SSE2
kernel), zef (the entry, with the tier the processor gets) or a peer. With
repetitions, the median of each is used. A second file (the same program run
with glibc held to its SSE2 code through GLIBC_TUNABLES) adds the columns
against glibc's SSE2 functions; where that run timed the SSE2 kernel too, its
own figure is used, so that each ratio comes from one run.
"""
import json
import re
import sys
from collections import defaultdict

SIZES = [16, 256, 4096, 65536, 1 << 20, 16 << 20]
SIZE_NAMES = {16: "16 B", 256: "256 B", 4096: "4 KiB", 65536: "64 KiB", 1 << 20: "1 MiB", 16 << 20: "16 MiB"}
OURS = ("sse2", "ssse3", "zef")


def load(path):
    """{(group, side, size): MB/s}, medians where there are repetitions."""
    data = json.load(open(path))
    runs = defaultdict(list)
    medians = {}
    for b in data["benchmarks"]:
        if "bytes_per_second" not in b:
            continue
        parts = b["run_name"].split("/")
        size = int(parts[-1])
        side = parts[-2]
        group = "/".join(parts[:-2])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[(group, side, size)] = b["bytes_per_second"] / 1e6
            continue
        runs[(group, side, size)].append(b["bytes_per_second"] / 1e6)
    out = {}
    for key, values in runs.items():
        values.sort()
        out[key] = medians.get(key, values[len(values) // 2])
    return out


def peers_of(data, group):
    return sorted({side for (g, side, _) in data if g == group and side not in OURS})


def sse2_of(data, sse2data, group, size):
    """The SSE2 kernel's figure for the ratio against glibc's SSE2 code."""
    return sse2data.get((group, "sse2", size)) or data.get((group, "sse2", size))


def ratio(a, b):
    return f"{a / b:.2f}x" if a and b else "-"


def mbs(v):
    return f"{v:,.0f}" if v else "-"


def detail(data, groups, sse2data=None):
    print("| operation | needle | peer | size | sse2 MB/s | zef MB/s | peer MB/s | sse2/peer | zef/peer |"
          + (" glibc SSE2 MB/s | sse2/glibc SSE2 |" if sse2data else ""))
    print("|---|---|---|---|---|---|---|---|---|" + ("---|---|" if sse2data else ""))
    for group in groups:
        op, needle = group.rsplit("/", 1)
        for peer in peers_of(data, group):
            for size in SIZES:
                s = data.get((group, "sse2", size))
                z = data.get((group, "zef", size))
                p = data.get((group, peer, size))
                if p is None:
                    continue
                row = f"| {op} | {needle} | {peer} | {SIZE_NAMES[size]} | {mbs(s)} | {mbs(z)} | {mbs(p)} | {ratio(s, p)} | {ratio(z, p)} |"
                if sse2data:
                    g = sse2data.get((group, peer, size))
                    row += f" {mbs(g)} | {ratio(sse2_of(data, sse2data, group, size), g)} |"
                print(row)


def targets(data, groups, sizes, sse2data=None):
    head = "| operation | needle | peer | " + " | ".join(f"sse2/peer {SIZE_NAMES[s]}" for s in sizes)
    head += " | " + " | ".join(f"zef/peer {SIZE_NAMES[s]}" for s in sizes)
    if sse2data:
        head += " | " + " | ".join(f"sse2/glibc SSE2 {SIZE_NAMES[s]}" for s in sizes)
    print(head + " |")
    print("|---|---|---|" + "---|" * (len(sizes) * (3 if sse2data else 2)))
    for group in groups:
        op, needle = group.rsplit("/", 1)
        for peer in peers_of(data, group):
            cells = [ratio(data.get((group, "sse2", s)), data.get((group, peer, s))) for s in sizes]
            cells += [ratio(data.get((group, "zef", s)), data.get((group, peer, s))) for s in sizes]
            if sse2data:
                cells += [ratio(sse2_of(data, sse2data, group, s), sse2data.get((group, peer, s))) for s in sizes]
            print(f"| {op} | {needle} | {peer} | " + " | ".join(cells) + " |")


def main():
    data = load(sys.argv[1])
    sse2data = load(sys.argv[2]) if len(sys.argv) > 2 else None
    # k4 before k16: numbers in the names sort as numbers.
    groups = sorted({g for (g, _, _) in data},
                    key=lambda g: [int(t) if t.isdigit() else t for t in re.split(r"(\d+)", g)])
    # The element searches are held to glibc from 64 KiB up, against the
    # functions the process gets and against glibc's SSE2 code; the substring
    # and set searches at every size.
    print("### Targets (ratios, medians)\n")
    targets(data, [g for g in groups if g.startswith(("FindC_8u/", "FindRevC_8u/"))], SIZES[3:], sse2data)
    print()
    targets(data, [g for g in groups if g.startswith(("Find_8u/", "FindCAny_8u/"))], SIZES)
    print("\n### Every operation, MB/s (medians)\n")
    shown = [g for g in groups if not any(f"/{p}/" in g + "/" for p in
                                          ("k4", "k8", "k32", "k64", "m2", "m4", "m16"))]
    detail(data, shown, sse2data)


if __name__ == "__main__":
    main()
