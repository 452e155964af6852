#!/usr/bin/env bash
# zefs case: Latin conversion of a UTF-8 file, byte for byte outside the 26
# letters; full conversion through UTF-16 with the library's case mapping,
# also of text longer than one piece and of bad or cut UTF-8; from a file and
# from standard input; bad arguments exit 2.
set -u
zefs=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'Hello, World! Grüße, Ärger, ÿ @[`{ 123\n' > "$dir/text"

got=$("$zefs" case --upper --latin "$dir/text") || fail "upper exited $?"
[[ $got == 'HELLO, WORLD! GRüßE, ÄRGER, ÿ @[`{ 123' ]] || fail "upper: got '$got'"
got=$("$zefs" case --latin --lower "$dir/text") || fail "lower exited $?"
[[ $got == 'hello, world! grüße, Ärger, ÿ @[`{ 123' ]] || fail "lower: got '$got'"
got=$(printf 'MiXeD' | "$zefs" case --lower --latin -) || fail "stdin exited $?"
[[ $got == 'mixed' ]] || fail "stdin: got '$got'"

# The output has exactly the input's bytes where nothing changes, and its length.
head -c 5000 /dev/urandom > "$dir/binary"
"$zefs" case --upper --latin "$dir/binary" > "$dir/out" || fail "binary exited $?"
[[ $(stat -c %s "$dir/out") -eq 5000 ]] || fail "binary: length changed"
LC_ALL=C tr 'a-z' 'A-Z' < "$dir/binary" | cmp -s - "$dir/out" || fail "binary: differs from tr"

# Full conversion: one unit to one unit, no context (final sigma and sharp s
# stay), the library's own mapping (U+0130 lowercases to i, U+0131 uppercases to I).
printf 'Grüße, Ärger, ÿ Σίσυφος ǅ İstanbul ı Привет, Ёлка 漢字 😀\n' > "$dir/full"
got=$("$zefs" case --upper "$dir/full") || fail "full upper exited $?"
[[ $got == 'GRÜßE, ÄRGER, Ÿ ΣΊΣΥΦΟς Ǆ İSTANBUL I ПРИВЕТ, ЁЛКА 漢字 😀' ]] || fail "full upper: got '$got'"
got=$("$zefs" case --lower "$dir/full") || fail "full lower exited $?"
[[ $got == 'grüße, ärger, ÿ σίσυφος ǆ istanbul ı привет, ёлка 漢字 😀' ]] || fail "full lower: got '$got'"

# Longer than one piece, with 2-, 3- and 4-byte sequences across every boundary.
for i in $(seq 1 9000); do printf 'Привет 漢😀x'; done > "$dir/long"
for i in $(seq 1 9000); do printf 'ПРИВЕТ 漢😀X'; done > "$dir/long.want"
"$zefs" case --upper - < "$dir/long" | cmp -s - "$dir/long.want" || fail "long text differs"

# A byte that begins no sequence decodes as the character of its value; a
# sequence cut off by the end of the file is copied as it is.
got=$(printf 'a\xffb' | "$zefs" case --upper - | od -An -tx1 | tr -d ' \n')
[[ $got == 41c5b842 ]] || fail "invalid byte: got $got"
got=$(printf 'a\xe6\xbc' | "$zefs" case --upper - | od -An -tx1 | tr -d ' \n')
[[ $got == 41e6bc ]] || fail "cut sequence: got $got"

for args in "" "--upper" "--upper --lower --latin $dir/text" "--latin $dir/text" "--upper --latin" \
            "--upper --latin --bogus $dir/text" "--upper --latin $dir/text $dir/text" "--upper --latin $dir/missing" "--lower $dir/missing"; do
    # shellcheck disable=SC2086
    "$zefs" case $args >/dev/null 2>&1; rc=$?
    [[ $rc -eq 2 ]] || fail "zefs case $args: exit $rc, want 2"
done
echo ok
