#!/usr/bin/env bash
# zefs grep against GNU grep, where the two pattern languages agree (plain
# words, ^ $ . [ ] and \b spelled alike): the same output, byte for byte, and
# the same exit status for every option grep users type, alone and together,
# on a generated text with context groups, an empty line, a last line without
# a line feed, letters beyond ASCII, and on several files (the order of
# files under -r differs: zefs sorts by name, so -r is given files only).
# Skipped, saying so, when GNU grep is not installed.
set -u
zefs=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! grep --version 2>/dev/null | grep -q GNU; then
    echo "skipped: GNU grep is not installed"
    exit 0
fi
export LC_ALL=C.UTF-8
fail=0

python3 - "$tmp" <<'PY'
import random, sys
random.seed(7)
words = ("the lamp keeper wrote log evening sea wind Lamp THE Keeper storm ink page "
         "école École МОСКВА москва the-end x_y").split()
lines = []
for k in range(3000):
    n = random.choice((0, 1, 2, 5, 9, 14))
    lines.append(" ".join(random.choice(words) for _ in range(n)))
open(sys.argv[1] + "/a.txt", "w").write("\n".join(lines) + "\n")
open(sys.argv[1] + "/b.txt", "w").write("\n".join(lines[:50]) + "\nlast the lamp")
open(sys.argv[1] + "/pats", "w").write("keeper\nstorm\n")
PY

same() {  # same ARGS...   (zefs grep and grep get the same arguments)
    "$zefs" grep "$@" >"$tmp/ours" 2>/dev/null; local ours=$?
    grep "$@" >"$tmp/theirs" 2>/dev/null; local theirs=$?
    if ! cmp -s "$tmp/ours" "$tmp/theirs" || [[ $ours -ne $theirs ]]; then
        echo "FAIL: zefs grep $*: exit $ours, GNU grep $theirs"
        diff "$tmp/ours" "$tmp/theirs" | head -5
        fail=1
    fi
}

cd "$tmp"
for opts in "" -v -c -cv -l -L -n -h -H -o -on -w -x -i -iw -ix -F -Fi -Fw \
            -m3 -m3c "-m2 -A1" -A2 -B1 -C1 "-n -C2" "-v -A1" -vn -io -ic -lv -Lv -q -qv -s \
            --color=always "--color=always -n" "--color=always -o" "--color=always -C1" \
            --color=never -inc -hc -Hl; do
    # shellcheck disable=SC2086
    {
        same $opts the a.txt
        same $opts lamp a.txt b.txt
        same $opts '^the' a.txt
        same $opts 'lamp$' a.txt b.txt
        same $opts 'k..per' a.txt
        same $opts '[A-Z]' a.txt
        same $opts '\bink\b' a.txt
        same $opts 'école' a.txt
        same $opts 'москва' a.txt
        same $opts -e storm -e ink a.txt
        same $opts -f pats a.txt
        same $opts -e -end a.txt
        same $opts nothing-like-this a.txt b.txt
        # The empty pattern, but with -w, where \w tells apart: the
        # engine's \w is ASCII, grep's takes every letter of the locale; and
        # with -c -v, where grep prints no count at all for it.
        [[ $opts == *w* || $opts == -cv ]] || same $opts '' b.txt
    }
done
same -r lamp missing.txt a.txt
same -s lamp missing.txt a.txt
same -q lamp missing.txt a.txt
same -L zzz a.txt b.txt
[[ $fail -eq 0 ]] && echo ok
exit $fail
