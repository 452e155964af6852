#!/usr/bin/env bash
# bench/cli/run.sh: the zefs commands timed as whole processes against the
# tools people use for the same job, in one run, on the same files. Not a
# test: it prints a table of median times (and peak memory) and the ratio
# zefs / peer, below 1 when zefs is faster.
#
#   bench/cli/run.sh [ZEFS] [REPS]
#
# ZEFS defaults to build/bench/cli/zefs (the Release build of the bench
# preset), REPS to 5. The text is ../shared/bench-corpus/english.txt beside
# the clone (ZEF_CORPUS overrides the folder), repeated to about 200 MB; the
# long-line rows join it into one line of 50 to 400 MB. Each row runs its
# commands in turn, A B A B ..., after one warm-up each, and writes their
# output to a file (a command writing to /dev/null may take a short cut).
# The machine is shared: read the ratios, and run it more than once.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
zefs=$(realpath "${1:-$root/build/bench/cli/zefs}")
reps=${2:-5}
corpus=${ZEF_CORPUS:-$root/../shared/bench-corpus}
[[ -x $zefs ]] || { echo "no zefs at $zefs (cmake --preset bench && cmake --build --preset bench)"; exit 2; }
[[ -r $corpus/english.txt ]] || { echo "no $corpus/english.txt"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The files: the corpus repeated to about 200 MB, and single lines.
python3 - "$corpus/english.txt" "$work" <<'PY'
import sys
text = open(sys.argv[1], "rb").read()
out = sys.argv[2]
with open(f"{out}/200mb.txt", "wb") as f:
    f.write(text * (200_000_000 // len(text) + 1))
line = text.replace(b"\n", b" ")
for mb in (50, 100, 200, 400):
    n = mb * 1_000_000
    with open(f"{out}/line{mb}.txt", "wb") as f:
        f.write((line * (n // len(line) + 1))[:n] + b"\n")
PY

# Seconds and peak kilobytes of one run of a command line, its output in a file.
measure() {
    /usr/bin/time -f "%e %M" -o "$work/time" bash -c "$1" > "$work/out" 2>/dev/null || true
    cat "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# row NAME ZEFS-COMMAND PEER-COMMAND: the two command lines (shell words;
# $Z is zefs, $W the folder of the files) in turn; prints the medians.
row() {
    local name=$1 a=$2 b=$3 ta=() tb=() ma=() i
    measure "$a" > /dev/null
    measure "$b" > /dev/null
    for ((i = 0; i < reps; ++i)); do
        read -r t m < <(measure "$a"); ta+=("$t"); ma+=("$m")
        read -r t m < <(measure "$b"); tb+=("$t")
    done
    local sa sb mem
    sa=$(printf '%s\n' "${ta[@]}" | median)
    sb=$(printf '%s\n' "${tb[@]}" | median)
    mem=$(printf '%s\n' "${ma[@]}" | median)
    local per=""
    if [[ $name =~ one\ line\ of\ ([0-9]+)\ MB ]]; then
        per=$(printf ' (%.2f ms/MB)' "$(echo "1000 * $sa / ${BASH_REMATCH[1]}" | bc -l)")
    fi
    printf '| %s | %.3f s%s | %.3f s | %.2f | %d MB |\n' "$name" "$sa" "$per" "$sb" "$(echo "$sa / $sb" | bc -l)" \
        $((mem / 1024))
}

export Z=$zefs W=$work
echo "zefs: $zefs; $reps runs each, medians; $(nproc) cores"
echo
echo "| command | zefs | peer | zefs / peer | zefs peak memory |"
echo "|---|---:|---:|---:|---:|"
row '`replace -g Holmes Watson` / `sed s/Holmes/Watson/g` (200 MB)' \
    '$Z replace -g Holmes Watson $W/200mb.txt' "sed 's/Holmes/Watson/g' \$W/200mb.txt"
# One long line: the time per MB must stay flat as the line grows. A pattern
# that never matches was the worst case of a replacement continued mid-line.
for pattern in Holmes zzz; do
    for mb in 50 100 200 400; do
        row "\`replace -g $pattern X\`, one line of $mb MB / sed" \
            "\$Z replace -g $pattern X \$W/line$mb.txt" "sed 's/$pattern/X/g' \$W/line$mb.txt"
    done
done
row '`split -d " "`, one line of 50 MB / `tr " " "\n"`' \
    "\$Z split -d ' ' \$W/line50.txt" "tr ' ' '\\n' < \$W/line50.txt"
# The grep rows (GNU grep and ripgrep as peers) follow here.
