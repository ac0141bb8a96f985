# Builds the outside project in this folder against Tolvane the way a user
# would, runs what it built and compares the output with expected.txt and
# expected-plugin.txt.
#
#   cmake -DMODE=<mode> -DLINKAGE=static|shared -DSOURCE_DIR=<Tolvane source>
#         -DWORK_DIR=<scratch folder> [-DPREFIX=<installation>] [-DCXX=<compiler>]
#         [-DVERSION=<Tolvane version>] [-DGIT=<git>]
#         [-DBINDINGS=<helpers, separated by commas>]
#         [-DPKG_CONFIG_SYSROOT=<root>] [-DRUN_ONLY=ON] -P check.cmake
#
# MODE
#   install           configures Tolvane library-only (no Qt, no GoogleTest)
#                     with BUILD_SHARED_LIBS for LINKAGE, builds it, installs it
#                     into PREFIX and checks what was installed
#   installed         only checks the installation in PREFIX; LINKAGE may
#                     also be both (the Debian packages)
#   find_package      the consumer finds the installation in PREFIX
#   pkg-config        the consumer is compiled by hand with the flags of
#                     tolvane.pc and tolvane-<binding>.pc in PREFIX
#                     (PKG_CONFIG_PATH), with a run path to its library folder
#   add_subdirectory  the consumer adds SOURCE_DIR as a subdirectory
#   fetchcontent      the consumer fetches Tolvane with FetchContent from a
#                     git repository: a snapshot of SOURCE_DIR's files, tagged
#                     v<VERSION>
#
# BINDINGS (sqlite, postgresql, mysql, qt) names binding helpers that the
# installation must hold and that consumer_bindings uses, through the CMake
# package's components, tolvane-<binding>.pc or the targets of the
# subproject; a subproject builds those helpers alone (TOLVANE_BINDINGS).
# Their output is compared with the lines of expected-bindings.txt that start
# with their names.
#
# PKG_CONFIG_SYSROOT is the root that an installation for /usr was put into
# (the Debian packages, whose .pc files name /usr plainly): pkg-config puts
# it before the folders it prints, and the client libraries' header folders,
# which lie outside the root, are added as this machine has them.
#
# RUN_ONLY runs what an earlier check of the same MODE and WORK_DIR built,
# without building anything, and checks that a shared libtolvane is loaded
# from PREFIX: the Debian packages' check runs it once the -dev packages are
# removed.
cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})
foreach(required MODE LINKAGE SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "check.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT LINKAGE MATCHES "^(static|shared)$" AND NOT (MODE STREQUAL "installed" AND LINKAGE STREQUAL "both"))
    message(FATAL_ERROR "LINKAGE is static or shared, not '${LINKAGE}'")
endif()
if(NOT CXX)
    set(CXX c++)
endif()
if(LINKAGE STREQUAL "shared")
    set(shared ON)
else()
    set(shared OFF)
endif()
if(NOT RUN_ONLY)
    file(REMOVE_RECURSE ${WORK_DIR})
    file(MAKE_DIRECTORY ${WORK_DIR})
endif()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
    endif()
endfunction()

# Runs `exe args...` and compares its output. Every build sets the run path
# to the installation's library folder: nothing is put on the loader's path.
function(expect_output expected_file)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE actual
                    ERROR_VARIABLE err)
    cmake_path(ABSOLUTE_PATH expected_file BASE_DIRECTORY ${here})
    file(READ ${expected_file} expected)
    if(NOT rc EQUAL 0 OR NOT actual STREQUAL expected)
        message(FATAL_ERROR "${ARGN} (${MODE}, ${LINKAGE}) exited with ${rc} and printed:\n"
                            "[${actual}]\nexpected:\n[${expected}]\n${err}")
    endif()
endfunction()

function(expect_exists)
    foreach(path ${ARGN})
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "not installed: ${path}")
        endif()
    endforeach()
endfunction()

# The installation's folders: the library folder is lib/ for a prefix of our
# own and lib/<multiarch>/ in the Debian package.
function(find_installation)
    file(GLOB_RECURSE pc_files ${PREFIX}/*/tolvane.pc)
    list(LENGTH pc_files count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "expected one tolvane.pc below ${PREFIX}, found: ${pc_files}")
    endif()
    cmake_path(GET pc_files PARENT_PATH pcdir)
    cmake_path(GET pcdir PARENT_PATH dir)
    set(pcdir ${pcdir} PARENT_SCOPE)
    set(libdir ${dir} PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" bindings "${BINDINGS}")
set(consumer_args -DBUILD_SHARED_LIBS=${shared} -DTOLVANE_EXPECT=${LINKAGE}
    -DCMAKE_CXX_COMPILER=${CXX} -DCONSUMER_BINDINGS=${BINDINGS})
set(build ${WORK_DIR}/build)
set(libdir)

if(RUN_ONLY)
    if(NOT MODE MATCHES "^(find_package|pkg-config|add_subdirectory|fetchcontent)$")
        message(FATAL_ERROR "RUN_ONLY runs the programs of a MODE that builds some, not '${MODE}'")
    endif()
    if(NOT EXISTS ${build}/consumer)
        message(FATAL_ERROR "RUN_ONLY: ${MODE} built nothing in ${build} before")
    endif()
    # Loaded from PREFIX, not from wherever else the loader might find one.
    if(shared)
        execute_process(COMMAND ldd ${build}/consumer OUTPUT_VARIABLE loaded RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0 OR NOT loaded MATCHES "libtolvane\\.so[.0-9]* => ([^ ]+)"
           OR CMAKE_MATCH_1 STREQUAL "not")
            message(FATAL_ERROR "${build}/consumer does not find libtolvane:\n${loaded}")
        endif()
        cmake_path(IS_PREFIX PREFIX "${CMAKE_MATCH_1}" NORMALIZE inside)
        if(NOT inside)
            message(FATAL_ERROR "${build}/consumer loads ${CMAKE_MATCH_1}, not the library in ${PREFIX}")
        endif()
    endif()
elseif(MODE STREQUAL "install")
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_CXX_COMPILER=${CXX}
        -DBUILD_SHARED_LIBS=${shared} -DTOLVANE_BUILD_DEMO=OFF -DTOLVANE_BUILD_TESTS=OFF)
    run(${CMAKE_COMMAND} --build ${build})
    file(REMOVE_RECURSE ${PREFIX})
    run(${CMAKE_COMMAND} --install ${build} --prefix ${PREFIX})
endif()
if(RUN_ONLY)
    # Built by the earlier check: only run below.
elseif(MODE MATCHES "^install(ed)?$")
    find_installation()
    include(${here}/installed.cmake)
    check_installation(${PREFIX} ${libdir} ${LINKAGE} "${bindings}")
    return()
elseif(MODE STREQUAL "find_package")
    run(${CMAKE_COMMAND} -S ${here} -B ${build} -DCMAKE_PREFIX_PATH=${PREFIX} ${consumer_args})
    run(${CMAKE_COMMAND} --build ${build})
    # The run path CMake sets points into PREFIX: no loader path needed.
elseif(MODE STREQUAL "pkg-config")
    find_installation()
    set(ENV{PKG_CONFIG_PATH} ${pcdir})
    if(PKG_CONFIG_SYSROOT)
        set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PKG_CONFIG_SYSROOT})
    endif()
    # pkg_flags(<variable> <module>...): the compile and link flags.
    function(pkg_flags variable)
        execute_process(COMMAND pkg-config --cflags --libs ${ARGN} RESULT_VARIABLE rc
                        OUTPUT_VARIABLE pc ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "pkg-config does not find ${ARGN} in ${pcdir}: ${err}")
        endif()
        # The caller picks the language version; the .pc files must not.
        if(pc MATCHES "-std=")
            message(FATAL_ERROR "${ARGN}: the .pc file sets the language version: ${pc}")
        endif()
        # In a root, only Tolvane's files are there: the client libraries'
        # headers stay where this machine has them, outside the root.
        if(PKG_CONFIG_SYSROOT)
            execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_SYSROOT_DIR
                                    pkg-config --cflags-only-I ${ARGN}
                            RESULT_VARIABLE rc OUTPUT_VARIABLE outside
                            OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR "pkg-config --cflags-only-I ${ARGN} failed")
            endif()
            string(APPEND pc " ${outside}")
        endif()
        separate_arguments(pc UNIX_COMMAND "${pc}")
        set(${variable} ${pc} PARENT_SCOPE)
    endfunction()
    pkg_flags(pc tolvane)
    set(rpath -Wl,-rpath,${libdir})
    file(MAKE_DIRECTORY ${build})
    run(${CXX} -std=c++20 ${here}/main.cpp ${pc} ${rpath} -o ${build}/consumer)
    run(${CXX} -std=c++20 -shared -fPIC ${here}/plugin.cpp ${pc} ${rpath}
        -o ${build}/libconsumer_plugin.so)
    run(${CXX} -std=c++20 ${here}/host.cpp -ldl -o ${build}/consumer_host)
    if(bindings)
        set(modules)
        set(defines)
        foreach(binding IN LISTS bindings)
            list(APPEND modules tolvane-${binding})
            string(TOUPPER ${binding} name)
            list(APPEND defines -DTOLVANE_WITH_${name}=1)
        endforeach()
        pkg_flags(pc ${modules})
        run(${CXX} -std=c++20 ${defines} ${here}/bindings.cpp ${pc} ${rpath}
            -o ${build}/consumer_bindings)
    endif()
elseif(MODE STREQUAL "add_subdirectory")
    run(${CMAKE_COMMAND} -S ${here} -B ${build} -DTOLVANE_SOURCE_DIR=${SOURCE_DIR}
        ${consumer_args})
    run(${CMAKE_COMMAND} --build ${build})
elseif(MODE STREQUAL "fetchcontent")
    if(NOT GIT)
        set(GIT git)
    endif()
    # A repository with the files of the working tree as they are now, so that
    # uncommitted changes are what is tested.
    set(repo ${WORK_DIR}/repo)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} ls-files --cached --others --exclude-standard
                    RESULT_VARIABLE rc OUTPUT_VARIABLE files)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${SOURCE_DIR} is no git working tree")
    endif()
    string(REPLACE "\n" ";" files "${files}")
    foreach(file IN LISTS files)
        if(file AND EXISTS ${SOURCE_DIR}/${file} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${file})
            cmake_path(GET file PARENT_PATH dir)
            file(MAKE_DIRECTORY ${repo}/${dir})
            file(COPY_FILE ${SOURCE_DIR}/${file} ${repo}/${file})
        endif()
    endforeach()
    set(git ${GIT} -C ${repo} -c user.name=consumer-check -c user.email=consumer-check@localhost
        -c init.defaultBranch=main -c commit.gpgsign=false -c tag.gpgsign=false)
    run(${git} init -q)
    run(${git} add -A)
    run(${git} commit -q -m snapshot)
    run(${git} tag v${VERSION})
    run(${CMAKE_COMMAND} -S ${here} -B ${build} -DTOLVANE_GIT_REPOSITORY=file://${repo}
        -DTOLVANE_GIT_TAG=v${VERSION} ${consumer_args})
    run(${CMAKE_COMMAND} --build ${build})
else()
    message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

expect_output(expected.txt ${build}/consumer)
expect_output(expected-plugin.txt ${build}/consumer_host ${build}/libconsumer_plugin.so)
if(bindings)
    file(STRINGS ${here}/expected-bindings.txt lines)
    set(expected "")
    foreach(binding IN LISTS bindings)
        foreach(line IN LISTS lines)
            if(line MATCHES "^${binding}:")
                string(APPEND expected "${line}\n")
            endif()
        endforeach()
    endforeach()
    file(WRITE ${WORK_DIR}/expected-bindings.txt "${expected}")
    expect_output(${WORK_DIR}/expected-bindings.txt ${build}/consumer_bindings)
endif()
