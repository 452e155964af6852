#!/usr/bin/env bash
# zefs version prints the record, then the kernel tier of every family as the
# library chooses it (checked against the processor's flags: AVX2 needs AVX2,
# BMI1, BMI2, LZCNT, POPCNT and SSE4.2; the search and the nibble filter take
# SSSE3 without it; the search family's AVX-512 kernels on a line of their
# own); an unknown command fails with status 2.
set -u
zefs=$1
out=$("$zefs" version) || { echo "zefs version failed"; exit 1; }
first=${out%%$'\n'*}
[[ $first == "zefCH SSE2 (k2) 8.2.1 (r44077), built Oct  9 2014 (target k2)" ]] || { echo "got: $first"; exit 1; }
avx2=SSE2 ssse3=SSE2 avx512=none
if [[ -r /proc/cpuinfo ]]; then
    flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
    avx2=AVX2
    for f in avx2 bmi1 bmi2 abm popcnt sse4_2; do  # abm: LZCNT
        [[ $flags == *" $f "* ]] || avx2=SSE2
    done
    [[ $flags == *" ssse3 "* ]] && ssse3=SSSE3
    [[ $avx2 == AVX2 ]] && ssse3=AVX2
    if [[ $avx2 == AVX2 && $flags == *" avx512f "* && $flags == *" avx512bw "* && $flags == *" avx512vl "* ]]; then
        avx512=plain
        [[ $flags == *" avx512vbmi "* ]] && avx512=vbmi
    fi
fi
for row in search:$ssse3 nibble:$ssse3 trim:$ssse3 compare:$avx2 hash:$avx2 case:$avx2 utf:$avx2 bytes:$avx2; do
    family=${row%%:*} want=${row#*:}
    line=$(grep -E "^  $family +" <<<"$out") || { echo "no line for $family in: $out"; exit 1; }
    [[ $line == *" $want "* ]] || { echo "$family: got '$line', want $want"; exit 1; }
done
for family in edit; do
    grep -qE "^  $family +SSE2 " <<<"$out" || { echo "$family must stay SSE2: $out"; exit 1; }
done
# The search family's AVX-512 line: there exactly when the processor has it,
# naming the byte sets only with VBMI.
extra=$(grep -E '^ +\+ +AVX-512: ' <<<"$out")
case $avx512 in
    none) [[ -z $extra ]] || { echo "AVX-512 line without AVX-512: $out"; exit 1; } ;;
    plain) [[ -n $extra && $extra != *"byte sets"* ]] || { echo "want the AVX-512 line without sets: $out"; exit 1; } ;;
    vbmi) [[ $extra == *"byte sets"* ]] || { echo "want the AVX-512 line with sets: $out"; exit 1; } ;;
esac
[[ $(grep -cE '^ +\+ ' <<<"$out") -le 1 ]] || { echo "one AVX-512 line at most: $out"; exit 1; }
"$zefs" version extra 2>/dev/null; [[ $? -eq 2 ]] || { echo "an argument must exit 2"; exit 1; }
"$zefs" no-such-command 2>/dev/null; [[ $? -eq 2 ]] || { echo "unknown command must exit 2"; exit 1; }
echo ok
