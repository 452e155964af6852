#!/usr/bin/env bash
# zefs grep: output conventions (-n, -c, -o, -i, several files), exit statuses
# 0 / 1 / 2, the caret under a bad pattern, --byte, --match-limit, standard
# input, a final line without a line feed, and a long line of a large file.
set -u
zefs=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
expect() {  # expect "<what>" "<expected output>" <expected status> -- command...
    local what=$1 want=$2 wantStatus=$3
    shift 4
    local got status
    got=$("$@" 2>&1)
    status=$?
    [[ $got == "$want" ]] || fail "$what: got [$got], want [$want]"
    [[ $status -eq $wantStatus ]] || fail "$what: status $status, want $wantStatus"
}

printf 'alpha one\nBeta two\ngamma three\nalphabet\n' > "$tmp/a.txt"
printf 'no match here\nthe last line has no line feed alpha' > "$tmp/b.txt"

expect "plain" $'alpha one\nalphabet' 0 -- "$zefs" grep alpha "$tmp/a.txt"
expect "line numbers" $'1:alpha one\n4:alphabet' 0 -- "$zefs" grep -n alpha "$tmp/a.txt"
expect "count" "2" 0 -- "$zefs" grep -c alpha "$tmp/a.txt"
expect "no match" "" 1 -- "$zefs" grep zeta "$tmp/a.txt"
expect "count of none" "0" 1 -- "$zefs" grep -c zeta "$tmp/a.txt"
expect "ignore case" "Beta two" 0 -- "$zefs" grep -i '^beta' "$tmp/a.txt"
expect "case matters" "" 1 -- "$zefs" grep '^beta' "$tmp/a.txt"
expect "only matching" $'one\ntwo\nthree\nalphabet' 0 -- "$zefs" grep -o '\b[a-z]+$' "$tmp/a.txt"
expect "only matching with groups" $'al\nph\non\nBe\nta\ntw\nga\nmm\nth\nre\nal\nph\nab\net' 0 -- "$zefs" grep -o '(\w)(\w)' "$tmp/a.txt"
expect "every match of a line" $'a\na\na\na\na' 0 -- "$zefs" grep -o 'a(?=l|\s)' "$tmp/a.txt"
expect "two files" "$tmp/a.txt:alpha one
$tmp/a.txt:alphabet
$tmp/b.txt:the last line has no line feed alpha" 0 -- "$zefs" grep alpha "$tmp/a.txt" "$tmp/b.txt"
expect "two files counted" "$tmp/a.txt:2
$tmp/b.txt:1" 0 -- "$zefs" grep -c alpha "$tmp/a.txt" "$tmp/b.txt"
expect "-n -o together" $'1:alpha\n4:alpha' 0 -- "$zefs" grep -no 'alpha' "$tmp/a.txt"
expect "standard input" "Beta two" 0 -- bash -c "printf 'x\nBeta two\n' | '$zefs' grep Beta"
expect "dash is standard input" "1:x" 0 -- bash -c "printf 'x\n' | '$zefs' grep -n x -"

# Errors: status 2, the offset and a caret under the bad place.
expect "bad pattern" "zefs grep: bad group at offset 4 of the pattern
  ab(c
      ^" 2 -- "$zefs" grep 'ab(c' "$tmp/a.txt"
expect "bad escape" "zefs grep: bad escape at offset 1 of the pattern
  \\
   ^" 2 -- "$zefs" grep '\' "$tmp/a.txt"
"$zefs" grep alpha "$tmp/missing.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "a missing file is status 2"
"$zefs" grep alpha "$tmp/missing.txt" "$tmp/a.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "an error wins over a match"
"$zefs" grep >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "no pattern is a usage error"
"$zefs" grep -Q x "$tmp/a.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "an unknown option is a usage error"
"$zefs" grep --match-limit -1 x "$tmp/a.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "a negative match limit"
"$zefs" grep --match-limit 2147483648 x "$tmp/a.txt" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "a match limit too large"

# The match limit: 0 lets nothing match; a large one lets a deep path through.
expect "match limit 0" "" 1 -- "$zefs" grep --match-limit 0 alpha "$tmp/a.txt"
printf '%s\n' "$(head -c 30000 /dev/zero | tr '\0' a)" > "$tmp/deep.txt"
[[ $("$zefs" grep -c '^(a)*$' "$tmp/deep.txt") == 0 ]] || fail "the default limit must stop (a)* before 30000 iterations"
[[ $("$zefs" grep --match-limit 2147483647 -c '^(a)*$' "$tmp/deep.txt") =~ ^[01]$ ]] || fail "a huge limit must not crash"

# Subject formats: UTF-8 never starts inside a character, bytes do.
printf '\xc3\xa9\n' > "$tmp/u.txt"
[[ $("$zefs" grep -c '\xA9' "$tmp/u.txt") == 0 ]] || fail "UTF-8 format must not match a continuation byte"
[[ $("$zefs" grep --byte -c '\xA9' "$tmp/u.txt") == 1 ]] || fail "byte format matches a continuation byte"

# A large file with a long line: read in blocks, every line searched.
{ for i in $(seq 1 2000); do echo "line $i"; done; head -c 300000 /dev/zero | tr '\0' x; echo needle; echo tail; } > "$tmp/big.txt"
[[ $("$zefs" grep -c 'needle$' "$tmp/big.txt") == 1 ]] || fail "the long line"
[[ $("$zefs" grep -n '^tail$' "$tmp/big.txt") == "2002:tail" ]] || fail "the line after the long line"
[[ $("$zefs" grep -c '^line \d+$' "$tmp/big.txt") == 2000 ]] || fail "every short line"
# Standard input is read in blocks: a line of 3 MB is longer than one.
got=$({ head -c 3000000 /dev/zero | tr '\0' x; echo ' needle'; echo tail; } | "$zefs" grep -n -e needle -e '^tail$' | cut -c1-8)
[[ $got == $'1:xxxxxx\n2:tail' ]] || fail "a line longer than the read block on standard input: [$got]"
echo ok
