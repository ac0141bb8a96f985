# The Debian packages of Tolvane in /usr, which scripts/package (`make
# package`) builds from the install components (CMakeLists.txt):
#
#   libtolvane<soversion>        component runtime: the shared library under
#                                its SONAME, what a linked program needs
#   libtolvane-dev               component dev: headers, the static library,
#                                the .so link, the CMake package, tolvane.pc
#   libtolvane-<engine>-dev      component <engine>: one per row of
#                                cmake/TolvaneEngines.cmake, the binding
#                                helper (a static library), its header, its
#                                CMake component and tolvane-<engine>.pc
#
# Each -dev package depends on the exact version of the one below it, and a
# helper's on its client library's -dev package as well, so that installing
# libtolvane-sqlite-dev is all find_package(Tolvane COMPONENTS sqlite) needs.
# A new engine row brings its package with it; nothing here names an engine.
#
# A script, run by scripts/package:
#   cmake -DACTION=list -DVERSION=<v> -P TolvanePackaging.cmake
#       prints one line per package: its name, then its install components
#   cmake -DACTION=engines -DVERSION=<v> -P TolvanePackaging.cmake
#       prints one line per binding helper, in the order of its packages: the
#       engine, its header and the Debian package of its client library
#   cmake -DACTION=control -DVERSION=<v> -DPACKAGE=<name> -DARCH=<arch>
#         -DINSTALLED_SIZE=<KiB> -DSHLIBS=<dpkg-shlibdeps' Depends>
#         -DOUT=<file> -P TolvanePackaging.cmake
#       writes the package's DEBIAN/control
#   SOURCE_DATE_EPOCH=<time> cmake -DACTION=changelog -DVERSION=<v> -DOUT=<file>
#         -P TolvanePackaging.cmake
#       writes the Debian changelog of every package
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/TolvaneEngines.cmake)

if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.[0-9]+$")
    message(FATAL_ERROR "TolvanePackaging.cmake needs -DVERSION=<major>.<minor>.<patch>")
endif()
# The SONAME's version, as src/CMakeLists.txt sets it: the major version, and
# while that is 0 the minor version too.
if(CMAKE_MATCH_1 EQUAL 0)
    set(soversion ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
else()
    set(soversion ${CMAKE_MATCH_1})
endif()
set(runtime libtolvane${soversion})

set(maintainer "The Tolvane authors <maintainers@tolvane.invalid>")

# Each package's long description is a list of paragraphs, wrapped below.
set(about
    "Tolvane composes the text of SQL statements in C++20: the builders \
clsSELECT, clsINSERT, clsUPDATE and clsDELETE collect tables, columns, typed \
values and conditions and return one line of SQL, exact down to every blank, \
or the text with placeholders and the values as typed parameters. They never \
connect to a database.")

set(packages ${runtime} libtolvane-dev)
set(package_${runtime}_components runtime)
set(package_${runtime}_section libs)
set(package_${runtime}_depends)
set(package_${runtime}_summary "C++20 builders of exact SQL statement text (shared library)")
set(package_${runtime}_text ${about}
    "This package holds the shared library libtolvane.so.${soversion}, which a \
program linked against Tolvane needs to run.")

set(package_libtolvane-dev_components dev)
set(package_libtolvane-dev_section libdevel)
set(package_libtolvane-dev_depends "${runtime} (= ${VERSION})")
set(package_libtolvane-dev_summary "C++20 builders of exact SQL statement text (development files)")
set(package_libtolvane-dev_text ${about}
    "This package holds the headers (/usr/include/tolvane), the static library, \
the link to the shared one, the CMake package (find_package(Tolvane)) and the \
pkg-config file tolvane.pc. The parameter-binding helpers are in the packages \
libtolvane-<engine>-dev.")

foreach(engine IN LISTS TOLVANE_ENGINES)
    set(name libtolvane-${engine}-dev)
    set(title "${TOLVANE_ENGINE_${engine}_TITLE}")
    list(APPEND packages ${name})
    set(package_${name}_components ${engine})
    set(package_${name}_section libdevel)
    set(package_${name}_depends
        "libtolvane-dev (= ${VERSION}), ${TOLVANE_ENGINE_${engine}_PACKAGE}")
    set(package_${name}_summary "Tolvane parameter binding for ${title}")
    set(package_${name}_text ${about}
        "This package holds the binding helper Tolvane::${engine}, a static library \
that binds a statement's parameters through the client library of ${title}, \
with its header <tolvane/${TOLVANE_ENGINE_${engine}_HEADER}>, its CMake \
component (find_package(Tolvane COMPONENTS ${engine})) and the pkg-config file \
tolvane-${engine}.pc.")
endforeach()

# tolvane_wrap(<variable> <paragraph>...): the paragraphs as a Debian long
# description, lines of at most 72 columns after the blank that starts each,
# a " ." line between two paragraphs.
function(tolvane_wrap variable)
    set(text)
    set(first TRUE)
    foreach(paragraph IN LISTS ARGN)
        if(NOT first)
            string(APPEND text "\n .")
        endif()
        set(first FALSE)
        string(REGEX REPLACE "[ \n]+" ";" words "${paragraph}")
        set(line)
        foreach(word IN LISTS words)
            string(LENGTH "${line} ${word}" length)
            if(line AND length GREATER 72)
                string(APPEND text "\n ${line}")
                set(line "${word}")
            elseif(line)
                string(APPEND line " ${word}")
            else()
                set(line "${word}")
            endif()
        endforeach()
        string(APPEND text "\n ${line}")
    endforeach()
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

if(ACTION STREQUAL "list")
    foreach(package IN LISTS packages)
        list(JOIN package_${package}_components " " components)
        # message() writes to stderr; the list goes to stdout.
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${package} ${components}")
    endforeach()
elseif(ACTION STREQUAL "engines")
    foreach(engine IN LISTS TOLVANE_ENGINES)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo
            "${engine} ${TOLVANE_ENGINE_${engine}_HEADER} ${TOLVANE_ENGINE_${engine}_PACKAGE}")
    endforeach()
elseif(ACTION STREQUAL "control")
    foreach(required PACKAGE ARCH INSTALLED_SIZE OUT)
        if(NOT DEFINED ${required})
            message(FATAL_ERROR "ACTION=control needs -D${required}=...")
        endif()
    endforeach()
    if(NOT PACKAGE IN_LIST packages)
        message(FATAL_ERROR "no package ${PACKAGE}; there are: ${packages}")
    endif()
    set(depends ${SHLIBS} ${package_${PACKAGE}_depends})
    list(JOIN depends ", " depends)
    tolvane_wrap(text ${package_${PACKAGE}_text})
    set(control
        "Package: ${PACKAGE}"
        "Source: tolvane"
        "Version: ${VERSION}"
        "Architecture: ${ARCH}"
        "Multi-Arch: same"
        "Maintainer: ${maintainer}"
        "Installed-Size: ${INSTALLED_SIZE}")
    if(depends)
        list(APPEND control "Depends: ${depends}")
    endif()
    if(package_${PACKAGE}_section STREQUAL "libdevel")
        list(APPEND control "Suggests: cmake (>= 3.25), pkg-config")
    endif()
    list(APPEND control
        "Section: ${package_${PACKAGE}_section}"
        "Priority: optional"
        "Description: ${package_${PACKAGE}_summary}${text}")
    list(JOIN control "\n" control)
    file(WRITE ${OUT} "${control}\n")
elseif(ACTION STREQUAL "changelog")
    # A native package's changelog.gz is a Debian changelog: one entry for
    # this version, pointing to the project's CHANGELOG.md. Its date is
    # SOURCE_DATE_EPOCH's (string(TIMESTAMP) reads it), so that the packages
    # do not change with the time they are built at.
    if(NOT DEFINED OUT OR NOT DEFINED ENV{SOURCE_DATE_EPOCH})
        message(FATAL_ERROR "ACTION=changelog needs -DOUT=... and SOURCE_DATE_EPOCH")
    endif()
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    file(WRITE ${OUT}
        "tolvane (${VERSION}) unstable; urgency=medium\n\n"
        "  * Tolvane ${VERSION}: CHANGELOG.md.gz beside this file tells what changed.\n\n"
        " -- ${maintainer}  ${date}\n")
else()
    message(FATAL_ERROR "ACTION is list, engines, control or changelog, not '${ACTION}'")
endif()
