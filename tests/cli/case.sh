#!/usr/bin/env bash
# zefs case: Latin conversion of a UTF-8 file, byte for byte outside the 26
# letters; full conversion through UTF-16 with the library's case mapping,
# also of text longer than one piece and of bad or cut UTF-8 (with the
# warning, or --strict); from a file and from standard input; bad arguments
# exit 2.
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

# Invalid input is converted as the library decodes it, with one warning that
# counts the invalid places and names the first; --strict stops before it.
# Rows: input (printf escapes) | invalid places | first offset.
for row in 'a\xffb\xed\xa0\x80c|2|1' 'ok \xc3\xa9 text|0|' '\xc0\x80|2|0' 'x\xf4\x90\x80\x80y|1|1' 'abc\xe6\xbc|1|3'; do
    IFS='|' read -r input count first <<<"$row"
    printf "$input" | "$zefs" case --upper - > "$dir/out" 2> "$dir/err"; rc=$?
    [[ $rc -eq 0 ]] || fail "invalid input $input: exit $rc"
    if [[ $count -eq 0 ]]; then
        [[ ! -s $dir/err ]] || fail "valid input $input: warned $(cat "$dir/err")"
    else
        grep -q "^zefs case: warning: (standard input): $count invalid UTF-8 sequences\?, the first at byte offset $first" "$dir/err" ||
            fail "input $input: warning $(cat "$dir/err")"
    fi
done
got=$(printf 'ab\xffcd' | "$zefs" case --upper --strict - 2> "$dir/err"); rc=$?
[[ $rc -eq 2 && $got == AB ]] || fail "strict: exit $rc, output '$got'"
grep -q "^zefs case: (standard input): invalid UTF-8 at byte offset 2" "$dir/err" || fail "strict: $(cat "$dir/err")"
# The offset counts across the pieces the file is read in.
{ head -c 100000 /dev/zero | tr '\0' a; printf '\xff'; } > "$dir/late"
"$zefs" case --lower "$dir/late" > /dev/null 2> "$dir/err" || fail "late invalid byte: exit $?"
grep -q "1 invalid UTF-8 sequence, the first at byte offset 100000" "$dir/err" || fail "late: $(cat "$dir/err")"
"$zefs" case --upper --strict "$dir/late" > "$dir/out" 2>/dev/null; [[ $? -eq 2 ]] || fail "late strict must exit 2"
[[ $(stat -c %s "$dir/out") -eq 100000 ]] || fail "late strict: the output before the invalid byte"
"$zefs" case --upper --latin --strict "$dir/text" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "--strict with --latin"
"$zefs" case --help | grep -q '^usage: zefs case' || fail "--help"

for args in "" "--upper" "--upper --lower --latin $dir/text" "--latin $dir/text" "--upper --latin" \
            "--upper --latin --bogus $dir/text" "--upper --latin $dir/text $dir/text" "--upper --latin $dir/missing" "--lower $dir/missing"; do
    # shellcheck disable=SC2086
    "$zefs" case $args >/dev/null 2>&1; rc=$?
    [[ $rc -eq 2 ]] || fail "zefs case $args: exit $rc, want 2"
done
echo ok
