#!/usr/bin/env python3
"""Times zefs grep against GNU grep and ripgrep on the same input.

usage: bench/cli/grep_bench.py [--zefs PATH] [--before PATH] [--reps N] [--corpus DIR] [--keep DIR]

Not a test: it prints a table of wall-clock times (the median of N runs
after one warm-up each, the commands of one row run in turn, round after
round, so that a change in the machine's load falls on all of them alike)
and the ratios zefs / peer (below 1: zefs is faster), each as the ratio of
the medians and, in brackets, of the fastest runs. Each command's output
goes into a file, not to /dev/null, where GNU grep may stop at the first
match. --before names a second zefs (an earlier build) that runs in the
same rounds, for a change's figures before and after.

The inputs are built at run time from the benchmark corpus beside the clone
(../shared/bench-corpus, or --corpus): a file of about 200 MB, english.txt
repeated 40 times, and a tree of 10,000 small files cut from it. They are
made in a temporary directory (or in --keep, and kept there for the next
run) and never copied into the repository.

Single-file rows run one thread (zefs -j 1, rg -j 1; GNU grep has one); the
-r row runs zefs and ripgrep on every core. GNU grep runs with -P for the
regular-expression row, the only form of it that has \\b, \\w and +. zefs
prints the files of -r in name order; ripgrep in the order its threads
finish (asking it to sort makes it use one thread).

Needs GNU grep and ripgrep (Debian packages grep and ripgrep).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PACKAGES = ["grep", "ripgrep"]

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def build_inputs(corpus, work):
    big = os.path.join(work, "english200.txt")
    tree = os.path.join(work, "tree")
    text = open(os.path.join(corpus, "english.txt"), "rb").read()
    if not os.path.exists(big):
        with open(big + ".part", "wb") as f:
            for _ in range(40):
                f.write(text)
        os.rename(big + ".part", big)
    if not os.path.isdir(tree):
        os.makedirs(tree + ".part")
        # 10,000 files of 500 bytes to 4 KB, in 100 directories, cut at line ends.
        pos = 0
        for k in range(10000):
            size = 500 + (k * 7919) % 3500
            end = text.find(b"\n", pos + size)
            if end < 0:
                pos, end = 0, text.find(b"\n", size)
            d = os.path.join(tree + ".part", f"d{k // 100:02}")
            os.makedirs(d, exist_ok=True)
            with open(os.path.join(d, f"f{k % 100:02}.txt"), "wb") as f:
                f.write(text[pos:end + 1])
            pos = end + 1
        os.rename(tree + ".part", tree)
    return big, tree


def with_before(cmds, before):
    """The row's commands with the earlier zefs after the first one."""
    if not before:
        return cmds
    tool, argv = cmds[0]
    return [cmds[0], ("zefs before", [before] + argv[1:])] + cmds[1:]


# A list of 100 common English nouns for the -F -f row: most lines of the
# text hold one of them, so the row weighs what each matching line costs as
# much as the scan between them.
WORDS = """time people year way day man thing woman life child world school state family student group country
problem hand part place case week company system program question work government number night point home
water room mother area money story fact month lot right study book eye job word business issue side kind head
house service friend father power hour game line end member law car city community name president team minute
idea kid body information back parent face others level office door health person art war history party
result change morning reason research girl guy moment air teacher force education""".split()


def rows(zefs, big, tree, words):
    """(title, [(tool, argv)...]); the first command of a row is zefs."""
    names = ["-e", "Holmes", "-e", "Watson", "-e", "Lestrade"]
    return [
        ("`-c Holmes`", [("zefs", [zefs, "grep", "-j", "1", "-c", "Holmes", big]),
                         ("GNU grep", ["grep", "-c", "Holmes", big]),
                         ("ripgrep", ["rg", "-j", "1", "-c", "Holmes", big])]),
        ("`-ci holmes`", [("zefs", [zefs, "grep", "-j", "1", "-ci", "holmes", big]),
                          ("GNU grep", ["grep", "-ci", "holmes", big]),
                          ("ripgrep", ["rg", "-j", "1", "-ci", "holmes", big])]),
        ("`-cF 'Mr. Holmes'`", [("zefs", [zefs, "grep", "-j", "1", "-cF", "Mr. Holmes", big]),
                                ("GNU grep", ["grep", "-cF", "Mr. Holmes", big]),
                                ("ripgrep", ["rg", "-j", "1", "-cF", "Mr. Holmes", big])]),
        ("`-c -e Holmes -e Watson -e Lestrade`",
         [("zefs", [zefs, "grep", "-j", "1", "-c"] + names + [big]),
          ("GNU grep", ["grep", "-c"] + names + [big]),
          ("ripgrep", ["rg", "-j", "1", "-c"] + names + [big])]),
        ("`-c 'Pierre\\|Natasha\\|Andrew'`",  # \| keeps the table's columns
         [("zefs", [zefs, "grep", "-j", "1", "-c", "Pierre|Natasha|Andrew", big]),
          ("GNU grep", ["grep", "-cE", "Pierre|Natasha|Andrew", big]),
          ("ripgrep", ["rg", "-j", "1", "-c", "Pierre|Natasha|Andrew", big])]),
        ("`-cF -f` 100 words", [("zefs", [zefs, "grep", "-j", "1", "-cF", "-f", words, big]),
                                 ("GNU grep", ["grep", "-cF", "-f", words, big]),
                                 ("ripgrep", ["rg", "-j", "1", "-cF", "-f", words, big])]),
        ("`-c '\\b\\w+ing\\b'`", [("zefs", [zefs, "grep", "-j", "1", "-c", r"\b\w+ing\b", big]),
                                 ("GNU grep", ["grep", "-cP", r"\b\w+ing\b", big]),
                                 ("ripgrep", ["rg", "-j", "1", "-c", r"\b\w+ing\b", big])]),
        ("`-c Holmes`, all cores", [("zefs", [zefs, "grep", "-c", "Holmes", big]),
                                    ("ripgrep", ["rg", "-c", "Holmes", big])]),
        ("`-c '\\b\\w+ing\\b'`, all cores", [("zefs", [zefs, "grep", "-c", r"\b\w+ing\b", big]),
                                            ("ripgrep", ["rg", "-c", r"\b\w+ing\b", big])]),
        ("`-r Holmes` over 10,000 files, all cores",
         [("zefs", [zefs, "grep", "-r", "Holmes", tree]),
          ("GNU grep", ["grep", "-r", "Holmes", tree]),
          ("ripgrep", ["rg", "Holmes", tree])]),
    ]


def run(argv, out):
    with open(out, "wb") as f:
        start = time.perf_counter()
        p = subprocess.run(argv, stdout=f, stderr=subprocess.DEVNULL)
        took = time.perf_counter() - start
    if p.returncode not in (0, 1):
        sys.exit(f"{' '.join(argv)}: exit status {p.returncode}")
    return took


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--zefs", default=os.path.join(ROOT, "build", "default", "cli", "zefs"))
    ap.add_argument("--before", help="an earlier zefs to time in the same rounds")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--corpus", default=os.path.join(os.path.dirname(ROOT), "shared", "bench-corpus"))
    ap.add_argument("--keep", help="build the inputs here and keep them")
    ap.add_argument("--only", action="append", help="run only the rows whose title holds this text (repeatable)")
    a = ap.parse_args()
    for tool in ("grep", "rg"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install {' '.join(PACKAGES)}")
    work = a.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    try:
        big, tree = build_inputs(a.corpus, work)
        words = os.path.join(work, "words100.txt")
        with open(words, "w") as f:
            f.write("\n".join(WORDS) + "\n")
        outs = os.path.join(work, "out")
        os.makedirs(outs, exist_ok=True)
        print(f"zefs grep against GNU grep and ripgrep, median of {a.reps} interleaved runs, seconds;")
        print("ratios of the medians, and (in brackets) of the fastest runs")
        print(f"inputs: {os.path.getsize(big) / 1e6:.0f} MB of english.txt repeated; 10,000 files\n")
        before = ["zefs before"] if a.before else []
        print("| command | zefs | " + "".join(f"{b} | " for b in before) + "GNU grep | ripgrep | zefs / GNU grep | "
              "zefs / ripgrep |" + "".join(" zefs / before |" for _ in before))
        print("|---|" + "---:|" * (5 + 2 * len(before)))
        for title, cmds in rows(a.zefs, big, tree, words):
            if a.only and not any(o in title for o in a.only):
                continue
            cmds = with_before(cmds, a.before)
            for k, (_, argv) in enumerate(cmds):
                run(argv, os.path.join(outs, f"{k}.out"))  # the warm-up
            times = [[] for _ in cmds]
            for _ in range(a.reps):
                for k, (_, argv) in enumerate(cmds):
                    times[k].append(run(argv, os.path.join(outs, f"{k}.out")))
            # The counts must agree, or the row compares different work.
            counts = [open(os.path.join(outs, f"{k}.out"), "rb").read() for k in range(len(cmds))]
            note = ""
            if any("-c" in " ".join(argv) for _, argv in cmds) and len(set(counts)) > 1:
                note = " (outputs differ)"
            med = {tool: statistics.median(t) for (tool, _), t in zip(cmds, times)}
            low = {tool: min(t) for (tool, _), t in zip(cmds, times)}
            cell = lambda tool: f"{med[tool]:.3f}" if tool in med else "-"
            ratio = lambda tool: f"{med['zefs'] / med[tool]:.2f} ({low['zefs'] / low[tool]:.2f})" if tool in med else "-"
            print(f"| {title}{note} | {cell('zefs')} | " + "".join(f"{cell(b)} | " for b in before) +
                  f"{cell('GNU grep')} | {cell('ripgrep')} | {ratio('GNU grep')} | {ratio('ripgrep')} |" +
                  "".join(f" {ratio(b)} |" for b in before))
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
