# PostgreSQL primary and streaming replica behind pgpool-II
# (PgpoolCluster.h): the PostgreSQL dialect, Tolvane::postgresql's Run and
# its StatementCache through pgpool, reads checked on the replica. One ctest
# entry: the program starts its cluster once for all of its tests.
if(TARGET Tolvane::postgresql)
    tolvane_add_db_test(PgpoolTest tolvane_db_harness Tolvane::postgresql)
    target_sources(PgpoolTest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PgpoolCluster.cpp)
    target_include_directories(PgpoolTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    add_test(NAME PgpoolCluster COMMAND PgpoolTest)
    set_tests_properties(PgpoolCluster PROPERTIES TIMEOUT 600 LABELS cluster)
endif()
