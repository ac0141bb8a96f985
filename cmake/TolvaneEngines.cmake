# The database engines that Tolvane has a binding helper for, listed here
# once; the build, the install, the package configuration and the tests read
# them from here. For each engine <name> in TOLVANE_ENGINES:
#
#   <name>                           the helper's namespace tolvane::<name>
#                                    and its target Tolvane::<name>
#   TOLVANE_ENGINE_<name>_MODULE     the pkg-config module of the client
#                                    library that the helper links
#   TOLVANE_ENGINE_<name>_PACKAGE    the Debian package that brings the module
#   TOLVANE_ENGINE_<name>_HEADER     the helper's header in include/tolvane/;
#                                    its source is src/bindings/ with the same
#                                    name and .cpp
#
# Plain CMake, so that a script (cmake -P) may include it as well.
set(TOLVANE_ENGINES sqlite postgresql mysql)

set(TOLVANE_ENGINE_sqlite_MODULE sqlite3)
set(TOLVANE_ENGINE_sqlite_PACKAGE libsqlite3-dev)
set(TOLVANE_ENGINE_sqlite_HEADER SqliteBinding.h)

set(TOLVANE_ENGINE_postgresql_MODULE libpq)
set(TOLVANE_ENGINE_postgresql_PACKAGE libpq-dev)
set(TOLVANE_ENGINE_postgresql_HEADER PostgresqlBinding.h)

set(TOLVANE_ENGINE_mysql_MODULE libmariadb)
set(TOLVANE_ENGINE_mysql_PACKAGE libmariadb-dev)
set(TOLVANE_ENGINE_mysql_HEADER MysqlBinding.h)

# tolvane_find_client(<engine> <variable>)
#
# Looks for the engine's client library with pkg-config, quietly. Sets
# <variable> to its imported target, PkgConfig::TOLVANE_<MODULE> (the name
# TolvaneConfig.cmake gives it again where a helper is installed), or to the
# empty text when pkg-config or the module is missing.
function(tolvane_find_client engine variable)
    set(${variable} "" PARENT_SCOPE)
    set(module ${TOLVANE_ENGINE_${engine}_MODULE})
    if(NOT module)
        message(FATAL_ERROR "tolvane_find_client: no engine '${engine}' (${TOLVANE_ENGINES})")
    endif()
    find_package(PkgConfig QUIET)
    if(NOT PkgConfig_FOUND)
        return()
    endif()
    string(TOUPPER "TOLVANE_${module}" prefix)
    pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
    if(${prefix}_FOUND)
        set(${variable} PkgConfig::${prefix} PARENT_SCOPE)
    endif()
endfunction()
