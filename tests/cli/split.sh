#!/usr/bin/env bash
# zefs split -d SEP: the pieces of each line, in brackets, with the library's
# rules for empty pieces; long lines with many pieces go through in batches.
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

"$zefs" split "$tmp/in.csv" 2>/dev/null; [ $? -eq 2 ] || fail "no -d must exit 2"
"$zefs" split -d ab "$tmp/in.csv" 2>/dev/null; [ $? -eq 2 ] || fail "a separator of two bytes must exit 2"
"$zefs" split -d , /no/such/file 2>/dev/null; [ $? -eq 2 ] || fail "a missing file must exit 2"
echo ok
