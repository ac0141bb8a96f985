# The Debian packages of Tolvane in /usr, which debian/rules builds from the
# install components (CMakeLists.txt) and `make package` (scripts/package)
# checks:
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
# A script:
#   cmake -DACTION=list -DVERSION=<v> -P TolvanePackaging.cmake
#       prints one line per package: its name, then its install components
#       (debian/rules installs each package from them)
#   cmake -DACTION=engines -DVERSION=<v> -P TolvanePackaging.cmake
#       prints one line per binding helper, in the order of its packages: the
#       engine, its header, the Debian package of its client library and,
#       to the end of the line, the package's Suggests (often none)
#   cmake -DACTION=debian-control -DVERSION=<v> -DOUT=<file> -P TolvanePackaging.cmake
#       writes debian/control: the source package and every binary package
#       above, with the client libraries as build dependencies. The file is
#       kept in the repository, since dpkg-buildpackage reads it before
#       anything runs; debian/rules writes it again into the build tree and
#       fails when the two differ.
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
# Debian policy of the release the packages are built on (Debian 12).
set(standards_version 4.6.2)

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
# dh_shlibdeps fills in what the library links (libc6, libstdc++6, libgcc-s1).
set(package_${runtime}_depends "\${shlibs:Depends}")
set(package_${runtime}_summary "C++20 builders of exact SQL statement text (shared library)")
set(package_${runtime}_text ${about}
    "This package holds the shared library libtolvane.so.${soversion}, which a \
program linked against Tolvane needs to run.")

set(package_libtolvane-dev_components dev)
set(package_libtolvane-dev_section libdevel)
set(package_libtolvane-dev_depends "${runtime} (= \${binary:Version})")
set(package_libtolvane-dev_suggests "cmake (>= 3.25)" pkg-config)
set(package_libtolvane-dev_summary "C++20 builders of exact SQL statement text (development files)")
set(package_libtolvane-dev_text ${about}
    "This package holds the headers (/usr/include/tolvane), the static library, \
the link to the shared one, the CMake package (find_package(Tolvane)) and the \
pkg-config file tolvane.pc. The parameter-binding helpers are in the packages \
libtolvane-<engine>-dev.")

set(build_depends "debhelper-compat (= 13)" "cmake (>= 3.25)" pkg-config)
foreach(engine IN LISTS TOLVANE_ENGINES)
    set(name libtolvane-${engine}-dev)
    set(title "${TOLVANE_ENGINE_${engine}_TITLE}")
    list(APPEND packages ${name})
    list(APPEND build_depends ${TOLVANE_ENGINE_${engine}_PACKAGE})
    set(package_${name}_components ${engine})
    set(package_${name}_section libdevel)
    set(package_${name}_depends
        "libtolvane-dev (= \${binary:Version})" ${TOLVANE_ENGINE_${engine}_PACKAGE})
    set(package_${name}_suggests "cmake (>= 3.25)" pkg-config)
    if(TOLVANE_ENGINE_${engine}_SUGGESTS)
        list(APPEND package_${name}_suggests "${TOLVANE_ENGINE_${engine}_SUGGESTS}")
    endif()
    set(package_${name}_summary "Tolvane parameter binding for ${title}")
    set(package_${name}_text ${about}
        "This package holds the binding helper Tolvane::${engine}, a static library \
that binds a statement's parameters through the client library of ${title}, \
with its header <tolvane/${TOLVANE_ENGINE_${engine}_HEADER}>, its CMake \
component (find_package(Tolvane COMPONENTS ${engine})) and the pkg-config file \
tolvane-${engine}.pc.")
endforeach()
list(REMOVE_DUPLICATES build_depends)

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

# tolvane_relations(<variable> <relation>...): a field's relations, one per
# line after the first, as wrap-and-sort writes them.
function(tolvane_relations variable field)
    string(LENGTH "${field}: " indent)
    string(REPEAT " " ${indent} indent)
    list(JOIN ARGN ",\n${indent}" text)
    set(${variable} "${field}: ${text}" PARENT_SCOPE)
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
            "${engine} ${TOLVANE_ENGINE_${engine}_HEADER} ${TOLVANE_ENGINE_${engine}_PACKAGE} ${TOLVANE_ENGINE_${engine}_SUGGESTS}")
    endforeach()
elseif(ACTION STREQUAL "debian-control")
    if(NOT DEFINED OUT)
        message(FATAL_ERROR "ACTION=debian-control needs -DOUT=...")
    endif()
    tolvane_relations(build_depends_field Build-Depends ${build_depends})
    set(control
        "# Written by cmake/TolvanePackaging.cmake from cmake/TolvaneEngines.cmake,"
        "# one libtolvane-<engine>-dev per engine row. debian/rules fails the build"
        "# when this file is not what the script writes. After a change to either,"
        "# with the version of CMakeLists.txt:"
        "#   cmake -DACTION=debian-control -DVERSION=<version> -DOUT=debian/control -P cmake/TolvanePackaging.cmake"
        "Source: tolvane"
        "Section: libs"
        "Priority: optional"
        "Maintainer: ${maintainer}"
        "${build_depends_field}"
        "Standards-Version: ${standards_version}"
        "Rules-Requires-Root: no")
    foreach(package IN LISTS packages)
        tolvane_relations(depends Depends ${package_${package}_depends} "\${misc:Depends}")
        tolvane_wrap(text ${package_${package}_text})
        list(APPEND control
            ""
            "Package: ${package}"
            "Section: ${package_${package}_section}"
            "Architecture: any"
            "Multi-Arch: same"
            "${depends}")
        if(package_${package}_suggests)
            tolvane_relations(suggests Suggests ${package_${package}_suggests})
            list(APPEND control "${suggests}")
        endif()
        list(APPEND control "Description: ${package_${package}_summary}${text}")
    endforeach()
    list(JOIN control "\n" control)
    file(WRITE ${OUT} "${control}\n")
else()
    message(FATAL_ERROR "ACTION is list, engines or debian-control, not '${ACTION}'")
endif()
