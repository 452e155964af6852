#!/usr/bin/env bash
# zefs hash: known values of the three hashes, several files, zero bytes inside
# a file, standard input, and the error paths (exit 2, other files still hashed).
set -u
zefs=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'abc' > "$dir/abc"
printf 'ab\0c' > "$dir/zero"
: > "$dir/empty"

expect() {  # expect "<output>" zefs-args...
    local want=$1; shift
    local got
    got=$("$zefs" hash "$@") || fail "zefs hash $* exited $?"
    [[ $got == "$want" ]] || fail "zefs hash $*: got '$got', want '$want'"
}

expect "00000123  $dir/abc" --xor "$dir/abc"
expect "00017862  $dir/abc" --sj2 "$dir/abc"
expect "0b873285  $dir/abc" --mscs "$dir/abc"
# The multiply-by-33 hash stops at the zero byte; the others read all of it.
expect "00596e26  $dir/zero" --mscs "$dir/zero"
expect "000002e3  $dir/zero" --xor "$dir/zero"
expect "002d8844  $dir/zero" --sj2 "$dir/zero"
# Empty files give the initial values; files are hashed in order; "--" ends the options.
expect $'00001505  '"$dir/empty"$'\n0b873285  '"$dir/abc" --mscs "$dir/empty" "$dir/abc"
expect $'00000000  '"$dir/empty"$'\n00000123  '"$dir/abc" --xor -- "$dir/empty" "$dir/abc"
got=$(printf 'abc' | "$zefs" hash --xor -) || fail "stdin"
[[ $got == "00000123  -" ]] || fail "stdin: got '$got'"

# Errors: a missing file gives 2 but the others are still printed.
got=$("$zefs" hash --xor "$dir/missing" "$dir/abc" 2>/dev/null); rc=$?
[[ $rc -eq 2 ]] || fail "missing file: exit $rc"
[[ $got == "00000123  $dir/abc" ]] || fail "missing file: got '$got'"
"$zefs" hash --bogus "$dir/abc" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "unknown option must exit 2"
"$zefs" hash >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "no file must exit 2"
echo ok
