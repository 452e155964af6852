#!/usr/bin/env bash
# zefs grep on many threads prints byte for byte what one thread prints: a
# file large enough to be cut into pieces (lines of every length, a line
# longer than the read block, a NUL byte in a late line, no final line feed),
# a tree of many small files, and the options that change what a piece
# reports (-c, -v, -o, -n, colour, -i, several patterns, a binary file).
set -u
zefs=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

python3 - "$tmp" <<'PY'
import os, random, sys
random.seed(11)
root = sys.argv[1]
words = "sea lamp keeper Holmes wind ink spray watson page log night storm singing".split()
out = bytearray()
while len(out) < 24 << 20:
    n = random.choice((0, 1, 3, 8, 20, 60))
    out += (" ".join(random.choice(words) for _ in range(n)) + "\n").encode()
    if random.random() < 0.00002:
        out += b"x" * (3 << 20) + b" Holmes\n"
open(root + "/big.txt", "wb").write(bytes(out) + b"last Holmes")
open(root + "/late-nul.txt", "wb").write(bytes(out) + b"Holmes \x00 here\n" + b"Holmes again\n")
open(root + "/binary.dat", "wb").write(b"\x00" + bytes(out[:9 << 20]))
os.makedirs(root + "/tree")
for d in range(20):
    os.makedirs(f"{root}/tree/d{d:02}")
    for f in range(60):
        body = " ".join(random.choice(words) for _ in range(random.randint(0, 400)))
        open(f"{root}/tree/d{d:02}/f{f:02}.txt", "w").write(body.replace("ink", "ink\n"))
PY

# A nested tree whose directories mix files and subdirectories in name order
# (a directory "a" sorts before a file "a.txt" beside it, though the whole
# path "a.txt" sorts before "a/x"), with empty directories, a link back up
# (never followed), a dangling link and a pipe (skipped): the files, in the
# order a walk of each directory's sorted names meets them, and their line
# counts, are what `-rc ''` must print.
python3 - "$tmp" <<'PY'
import os, random, stat, sys
random.seed(12)
root = sys.argv[1] + "/nest"
def fill(d, depth):
    os.makedirs(d, exist_ok=True)
    for name in random.sample(["a", "a.txt", "b", "b-c", "b.c", "c", "Z", "m.txt", "n"], random.randint(2, 6)):
        path = f"{d}/{name}"
        if depth < 3 and random.random() < 0.5:
            fill(path, depth + 1)
        else:
            lines = random.randint(0, 30)
            open(path, "w").write("line\n" * lines + ("tail" if random.random() < 0.3 else ""))
fill(root, 0)
os.makedirs(root + "/empty")
os.symlink("..", root + "/up")
os.symlink("missing", root + "/dangling")
os.mkfifo(root + "/pipe")
def walk(d, shown, out):
    for name in sorted(os.listdir(d)):
        path, show = f"{d}/{name}", f"{shown}/{name}"
        st = os.lstat(path)
        if stat.S_ISDIR(st.st_mode):
            walk(path, show, out)
        elif stat.S_ISREG(st.st_mode):
            data = open(path, "rb").read()
            lines = data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)
            out.append(f"{show}:{lines}")
out = []
walk(root, "nest", out)
open(sys.argv[1] + "/nest.expected", "w").write("\n".join(out) + "\n")
PY

same() {  # same DESCRIPTION -- ARGS...
    local what=$1; shift 2
    "$zefs" grep -j 1 "$@" >"$tmp/one" 2>&1; local s1=$?
    "$zefs" grep -j 8 "$@" >"$tmp/many" 2>&1; local s8=$?
    if ! cmp -s "$tmp/one" "$tmp/many" || [[ $s1 -ne $s8 ]]; then
        echo "FAIL: $what (zefs grep $*): -j 1 and -j 8 differ (status $s1, $s8)"
        cmp "$tmp/one" "$tmp/many" | head -3
        fail=1
    fi
    [[ -s $tmp/one ]] || { echo "FAIL: $what: no output to compare"; fail=1; }
}

cd "$tmp"
same "lines" -- Holmes big.txt
same "line numbers" -- -n Holmes big.txt
same "line numbers, coloured, of the lines without" -- -nv --color=always e big.txt
same "line numbers of every match" -- -no 'st\w+' big.txt
same "count" -- -c Holmes big.txt
same "count, ignoring case" -- -ci holmes big.txt
same "inverted" -- -v Holmes big.txt
same "inverted count" -- -vc e big.txt
same "only matching" -- -o 'sing\w*' big.txt
same "colour" -- --color=always 'Holmes|watson' big.txt
same "several patterns" -- -c -e Holmes -e 'st.rm' -e '^ink' big.txt
same "word pattern" -- '\b\w+ing\b' big.txt
same "every line" -- -c '' big.txt
same "a NUL late in the file" -- Holmes late-nul.txt
same "a NUL late in the file, numbered" -- -n Holmes late-nul.txt
same "a NUL late in the file, counted" -- -c Holmes late-nul.txt
same "binary file" -- Holmes binary.dat big.txt
same "several files" -- -c keeper big.txt late-nul.txt binary.dat
same "tree" -- -r Holmes tree
same "tree, counted" -- -rc 'lamp ink' tree
same "tree, listed" -- -rl storm tree
same "tree, unlisted" -- -rL storm tree
same "nested tree" -- -rc '' nest
"$zefs" grep -j 8 -rc '' nest >"$tmp/nest.out" 2>&1
if ! cmp -s "$tmp/nest.expected" "$tmp/nest.out"; then
    echo "FAIL: zefs grep -rc '' nest lists other files, or in another order, than a walk of sorted names"
    diff "$tmp/nest.expected" "$tmp/nest.out" | head -5
    fail=1
fi
[[ $fail -eq 0 ]] && echo ok
exit $fail
