# The Debian package libtolvane-dev: the headers, the static and the shared
# library, the CMake package and tolvane.pc, for Tolvane installed in /usr.
#
# `make package` (scripts/package) configures two build trees with
# CMAKE_INSTALL_PREFIX=/usr, one static and one shared, and runs cpack in the
# shared one with TOLVANE_PACKAGE_ALSO naming the static one, so that the
# package holds what both install. Without TOLVANE_PACKAGE_ALSO the package
# holds this tree's library alone.
set(TOLVANE_PACKAGE_ALSO "" CACHE PATH
    "Another Tolvane build tree whose installation goes into the same package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME libtolvane-dev)
set(CPACK_PACKAGE_VENDOR "The Tolvane authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "C++20 builders of exact SQL statement text (development files)")
# The long description as Debian wants it: lines of at most 80 columns
# (CPack indents each by one blank).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tolvane composes the text of SQL statements in C++20: the builders"
    "clsSELECT, clsINSERT, clsUPDATE and clsDELETE collect tables, columns,"
    "typed values and conditions and return one line of SQL, exact down to"
    "every blank. They never connect to a database."
    "This package holds the headers (/usr/include/tolvane), the static and the"
    "shared library, the CMake package (find_package(Tolvane)) and the"
    "pkg-config file tolvane.pc.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # libtolvane-dev_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tolvane authors")
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared library's own needs (libc6, libstdc++6, libgcc-s1), as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cmake (>= 3.25), pkg-config")

if(TOLVANE_PACKAGE_ALSO)
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${TOLVANE_PACKAGE_ALSO};Tolvane;ALL;/"
        "${PROJECT_BINARY_DIR};Tolvane;ALL;/")
endif()
include(CPack)
