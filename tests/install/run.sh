#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds and runs a tiny
# consumer against it twice: through find_package(zefch) and through pkg-config;
# then the example of README.md, built the way the README says.
set -euo pipefail
build=$1 here=$2 cc=$3 cxx=$4 cflags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$here/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"
libdir=$(dirname "$(find "$work/prefix" -name zefch.pc)")
PKG_CONFIG_PATH="$libdir" "$cc" $cflags -std=c99 -o "$work/pc-consumer" "$here/consumer/consumer.c" \
      $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs zefch) -Wl,-rpath,"$work/prefix/lib" -Wl,-rpath,"$(dirname "$libdir")"
"$work/pc-consumer"

# The example of README.md, as a reader would paste it, against the installed tree.
awk '/^```c$/ { inside = 1; next } /^```$/ { if (inside) exit } inside' "$here/../../README.md" >"$work/readme_example.c"
grep -q zefsFind_8u "$work/readme_example.c"
PKG_CONFIG_PATH="$libdir" "$cc" $cflags -std=c99 -Wall -Wextra -Werror -o "$work/readme-example" "$work/readme_example.c" \
      $(PKG_CONFIG_PATH="$libdir" pkg-config --cflags --libs zefch) -Wl,-rpath,"$work/prefix/lib" -Wl,-rpath,"$(dirname "$libdir")"
out=$("$work/readme-example")
[[ $out == *"found at 10"* ]] || { echo "README example printed: $out"; exit 1; }
