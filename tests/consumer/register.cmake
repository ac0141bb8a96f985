# The ctest cases of the outside project in this folder (check.cmake), each
# for the static and the shared library:
#   consumer.install.<linkage>       a library-only build of this source tree
#                                    (no Qt, no GoogleTest), installed into a
#                                    scratch prefix: the fixture of the next two
#   consumer.find_package.<linkage>  against that prefix
#   consumer.pkg-config.<linkage>    against that prefix
#   consumer.add_subdirectory.<linkage>  asking for one binding helper only
#   consumer.fetchcontent.<linkage>  from a git snapshot of this source tree
# and
#   consumer.bindings                which helpers a configure builds, and what
#                                    it says (bindings.cmake)
#   package.deb                      `make package`'s Debian packages, built
#                                    with dpkg-buildpackage, inspected,
#                                    installed into a scratch root and built
#                                    against (scripts/package).
# All are labelled package.
# The binding helpers built here are expected in the installation, and used,
# too; a subproject is asked for the first of them alone.
set(consumer_dir ${CMAKE_CURRENT_LIST_DIR})
set(consumer_bindings)
foreach(binding IN LISTS TOLVANE_ENGINES)
    if(TARGET Tolvane::${binding})
        list(APPEND consumer_bindings ${binding})
    endif()
endforeach()
set(consumer_one_binding)
if(consumer_bindings)
    list(GET consumer_bindings 0 consumer_one_binding)
endif()
string(REPLACE ";" "," consumer_bindings "${consumer_bindings}")
set(consumer_common -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCXX=${CMAKE_CXX_COMPILER}
    -DVERSION=${PROJECT_VERSION})
find_program(TOLVANE_GIT git)
foreach(linkage static shared)
    set(prefix ${CMAKE_CURRENT_BINARY_DIR}/consumer/${linkage}-prefix)
    set(modes install find_package pkg-config add_subdirectory)
    if(TOLVANE_GIT AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
        list(APPEND modes fetchcontent)
    endif()
    foreach(mode IN LISTS modes)
        set(name consumer.${mode}.${linkage})
        set(bindings ${consumer_bindings})
        if(mode STREQUAL "add_subdirectory")
            set(bindings ${consumer_one_binding})
        endif()
        add_test(NAME ${name}
            COMMAND ${CMAKE_COMMAND} ${consumer_common} -DBINDINGS=${bindings}
                    -DMODE=${mode} -DLINKAGE=${linkage}
                    -DPREFIX=${prefix} -DGIT=${TOLVANE_GIT}
                    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer/${mode}-${linkage}
                    -P ${consumer_dir}/check.cmake)
        set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS package)
        if(mode STREQUAL "install")
            set_tests_properties(${name} PROPERTIES FIXTURES_SETUP tolvane-${linkage})
        elseif(mode MATCHES "^(find_package|pkg-config)$")
            set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED tolvane-${linkage})
        endif()
    endforeach()
endforeach()

add_test(NAME consumer.bindings
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCXX=${CMAKE_CXX_COMPILER}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer/bindings
            -P ${consumer_dir}/bindings.cmake)
set_tests_properties(consumer.bindings PROPERTIES TIMEOUT 300 LABELS package)

# Built with debhelper (debian/rules), which scripts/install-deps installs.
find_program(TOLVANE_DPKG_BUILDPACKAGE dpkg-buildpackage)
find_program(TOLVANE_DH dh)
if(TOLVANE_DPKG_BUILDPACKAGE AND TOLVANE_DH)
    add_test(NAME package.deb
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/package ${CMAKE_CURRENT_BINARY_DIR}/package
                -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
    set_tests_properties(package.deb PROPERTIES TIMEOUT 900 LABELS package)
endif()
