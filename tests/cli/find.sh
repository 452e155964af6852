#!/usr/bin/env bash
# zefs find against grep -F: the same lines, counts, line numbers and -o output
# on the sample text and on generated files whose occurrences straddle the
# 64 KiB read chunks (and a line longer than a chunk); the exit statuses 0, 1
# and 2, and a message naming a file that cannot be read.
set -u
zefs=$1
root=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C
fail=0

same() {  # same DESCRIPTION -- ZEFS-ARGS...   (grep -F gets the same arguments)
    local what=$1; shift
    "$zefs" find "$@" >"$tmp/ours" 2>"$tmp/err"; local ours=$?
    grep -F "$@" >"$tmp/theirs" 2>/dev/null; local theirs=$?
    if ! cmp -s "$tmp/ours" "$tmp/theirs" || [[ $ours -ne $theirs ]]; then
        echo "FAIL: $what (zefs find $*): exit $ours, grep $theirs"
        diff "$tmp/ours" "$tmp/theirs" | head -5
        fail=1
    fi
}

cd "$root"
same "README command" -n lamp samples/sample.txt
same "absent needle" lighthouse-keeper samples/sample.txt
same "count" -c the samples/sample.txt
same "only matching" -o e samples/sample.txt
same "only matching, numbered" -on "ee" samples/sample.txt
same "two files" -n the samples/sample.txt samples/sample.txt
same "two files, counts" -c lamp samples/sample.txt samples/sample.txt

# Generated text: lines of varied length; the needle put across every chunk
# boundary (65536 * k - 3), at the very start, at the very end without a
# final line feed, and in a line longer than a whole chunk.
python3 - "$tmp" <<'PY'
import sys, random
random.seed(5)
words = "sea lamp keeper wind ink spray page log night storm".split()
out = bytearray()
while len(out) < 3 * 65536 + 1000:
    out += (" ".join(random.choice(words) for _ in range(random.randint(0, 30))) + "\n").encode()
needle = b"NEEDLE"
for k in (1, 2, 3):
    at = 65536 * k - 3
    out[at:at + len(needle)] = needle
out[0:len(needle)] = needle
long_line = b"x" * 70000 + needle + b"y" * 70000 + b"\n"
data = bytes(out) + long_line + b"aaaa aaa\n" + b"tail NEEDLE"
open(sys.argv[1] + "/big.txt", "wb").write(data)
open(sys.argv[1] + "/nolf.txt", "wb").write(b"one NEEDLE\ntwo")
open(sys.argv[1] + "/empty.txt", "wb").write(b"")
PY
same "across chunks" -n NEEDLE "$tmp/big.txt"
same "across chunks, counted" -c NEEDLE "$tmp/big.txt"
same "across chunks, only matching" -on NEEDLE "$tmp/big.txt"
same "overlapping needle, only matching" -on aa "$tmp/big.txt"
same "common word" -n lamp "$tmp/big.txt"
same "common word, counted" -c "sea lamp" "$tmp/big.txt"
same "no final line feed" -n two "$tmp/nolf.txt"
same "empty file" -c x "$tmp/empty.txt"
"$zefs" find -n NEEDLE - <"$tmp/big.txt" >"$tmp/ours"
grep -F -n NEEDLE <"$tmp/big.txt" >"$tmp/theirs"
cmp -s "$tmp/ours" "$tmp/theirs" || { echo "FAIL: standard input"; fail=1; }

# Exit statuses and messages.
"$zefs" find lamp "$tmp/missing.txt" >/dev/null 2>"$tmp/err"; st=$?
[[ $st -eq 2 ]] || { echo "FAIL: a missing file must exit 2, got $st"; fail=1; }
grep -q "missing.txt" "$tmp/err" || { echo "FAIL: the message must name the missing file"; fail=1; }
"$zefs" find lamp samples/sample.txt "$tmp/missing.txt" >"$tmp/ours" 2>/dev/null; st=$?
[[ $st -eq 2 ]] || { echo "FAIL: a missing file among found ones must exit 2, got $st"; fail=1; }
grep -q "lamp" "$tmp/ours" || { echo "FAIL: the readable file is still searched"; fail=1; }
mkdir "$tmp/dir"
"$zefs" find lamp "$tmp/dir" >/dev/null 2>&1; st=$?
[[ $st -eq 2 ]] || { echo "FAIL: a directory must exit 2, got $st"; fail=1; }
"$zefs" find >/dev/null 2>&1; st=$?
[[ $st -eq 2 ]] || { echo "FAIL: no NEEDLE must exit 2, got $st"; fail=1; }
"$zefs" find -q lamp samples/sample.txt >/dev/null 2>&1; st=$?
[[ $st -eq 2 ]] || { echo "FAIL: an unknown option must exit 2, got $st"; fail=1; }
"$zefs" find "" samples/sample.txt >/dev/null 2>&1; st=$?
[[ $st -eq 2 ]] || { echo "FAIL: an empty NEEDLE must exit 2, got $st"; fail=1; }

[[ $fail -eq 0 ]] && echo ok
exit $fail
