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
endif()
