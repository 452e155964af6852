#!/usr/bin/env bash
# zefs replace: first or every match per line, templates with groups, lines
# far longer than the first destination and record array (the call is made
# again, larger), the context of a match on such a line, dense matches,
# several files, and the failures that exit with 2.
set -u
zefs=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'a12b3\nno digits\n\n7x77\n' > "$work/in.txt"
out=$("$zefs" replace -g '(\d+)' '<$1>' "$work/in.txt") || fail "exit status $?"
[[ $out == $'a<12>b<3>\nno digits\n\n<7>x<77>' ]] || fail "global: $out"

out=$("$zefs" replace '(\d+)' '[$&]' "$work/in.txt") || fail "exit status $?"
[[ $out == $'a[12]b3\nno digits\n\n[7]x77' ]] || fail "first match only: $out"

out=$(printf 'Cat cat CAT\n' | "$zefs" replace -g -i 'cat' 'dog' -) || fail "exit status $?"
[[ $out == 'dog dog dog' ]] || fail "ignore case: $out"

out=$(printf 'one two\n' | "$zefs" replace -g '(\w+)' '\$1=$1' -) || fail "exit status $?"
[[ $out == '$1=one $1=two' ]] || fail "escaped dollar: $out"

# A line end is part of the line: '$' matches before it, and the last line
# needs no line feed.
out=$(printf 'ab\nab' | "$zefs" replace 'b$' 'B' -) || fail "exit status $?"
[[ $out == $'aB\naB' ]] || fail "end of line: $out"

# Lines much longer than the first destination, with matches all along and a
# replacement longer than the match.
python3 -c 'import sys; sys.stdout.write("ab" * 300000 + "\n" + "x" * 200000 + "ab\n")' > "$work/long.txt"
python3 -c 'import sys; sys.stdout.write("<b|ab>" * 300000 + "\n" + "x" * 200000 + "<b|ab>\n")' > "$work/want.txt"
"$zefs" replace -g 'a(b)' '<$1|$&>' "$work/long.txt" > "$work/got.txt" || fail "long lines: exit status $?"
cmp -s "$work/got.txt" "$work/want.txt" || fail "long lines differ"

# Without -g only the first match of a long line changes.
python3 -c 'import sys; sys.stdout.write("x" * 100000 + "ab" * 100000 + "\n")' > "$work/first.txt"
python3 -c 'import sys; sys.stdout.write("x" * 100000 + "<>" + "ab" * 99999 + "\n")' > "$work/want1.txt"
"$zefs" replace 'ab' '<>' "$work/first.txt" > "$work/got1.txt" || fail "first match: exit status $?"
cmp -s "$work/got1.txt" "$work/want1.txt" || fail "first match in a long line differs"

# Former bug: a long line was continued as a new subject after each flush of
# the output, so '^', '\b' and look-behind saw a line start in its middle.
python3 -c 'import sys; sys.stdout.write("a" * 200000 + "\n" + "ab" * 100000 + "\n")' > "$work/ctx.txt"
for row in '^a|Q|2' '\bab|X|1' '(?<=b)a|X|99999' 'a(?=a)|c|199999' '(?<=a)a|c|199999'; do
    IFS='|' read -r re tmpl want <<<"$row"
    got=$("$zefs" replace -g "$re" "$tmpl" "$work/ctx.txt" | tr -cd "${tmpl:0:1}" | wc -c)
    [[ $got -eq $want ]] || fail "replace -g '$re' on long lines: $got replacements, want $want"
done
# An empty match at every place of a long line, and a match every other byte.
python3 -c 'import sys; sys.stdout.write("-" + "-".join("ab" * 150000) + "-\n-")' > "$work/dense.want"
python3 -c 'import sys; sys.stdout.write("ab" * 150000 + "\n")' > "$work/dense.txt"
"$zefs" replace -g 'x*' '-' "$work/dense.txt" | cmp -s - "$work/dense.want" || fail "an empty match at every place"
sed 's/b/B/g' "$work/dense.txt" > "$work/dense2.want"
"$zefs" replace -g 'b' 'B' "$work/dense.txt" | cmp -s - "$work/dense2.want" || fail "a match every other byte"
# A line without any match passes through unchanged, however long.
python3 -c 'import sys; sys.stdout.write("xy" * 300000)' > "$work/nomatch.txt"
"$zefs" replace -g 'zz' 'Q' "$work/nomatch.txt" | cmp -s - "$work/nomatch.txt" || fail "a line without a match changed"

out=$("$zefs" replace -g 'x' 'y' "$work/in.txt" "$work/in.txt" | wc -l) || fail "two files"
[[ $out -eq 8 ]] || fail "two files give $out lines"

"$zefs" replace '(' 'x' "$work/in.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "bad pattern must exit 2"
"$zefs" replace 'a' '$x' "$work/in.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "bad template must exit 2"
"$zefs" replace 'a' 'b' "$work/missing" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "missing file must exit 2"
"$zefs" replace -q 'a' 'b' "$work/in.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "unknown option must exit 2"
"$zefs" replace 'a' >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "missing arguments must exit 2"
echo ok
