#!/usr/bin/env bash
# zefs grep -e P1 -e P2 ...: a line matches when any pattern does; -o lists
# the matches of all patterns in order; empty lines, counts, line numbers and
# exit statuses work as with one pattern.
set -u
zefs=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'apple pie\nbanana\ncherry tart\n\nplain\n' > "$work/in.txt"

out=$("$zefs" grep -e 'an' -e 'tart' "$work/in.txt") || fail "exit status $?"
[[ $out == $'banana\ncherry tart' ]] || fail "any pattern: $out"

out=$("$zefs" grep -n -e 'pie' -e 'plain' -e 'nothing' "$work/in.txt") || fail "exit status $?"
[[ $out == $'1:apple pie\n5:plain' ]] || fail "line numbers: $out"

# The earlier of two overlapping matches wins, at one place the longer.
out=$("$zefs" grep -o -e 'a.' -e 'an+a' "$work/in.txt") || fail "exit status $?"
[[ $out == $'ap\nana\nar\nai' ]] || fail "-o: $out"

# An empty line is searched by every pattern too.
out=$("$zefs" grep -c -e 'zz' -e '^$' "$work/in.txt") || fail "exit status $?"
[[ $out == 1 ]] || fail "empty line: $out"

out=$("$zefs" grep -i -e 'APPLE' -e 'CHERRY' "$work/in.txt" "$work/in.txt" | wc -l)
[[ $out -eq 4 ]] || fail "two files, ignore case: $out lines"

# With -e every operand is a file, and it may come before the patterns.
out=$("$zefs" grep "$work/in.txt" -e 'tart') || fail "operand before -e: exit status $?"
[[ $out == 'cherry tart' ]] || fail "operand before -e: $out"

"$zefs" grep -e 'zz' -e 'yy' "$work/in.txt" >/dev/null; [[ $? -eq 1 ]] || fail "no match must exit 1"
"$zefs" grep -e 'a' -e '(' "$work/in.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "a bad pattern must exit 2"
"$zefs" grep -e >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "-e without a pattern must exit 2"
echo ok
