#!/usr/bin/env bash
# zefs case: Latin conversion of a UTF-8 file, byte for byte outside the 26
# letters, from a file and from standard input; bad arguments exit 2.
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

for args in "" "--upper" "--upper --lower --latin $dir/text" "--latin $dir/text" "--upper --latin" \
            "--upper --latin --bogus $dir/text" "--upper --latin $dir/text $dir/text" "--upper --latin $dir/missing"; do
    # shellcheck disable=SC2086
    "$zefs" case $args >/dev/null 2>&1; rc=$?
    [[ $rc -eq 2 ]] || fail "zefs case $args: exit $rc, want 2"
done
echo ok
