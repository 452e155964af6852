#!/usr/bin/env bash
# zefs split -d SEP: the pieces of each line, in brackets, with the library's
# rules for empty pieces; long lines with many pieces go through in batches,
# and pieces longer than a batch's destination are taken again alone.
set -u
zefs=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'a,b,,c\n,lead\ntrail,\n\nplain\nlast,no newline' > "$tmp/in.csv"
cat > "$tmp/want" <<'OUT'
[a] [b] [] [c]
[] [lead]
[trail]

[plain]
[last] [no newline]
OUT
"$zefs" split -d , "$tmp/in.csv" > "$tmp/got" || fail "split failed"
diff "$tmp/want" "$tmp/got" || fail "pieces differ"

# A tab separator, and standard input.
printf 'x\ty\n' | "$zefs" split -d '\t' > "$tmp/got" || fail "split from stdin"
[ "$(cat "$tmp/got")" = "[x] [y]" ] || fail "tab: got $(cat "$tmp/got")"

# More pieces than one batch of destinations, checked against a plain split.
python3 -c 'print(",".join("f%d" % i for i in range(1000)) + ",,x")' > "$tmp/long"
python3 -c 'print(" ".join("[f%d]" % i for i in range(1000)) + " [] [x]")' > "$tmp/want"
"$zefs" split -d , "$tmp/long" > "$tmp/got" || fail "long line"
cmp -s "$tmp/want" "$tmp/got" || fail "long line pieces differ"

# Pieces longer than a destination of a batch (taken again alone), exactly
# as long as one, and a line far longer than the read block.
python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
lines = [b"f" * 5000 + b"," + b"g" * 4096 + b",h", b"," * 3 + b"x" * 4095 + b",y," + b"z" * 4097,
         b",".join(b"p%d" % i for i in range(40)), b"q" * 300000 + b"," + b"r" * 70000]
open(f"{d}/pieces", "wb").write(b"\n".join(lines) + b"\n")
def show(line):
    parts = line.split(b",")
    if parts and parts[-1] == b"": parts.pop()
    return b" ".join(b"[" + p + b"]" for p in parts)
open(f"{d}/pieces.want", "wb").write(b"\n".join(show(l) for l in lines) + b"\n")
PY
"$zefs" split -d , "$tmp/pieces" > "$tmp/got" || fail "long pieces"
cmp -s "$tmp/pieces.want" "$tmp/got" || fail "long pieces differ"

"$zefs" split "$tmp/in.csv" 2>/dev/null; [ $? -eq 2 ] || fail "no -d must exit 2"
"$zefs" split -d ab "$tmp/in.csv" 2>/dev/null; [ $? -eq 2 ] || fail "a separator of two bytes must exit 2"
"$zefs" split -d , /no/such/file 2>/dev/null; [ $? -eq 2 ] || fail "a missing file must exit 2"
echo ok
