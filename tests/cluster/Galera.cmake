# A three-node MariaDB Galera cluster (GaleraCluster.h): the MySQL dialect
# and Tolvane::mysql's Run with every write on node 1 and every read on
# nodes 2 and 3, and what the cluster refuses or does otherwise than a
# single server. One ctest entry: the program starts its cluster once for
# all of its tests.
if(TARGET Tolvane::mysql)
    tolvane_add_db_test(GaleraTest tolvane_db_harness Tolvane::mysql)
    target_sources(GaleraTest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GaleraCluster.cpp)
    target_include_directories(GaleraTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    add_test(NAME GaleraCluster COMMAND GaleraTest)
    set_tests_properties(GaleraCluster PROPERTIES TIMEOUT 900 LABELS cluster)
    # mysql::RunInTransaction where a COMMIT loses to another node's change:
    # a cluster of its own, started by the program.
    tolvane_add_db_test(GaleraTransactionTest tolvane_db_harness Tolvane::mysql)
    target_sources(GaleraTransactionTest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GaleraCluster.cpp)
    target_include_directories(GaleraTransactionTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    add_test(NAME GaleraTransactions COMMAND GaleraTransactionTest)
    set_tests_properties(GaleraTransactions PROPERTIES TIMEOUT 900 LABELS cluster)
endif()

# The upsert and INSERT ... SELECT of the engine tests (tests/db/WriteCases.h)
# on a cluster of its own, writes on node 1 and reads on nodes 2 and 3.
if(TARGET Tolvane::mysql)
    tolvane_add_db_test(GaleraWriteTest tolvane_db_harness Tolvane::mysql)
    target_sources(GaleraWriteTest PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GaleraCluster.cpp)
    target_include_directories(GaleraWriteTest PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    add_test(NAME GaleraWrites COMMAND GaleraWriteTest)
    set_tests_properties(GaleraWrites PROPERTIES TIMEOUT 900 LABELS cluster)
endif()
