#!/usr/bin/env bash
# Builds the Debian package of a build tree (cpack -G DEB) into a scratch
# folder and inspects it with dpkg-deb: it holds the libraries, the header,
# the CMake package, the pkg-config file and zefs under /usr, and depends on
# what dpkg-shlibdeps found.
#
#   package.sh BUILD              build and inspect (what CTest runs)
#   package.sh BUILD --install    then, as root: apt-get install the package,
#                                 run zefs and build a C program against the
#                                 installed files, and purge the package
#                                 (changes the machine: never run by the tests)
set -euo pipefail
build=$1 mode=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || { echo "skipped: no $tool (Debian: dpkg-dev)"; exit 77; }
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null 2>&1) || fail "cpack"
deb=$(ls "$work"/zefch_*.deb)
[[ $(basename "$deb") =~ ^zefch_[0-9]+\.[0-9]+\.[0-9]+_[a-z0-9]+\.deb$ ]] || fail "package name $(basename "$deb")"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' > "$work/files"
for want in usr/bin/zefs usr/include/zefch.h usr/lib/libzefch.a usr/lib/libzefch.so usr/lib/libzefch.so.8 \
            usr/lib/libzefcore.so.1 usr/lib/pkgconfig/zefch.pc usr/lib/pkgconfig/zefch-static.pc usr/lib/cmake/zefch/zefchConfig.cmake \
            usr/lib/cmake/zefch/zefchTargets.cmake; do
    grep -qx "$want" "$work/files" || fail "the package lacks $want"
done
[[ $(dpkg-deb -f "$deb" Package) == zefch ]] || fail "package field"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on the C library: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -I "$deb" shlibs | grep -q '^libzefch 8 ' || fail "no shlibs entry for libzefch.so.8"

if [[ $mode == --install ]]; then
    [[ $(id -u) -eq 0 ]] || fail "--install needs root"
    (cd "$work" && apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
    trap 'apt-get purge -y -qq zefch >/dev/null; rm -rf "$work"' EXIT
    /usr/bin/zefs version | head -1 | grep -q '^zefCH' || fail "the installed zefs"
    cat > "$work/app.c" <<'C'
#include <stdio.h>
#include <zefch.h>
int main(void) { Zef32s at; zefsFindC_8u((const Zef8u*)"abc", 3, 'c', &at); printf("%d\n", (int)at); return 0; }
C
    # shellcheck disable=SC2046
    cc -std=c99 -o "$work/app" "$work/app.c" $(pkg-config --cflags --libs zefch)
    [[ $("$work/app") == 2 ]] || fail "a program built against the installed package"
    echo "installed, ran and purged $(basename "$deb")"
fi
echo ok
