# tolvane_add_db_harness()
#
# Defines tolvane_db_harness, the static library of the private database
# servers (tests/db/ScratchServer.h), once for the whole build: the db tests
# and the round-trip benchmarks both start their servers with it. It needs
# no client library; the PostgreSQL server programs it runs are found here.
function(tolvane_add_db_harness)
    if(TARGET tolvane_db_harness)
        return()
    endif()
    # The folder of the PostgreSQL server programs (initdb, pg_ctl) that the
    # scratch server runs. Set TOLVANE_PG_BINDIR to choose one; else it is the
    # first folder holding both of them among:
    #   1. pg_config --bindir: the server folder with Debian's libpq-dev, but
    #      elsewhere often /usr/bin, where only the client programs may live;
    #   2. /usr/lib/postgresql/<major>/bin, the major taken from
    #      pg_config --version (PostgreSQL 15.18 -> 15), Debian's server layout;
    #   3. any other /usr/lib/postgresql/*/bin, the newest major first, for a
    #      client library of another major than the installed server;
    #   4. the PATH.
    # Without one, the PostgreSQL tests fail and name this variable.
    find_program(TOLVANE_PG_CONFIG pg_config)
    set(pg_hints)
    if(TOLVANE_PG_CONFIG)
        execute_process(COMMAND ${TOLVANE_PG_CONFIG} --bindir OUTPUT_VARIABLE pg_bindir
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${TOLVANE_PG_CONFIG} --version OUTPUT_VARIABLE pg_version
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        list(APPEND pg_hints ${pg_bindir})
        if(pg_version MATCHES "PostgreSQL ([0-9]+)")
            list(APPEND pg_hints /usr/lib/postgresql/${CMAKE_MATCH_1}/bin)
        endif()
    endif()
    file(GLOB pg_versioned LIST_DIRECTORIES TRUE /usr/lib/postgresql/*/bin)
    list(SORT pg_versioned COMPARE NATURAL ORDER DESCENDING)
    find_path(TOLVANE_PG_BINDIR NAMES initdb HINTS ${pg_hints} ${pg_versioned}
              DOC "Folder of the PostgreSQL server programs initdb and pg_ctl")
    if(NOT TOLVANE_PG_BINDIR OR NOT EXISTS ${TOLVANE_PG_BINDIR}/pg_ctl)
        message(WARNING "No PostgreSQL server programs (initdb and pg_ctl) found; the PostgreSQL "
                        "tests will fail and the benchmarks leave PostgreSQL out. Set "
                        "TOLVANE_PG_BINDIR to their folder.")
        set(pg_bindir_found "")
    else()
        set(pg_bindir_found ${TOLVANE_PG_BINDIR})
        message(STATUS "PostgreSQL server programs: ${TOLVANE_PG_BINDIR}")
    endif()

    add_library(tolvane_db_harness STATIC ${PROJECT_SOURCE_DIR}/tests/db/ScratchServer.cpp)
    target_link_libraries(tolvane_db_harness PRIVATE tolvane_options)
    target_include_directories(tolvane_db_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests/db)
    target_compile_definitions(tolvane_db_harness PRIVATE TOLVANE_PG_BINDIR="${pg_bindir_found}")
endfunction()
