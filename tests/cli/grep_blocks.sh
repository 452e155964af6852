#!/usr/bin/env bash
# zefs grep's block search and its literal shortcuts find exactly the lines
# that the engine finds line by line (--per-line, the definition): random
# patterns of a small grammar (literals, classes, negated classes, \s \w \b,
# anchors, groups, alternatives, quantifiers, lookarounds, back references)
# over random lines of a small alphabet, with -n, -v, -i, -w, -x and lists.
# The seed is printed; a failure names the pattern and the options.
set -u
zefs=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$zefs" "$tmp" <<'PY'
import os, random, subprocess, sys
zefs, tmp = sys.argv[1], sys.argv[2]
seed = int(os.environ.get("ZEF_SEED", "20261226"))
print(f"seed {seed}")
rnd = random.Random(seed)

alphabet = ["a", "b", "c", "ab", " ", "  ", "x", "_", "-", ".", "é", "É", "М", "м", "1", "\t"]
def line():
    return "".join(rnd.choice(alphabet) for _ in range(rnd.randint(0, 12)))
text = "\n".join(line() for _ in range(400)) + "\n" + "".join(line() for _ in range(3))  # last line without LF
path = os.path.join(tmp, "in.txt")
open(path, "w", encoding="utf-8").write(text)

atoms = ["a", "b", "c", "ab", "é", "М", "м", " ", "x", r"\.", ".", "[ab]", "[^a]", "[a-c ]", r"\s", r"\w",
         r"\W", r"\d", r"\S", r"\b", r"\B", "^", "$", "(a|b)", "(?:ab|c)", "(a)", "(?=a)", "(?!b)", "(?<=a)",
         "(?<!b)", r"\1", "[é]", "\\x{e9}", "[[:alpha:]]", "a\\sb", r"\A", r"\z", "(?i)a"]
quants = ["", "", "", "?", "*", "+", "{2}", "{0,2}", "*?", "+"]
def pattern():
    parts = []
    for _ in range(rnd.randint(1, 4)):
        a = rnd.choice(atoms)
        q = rnd.choice(quants) if a not in ("^", "$", r"\b", r"\B", r"\A", r"\z") else ""
        parts.append(a + q)
    p = "".join(parts)
    if rnd.random() < 0.15:
        p += "|" + rnd.choice(atoms)
    if r"\1" in p and "(a)" not in p:
        p = "(a)" + p
    return p

def run(args):
    r = subprocess.run([zefs, "grep", "-j", "1"] + args, capture_output=True)
    return r.returncode, r.stdout

options = [["-n"], ["-c", "-v"], ["-n", "-i"], ["-c", "-w"], ["-n", "-x"], ["-c", "-i", "-v"], ["-o", "-n"]]
failures = 0
for k in range(300):
    pats = [pattern() for _ in range(1 if rnd.random() < 0.8 else rnd.randint(2, 3))]
    args = [a for p in pats for a in ("-e", p)]
    opts = rnd.choice(options)
    fast = run(opts + args + [path])
    slow = run(["--per-line"] + opts + args + [path])
    if fast != slow:
        failures += 1
        print(f"FAIL: zefs grep {' '.join(opts)} {' '.join(repr(p) for p in pats)}: block search and --per-line differ")
        print(f"  block:    status {fast[0]}, {fast[1][:200]!r}")
        print(f"  per line: status {slow[0]}, {slow[1][:200]!r}")
        if failures > 5:
            break
    # The same with fixed strings.
    lit = [rnd.choice(["ab", "a.", "é", "М", " b", "x_", "a b", "(a"])]
    for o in (["-c", "-F"], ["-c", "-F", "-i"], ["-n", "-F", "-w"]):
        fast = run(o + ["-e", lit[0], path])
        slow = run(["--per-line"] + o + ["-e", lit[0], path])
        if fast != slow:
            failures += 1
            print(f"FAIL: zefs grep {' '.join(o)} {lit[0]!r}: block search and --per-line differ")
# Lists of literals, which the block search takes in groups of up to 32,
# one pass a group: -F lists from a file and -e lists (where a `.` makes a
# pattern that is no literal, searched beside the groups), short and long
# lists, words that begin alike, one-byte words, and the options under
# which a literal only narrows the lines (-w, -x) or folds (-i).
words = ["ab", "a", "b", "ba", "abc", "cab", "é", "М", "м", "x", "a b", "ab.", "1", "_x", "abab", "c c", "éa",
         "Мм", "  "]
list_path = os.path.join(tmp, "list.txt")
for k in range(150):
    lits = [rnd.choice(words) + rnd.choice(["", "", "a", "b", "c"]) for _ in range(rnd.choice([2, 3, 5, 8, 9, 17, 33, 40]))]
    open(list_path, "w", encoding="utf-8").write("\n".join(lits) + "\n")
    opts = rnd.choice([["-c"], ["-n"], ["-c", "-i"], ["-o", "-n"], ["-c", "-w"], ["-n", "-x"], ["-c", "-v"]])
    # ...and the same words as one pattern of alternatives (a|b|c), whose
    # runs the block search also takes into its groups.
    for form in (["-F", "-f", list_path], [a for l in lits for a in ("-e", l)], ["-e", "|".join(lits)]):
        fast = run(opts + form + [path])
        slow = run(["--per-line"] + opts + form + [path])
        if fast != slow:
            failures += 1
            print(f"FAIL: zefs grep {' '.join(opts)} {form[0]} of {lits!r}: block search and --per-line differ")
print("ok" if failures == 0 else f"{failures} failures")
sys.exit(1 if failures else 0)
PY
