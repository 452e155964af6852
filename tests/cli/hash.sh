#!/usr/bin/env bash
# zefs hash: known values of the three hashes, several files, zero bytes inside
# a file, standard input, files larger than a read chunk against the
# recurrences in full, and the error paths (exit 2, other files still hashed).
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

# Files larger than a read chunk, against the recurrences computed in full:
# the default depends on every byte, --xor only on the last 32, --mscs on
# the bytes before the first zero byte (with a warning when there is one).
python3 - "$dir" <<'PY'
import random, sys
d = sys.argv[1]
random.seed(11)
def sj2(b):
    h = 0
    for c in b: h = (h * 31 + c) & 0xFFFFFFFF
    return h
def xor(b):
    h = 0
    for c in b: h = ((h << 1) ^ c) & 0xFFFFFFFF
    return h
def mscs(b):
    h = 5381
    for c in b:
        if c == 0: break
        h = ((h * 33) ^ c) & 0xFFFFFFFF
    return h
big = bytes(random.randrange(1, 256) for _ in range(1024 * 1024 + 4099))
other = b'x' + big[1:]          # differs only in the first byte
zero = big[:700000] + b"\0" + big[700000:]
for name, data in (("big", big), ("other", other), ("zero", zero)):
    open(f"{d}/{name}", "wb").write(data)
    open(f"{d}/{name}.want", "w").write("%08x %08x %08x\n" % (sj2(data), xor(data), mscs(data)))
PY
for name in big other zero; do
    read -r sj2 xor mscs < "$dir/$name.want"
    expect "$sj2  $dir/$name" "$dir/$name"
    expect "$sj2  $dir/$name" --sj2 "$dir/$name"
    expect "$xor  $dir/$name" --xor "$dir/$name"
    expect "$mscs  $dir/$name" --mscs "$dir/$name"
done
[[ $("$zefs" hash "$dir/big") != $("$zefs" hash "$dir/other" | sed "s|other|big|") ]] || fail "the default must see the first byte"
"$zefs" hash --mscs "$dir/zero" 2>&1 >/dev/null | grep -q "zero byte at offset 700000" || fail "--mscs must warn about the zero byte"
[[ -z $("$zefs" hash --mscs "$dir/big" 2>&1 >/dev/null) ]] || fail "--mscs warns only when there is a zero byte"
"$zefs" hash "$dir" >/dev/null 2>"$dir.err"; [[ $? -eq 2 ]] || fail "a directory must exit 2"
grep -q "^zefs hash: $dir: " "$dir.err" || fail "a directory: $(cat "$dir.err")"; rm -f "$dir.err"
"$zefs" hash -s "$dir/missing" 2>&1 | grep -q . && fail "-s must silence the missing file"
"$zefs" hash --help | grep -q 'depends on every byte' || fail "--help"

# Errors: a missing file gives 2 but the others are still printed.
got=$("$zefs" hash --xor "$dir/missing" "$dir/abc" 2>/dev/null); rc=$?
[[ $rc -eq 2 ]] || fail "missing file: exit $rc"
[[ $got == "00000123  $dir/abc" ]] || fail "missing file: got '$got'"
"$zefs" hash --bogus "$dir/abc" >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "unknown option must exit 2"
"$zefs" hash >/dev/null 2>&1; [[ $? -eq 2 ]] || fail "no file must exit 2"
echo ok
