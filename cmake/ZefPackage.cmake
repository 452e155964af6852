# cmake/ZefPackage.cmake: the Debian package of an install tree, made with
# "cpack -G DEB" in the build folder: the libraries, the header, the CMake
# package, the pkg-config file and the zefs tool, under /usr. It installs with
# "apt-get install ./zefch_VERSION_ARCH.deb"; dpkg-shlibdeps works out what it
# needs from the system. Checked by tests/install/package.sh.
set(CPACK_PACKAGE_NAME zefch)
set(CPACK_PACKAGE_VENDOR zefCH)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "string primitives and a Perl-style regular-expression engine for C and C++")
set(CPACK_PACKAGE_DESCRIPTION
    "Ninety flat C functions returning a status: search, comparison, case conversion, trimming, editing, splitting, hashing, UTF-8/UTF-16 conversion and a regular-expression engine compiled into caller memory. With the zefs command-line tool.")
set(CPACK_PACKAGE_CONTACT "zefCH maintainers <maintainers@zefch.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's own libraries get a shlibs file and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
