#!/usr/bin/env bash
# zefs version prints the record; an unknown command fails with status 2.
set -u
zefs=$1
out=$("$zefs" version) || { echo "zefs version failed"; exit 1; }
[[ $out == "zefCH SSE2 (k2) 8.2.1 (r44077), built Oct  9 2014 (target k2)" ]] || { echo "got: $out"; exit 1; }
"$zefs" no-such-command 2>/dev/null; [[ $? -eq 2 ]] || { echo "unknown command must exit 2"; exit 1; }
echo ok
