# The database engines that Tolvane has a binding helper for, one row each;
# the build, the install, the package configuration, the Debian packages and
# the tests read them from here. A row
#
#   tolvane_engine(<name> MODULE <module> PACKAGE <deb> HEADER <header> TITLE <title>
#                  [SUGGESTS <deb relations>])
#
# sets, for the engine <name> (appended to TOLVANE_ENGINES):
#
#   <name>                           the helper's namespace tolvane::<name>,
#                                    its target Tolvane::<name> and its Debian
#                                    package libtolvane-<name>-dev
#   TOLVANE_ENGINE_<name>_MODULE     the pkg-config module of the client
#                                    library that the helper links
#   TOLVANE_ENGINE_<name>_PACKAGE    the Debian package that brings the module,
#                                    which libtolvane-<name>-dev depends on
#   TOLVANE_ENGINE_<name>_HEADER     the helper's header in include/tolvane/;
#                                    its source is src/bindings/ with the same
#                                    name and .cpp
#   TOLVANE_ENGINE_<name>_TITLE      what the helper binds for, in words, for
#                                    the package descriptions
#   TOLVANE_ENGINE_<name>_SUGGESTS   optional: the Suggests of
#                                    libtolvane-<name>-dev, for what a program
#                                    of the helper needs at run time that
#                                    nothing links (empty when not given)
#
# Plain CMake, so that a script (cmake -P) may include it as well.
set(TOLVANE_ENGINES)
macro(tolvane_engine name)
    cmake_parse_arguments(tolvane_engine "" "MODULE;PACKAGE;HEADER;TITLE;SUGGESTS" "" ${ARGN})
    foreach(tolvane_engine_field MODULE PACKAGE HEADER TITLE)
        if(NOT tolvane_engine_${tolvane_engine_field})
            message(FATAL_ERROR "tolvane_engine(${name}): no ${tolvane_engine_field}")
        endif()
        set(TOLVANE_ENGINE_${name}_${tolvane_engine_field} "${tolvane_engine_${tolvane_engine_field}}")
    endforeach()
    set(TOLVANE_ENGINE_${name}_SUGGESTS "${tolvane_engine_SUGGESTS}")
    list(APPEND TOLVANE_ENGINES ${name})
endmacro()

tolvane_engine(sqlite     MODULE sqlite3    PACKAGE libsqlite3-dev HEADER SqliteBinding.h     TITLE "SQLite")
tolvane_engine(postgresql MODULE libpq      PACKAGE libpq-dev      HEADER PostgresqlBinding.h TITLE "PostgreSQL (libpq)")
tolvane_engine(mysql      MODULE libmariadb PACKAGE libmariadb-dev HEADER MysqlBinding.h      TITLE "MySQL and MariaDB (libmariadb)")
# Qt 6 SQL, through its drivers QSQLITE, QPSQL, QMYSQL and QMARIADB. Found
# with pkg-config like the others (Debian's qt6-base-dev brings Qt6Sql.pc,
# which requires Qt6Core), so that the installed helper, tolvane-qt.pc and
# the package checks need nothing else; a program may still take Qt from
# find_package(Qt6) beside it, the two naming the same libraries. Each Qt
# SQL driver is a plugin of its own package, which Qt loads by name when a
# connection opens: suggested, since no program links it.
tolvane_engine(qt         MODULE Qt6Sql     PACKAGE qt6-base-dev   HEADER QtSqlBinding.h      TITLE "Qt SQL (Qt 6)"
               SUGGESTS "libqt6sql6-sqlite | libqt6sql6-psql | libqt6sql6-mysql")

# tolvane_find_client(<engine> <variable> [<reason variable>])
#
# Looks for the engine's client library with pkg-config, quietly. Sets
# <variable> to its imported target, PkgConfig::TOLVANE_<MODULE> (the name
# TolvaneConfig.cmake gives it again where a helper is installed), or to the
# empty text when pkg-config or the module is missing; then <reason variable>
# says which of the two, in words (and with no semicolon, so that it may
# stand in a list).
function(tolvane_find_client engine variable)
    set(${variable} "" PARENT_SCOPE)
    set(module ${TOLVANE_ENGINE_${engine}_MODULE})
    if(NOT module)
        message(FATAL_ERROR "tolvane_find_client: no engine '${engine}' (${TOLVANE_ENGINES})")
    endif()
    find_package(PkgConfig QUIET)
    if(NOT PkgConfig_FOUND)
        if(ARGC GREATER 2)
            set(${ARGV2} "pkg-config is not installed" PARENT_SCOPE)
        endif()
        return()
    endif()
    string(TOUPPER "TOLVANE_${module}" prefix)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
    if(${prefix}_FOUND)
        set(${variable} PkgConfig::${prefix} PARENT_SCOPE)
    elseif(ARGC GREATER 2)
        set(${ARGV2} "pkg-config finds no ${module}, which ${TOLVANE_ENGINE_${engine}_PACKAGE} brings"
            PARENT_SCOPE)
    endif()
endfunction()

# tolvane_select_bindings(<variable>)
#
# The binding helpers to build, as the list of "<engine>=<client target>"
# pairs in <variable>, chosen by TOLVANE_BUILD_BINDINGS and TOLVANE_BINDINGS:
#
#   TOLVANE_BUILD_BINDINGS OFF     none
#   TOLVANE_BINDINGS empty         each engine whose client library is found
#   TOLVANE_BINDINGS a list        exactly those (commas separate as well as
#                                  semicolons); an unknown name, or one whose
#                                  client library is missing, stops the
#                                  configure with what to install
#
# Prints one line: what is built, and why each other helper is left out.
function(tolvane_select_bindings variable)
    set(selected)
    set(built)
    set(left_out)
    if(NOT TOLVANE_BUILD_BINDINGS)
        set(${variable} "" PARENT_SCOPE)
        message(STATUS "Tolvane binding helpers: building none (TOLVANE_BUILD_BINDINGS is OFF)")
        return()
    endif()
    string(REPLACE "," ";" asked "${TOLVANE_BINDINGS}")
    list(TRANSFORM asked STRIP)
    list(REMOVE_ITEM asked "")
    list(REMOVE_DUPLICATES asked)
    list(JOIN TOLVANE_ENGINES ", " known)
    foreach(name IN LISTS asked)
        if(NOT name IN_LIST TOLVANE_ENGINES)
            message(FATAL_ERROR
                "TOLVANE_BINDINGS names '${name}', which is no binding helper of Tolvane; "
                "there are ${known}.")
        endif()
    endforeach()
    foreach(engine IN LISTS TOLVANE_ENGINES)
        if(asked AND NOT engine IN_LIST asked)
            list(APPEND left_out "${engine} (not in TOLVANE_BINDINGS)")
            continue()
        endif()
        tolvane_find_client(${engine} client why)
        if(client)
            list(APPEND selected "${engine}=${client}")
            list(APPEND built ${engine})
        elseif(asked)
            message(FATAL_ERROR
                "TOLVANE_BINDINGS asks for the ${engine} binding helper, but its client library "
                "is missing: ${why}.\n"
                "  On Debian 12: apt-get install ${TOLVANE_ENGINE_${engine}_PACKAGE}\n"
                "  Or leave ${engine} out of TOLVANE_BINDINGS (now: ${TOLVANE_BINDINGS}); "
                "empty builds each helper whose client library is found.")
        else()
            list(APPEND left_out "${engine} (${why})")
        endif()
    endforeach()
    if(built)
        list(JOIN built ", " line)
    else()
        set(line "none")
    endif()
    set(line "Tolvane binding helpers: building ${line}")
    if(left_out)
        list(JOIN left_out ", " left_out)
        string(APPEND line "; left out: ${left_out}")
    endif()
    message(STATUS "${line}")
    set(${variable} "${selected}" PARENT_SCOPE)
endfunction()
