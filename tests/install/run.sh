#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then proves that a user can
# take it as it is:
#  - a C-only CMake project links the shared library and the static archive
#    (find_package(zefch)), both with the C compiler alone: the archive
#    needs no C++ runtime;
#  - the same through pkg-config: zefch (shared) and zefch-static;
#  - the example of README.md, built the way the README says;
#  - the installed zefs starts without any library path set, also after
#    the whole tree has been moved: it finds the library relative to itself.
set -euo pipefail
build=$1 here=$2 cc=$3 cxx=$4 cflags=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
fail() { echo "FAIL: $*"; exit 1; }
cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name zefch.pc)")
libdir=$(dirname "$libdir")

# What an executable asks the dynamic loader for.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

cmake -S "$here/consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer" >/dev/null || fail "the CMake consumer of the shared library"
"$work/cmake-build/consumer_static" >/dev/null || fail "the CMake consumer of the static archive"
needed "$work/cmake-build/consumer" | grep -q '^libzefch\.so' || fail "the shared consumer must use libzefch.so"
! needed "$work/cmake-build/consumer_static" | grep -E '^(libzefch\.so|libstdc\+\+)' ||
    fail "the static consumer must need neither libzefch.so nor the C++ runtime"

# No member of the archive reaches into the C++ runtime (a guard of a
# function-local static, operator new or delete, std::string): a program
# that pulls such a member in would not link from C. Named, so the fault is
# found where it is.
users=$(nm -A "$libdir/libzefch.a" 2>/dev/null | grep -E ' U (__cxa_|_Znw|_Zna|_Zdl|_Zda|_ZNSt|_ZSt)' |
        sed 's/^[^:]*:\([^:]*\):.*/\1/' | sort -u | tr '\n' ' ' || true)
[[ -z $users ]] || fail "archive members that use the C++ runtime: $users"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
rpath=(-Wl,-rpath,"$libdir")
# shellcheck disable=SC2046
"$cc" $cflags -std=c99 -o "$work/pc-consumer" "$here/consumer/consumer.c" \
      $(pkg-config --cflags --libs zefch) "${rpath[@]}"
"$work/pc-consumer" >/dev/null || fail "the pkg-config consumer"
# shellcheck disable=SC2046
"$cc" $cflags -std=c99 -o "$work/pc-static" "$here/consumer/consumer.c" \
      $(pkg-config --cflags --libs zefch-static) "${rpath[@]}"
"$work/pc-static" >/dev/null || fail "the pkg-config consumer of the static archive"
! needed "$work/pc-static" | grep -E '^(libzefch\.so|libstdc\+\+)' ||
    fail "the static pkg-config consumer must need neither libzefch.so nor the C++ runtime"

# The example of README.md, as a reader would paste it, against the installed tree.
awk '/^```c$/ { inside = 1; next } /^```$/ { if (inside) exit } inside' "$here/../../README.md" >"$work/readme_example.c"
grep -q zefsFind_8u "$work/readme_example.c"
# shellcheck disable=SC2046
"$cc" $cflags -std=c99 -Wall -Wextra -Werror -o "$work/readme-example" "$work/readme_example.c" \
      $(pkg-config --cflags --libs zefch) "${rpath[@]}"
out=$("$work/readme-example")
[[ $out == *"found at 10"* ]] || fail "README example printed: $out"

# The installed tool, where it was installed and after a move.
if [[ -x $work/prefix/bin/zefs ]]; then
    "$work/prefix/bin/zefs" version >/dev/null || fail "the installed zefs does not start"
    mv "$work/prefix" "$work/moved"
    "$work/moved/bin/zefs" version >/dev/null || fail "the installed zefs does not start after a move"
    out=$(printf 'one two\n' | "$work/moved/bin/zefs" replace -g 'o' '0' -)
    [[ $out == "0ne tw0" ]] || fail "the moved zefs replaced: $out"
fi
echo ok
