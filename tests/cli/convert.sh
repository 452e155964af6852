#!/usr/bin/env bash
# zefs convert: UTF-8 <-> UTF-16 in chunks. Every chunk size gives the same
# bytes as one chunk for the whole file (no character lost or split at a
# boundary), valid text matches Python's codecs, the big-endian round trip
# gives the input back, and invalid bytes convert one by one with a warning
# that counts them (or, with --strict, end the output).
set -u
zefs=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Mixed text: ASCII runs, 2-, 3- and 4-byte forms, repeated past the default
# 64 KiB chunk.
python3 - "$tmp/text.txt" <<'PY'
import sys
line = "plain ascii line, then caf\u00e9 \u0436\u0443\u043a \u4e2d\u6587 \U0001F600\U0001F680 end\n"
open(sys.argv[1], "w", encoding="utf-8").write(line * 3000)
PY
python3 -c 'import sys; d=open(sys.argv[1],"rb").read().decode("utf-8"); open(sys.argv[2],"wb").write(d.encode("utf-16-le")); open(sys.argv[3],"wb").write(d.encode("utf-16-be"))' \
    "$tmp/text.txt" "$tmp/want.le" "$tmp/want.be"
[ "$(stat -c %s "$tmp/text.txt")" -gt 65536 ] || fail "the text must be larger than one chunk"

for chunk in 1 2 3 5 7 64 4097 ""; do
    opt=${chunk:+--chunk $chunk}
    "$zefs" convert --to-utf16le $opt "$tmp/text.txt" > "$tmp/out.le" || fail "to-utf16le $opt"
    cmp -s "$tmp/out.le" "$tmp/want.le" || fail "to-utf16le $opt differs from the reference"
    "$zefs" convert --to-utf16be $opt "$tmp/text.txt" > "$tmp/out.be" || fail "to-utf16be $opt"
    cmp -s "$tmp/out.be" "$tmp/want.be" || fail "to-utf16be $opt differs from the reference"
    "$zefs" convert --to-utf8 $opt "$tmp/want.le" > "$tmp/back" || fail "to-utf8 $opt"
    cmp -s "$tmp/back" "$tmp/text.txt" || fail "to-utf8 $opt does not give the text back"
    "$zefs" convert --to-utf8 --from-utf16be $opt "$tmp/want.be" > "$tmp/back" || fail "to-utf8 --from-utf16be $opt"
    cmp -s "$tmp/back" "$tmp/text.txt" || fail "to-utf8 --from-utf16be $opt does not give the text back"
done

# Machine order on this (little-endian) machine, and standard input.
"$zefs" convert --to-utf16 - < "$tmp/text.txt" > "$tmp/out" || fail "to-utf16 from stdin"
cmp -s "$tmp/out" "$tmp/want.le" || fail "to-utf16 is not the machine's order"

# Invalid bytes convert one by one, also a sequence cut off by the end of
# the file (with a warning), whatever the chunk size.
printf 'a\xc0\x80b\xe2\x82' > "$tmp/bad.txt"
for chunk in 1 2 ""; do
    opt=${chunk:+--chunk $chunk}
    "$zefs" convert --to-utf16le $opt "$tmp/bad.txt" > "$tmp/out" 2> "$tmp/err" || fail "invalid input must not fail"
    got=$(od -An -tx1 "$tmp/out" | tr -d ' \n')
    [ "$got" = "6100c00080006200e2008200" ] || fail "invalid bytes $opt: got $got"
    grep -q "ends inside a UTF-8 sequence" "$tmp/err" || fail "no warning for the cut-off sequence"
done

# A lone surrogate keeps its own 3-byte form; an odd byte count is reported.
printf '\x00\xd8\x41\x00' > "$tmp/lone.le"
got=$("$zefs" convert --to-utf8 --chunk 2 "$tmp/lone.le" | od -An -tx1 | tr -d ' \n')
[ "$got" = "eda08041" ] || fail "lone surrogate: got $got"
printf 'A\x00B' > "$tmp/odd.le"
"$zefs" convert --to-utf8 "$tmp/odd.le" > "$tmp/out" 2>/dev/null; [ $? -eq 1 ] || fail "an odd byte count must exit 1"
[ "$(cat "$tmp/out")" = "A" ] || fail "the whole units before the odd byte are converted"

# Invalid input: one warning with the count and the first offset, whatever
# the chunk size; --strict stops before the first invalid place (exit 2).
printf 'ok\xed\xa0\x80 \xf8\x88\x80\x80\x80 \xff\xc3\xa9' > "$tmp/bad2.txt"
for chunk in 1 3 ""; do
    opt=${chunk:+--chunk $chunk}
    "$zefs" convert --to-utf16le $opt "$tmp/bad2.txt" > /dev/null 2> "$tmp/err" || fail "bad2 $opt: exit $?"
    grep -q "^zefs convert: warning: $tmp/bad2.txt: 3 invalid UTF-8 sequences, the first at byte offset 2" "$tmp/err" ||
        fail "bad2 $opt: $(cat "$tmp/err")"
    got=$("$zefs" convert --to-utf16le --strict $opt "$tmp/bad2.txt" 2> "$tmp/err" | od -An -tx1 | tr -d ' \n')
    [ "$got" = "6f006b00" ] || fail "strict $opt: output $got"
    grep -q "bad2.txt: invalid UTF-8 at byte offset 2" "$tmp/err" || fail "strict $opt: $(cat "$tmp/err")"
done
"$zefs" convert --to-utf16le "$tmp/text.txt" > /dev/null 2> "$tmp/err" && [ ! -s "$tmp/err" ] || fail "valid text warned"
printf 'A\x00\x00\xdc\x00\xd8B\x00' > "$tmp/lone2.le"
"$zefs" convert --to-utf8 "$tmp/lone2.le" > /dev/null 2> "$tmp/err" || fail "lone surrogates: exit $?"
grep -q "2 invalid UTF-16 sequences, the first at byte offset 2" "$tmp/err" || fail "lone surrogates: $(cat "$tmp/err")"
got=$("$zefs" convert --to-utf8 --strict "$tmp/lone2.le" 2>/dev/null); [ $? -eq 2 ] && [ "$got" = A ] || fail "strict UTF-16"
"$zefs" convert --help | grep -q -- '--strict' || fail "--help"

# Usage errors.
"$zefs" convert "$tmp/text.txt" 2>/dev/null; [ $? -eq 2 ] || fail "no direction must exit 2"
"$zefs" convert --to-utf8 /no/such/file 2>/dev/null; [ $? -eq 2 ] || fail "a missing file must exit 2"
echo ok
