# Installs Tolvane from BUILD_DIR into a fresh prefix, builds the consumer
# against it in MODE (find_package, pkg-config or add_subdirectory), runs it
# and compares what it prints with expected.txt.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DMODE=... [-DFLAGS=...] -P check.cmake
set(here ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
    endif()
endfunction()

if(MODE STREQUAL "add_subdirectory")
    run(${CMAKE_COMMAND} -S ${here} -B ${WORK_DIR}/build -DTOLVANE_SOURCE_DIR=${SOURCE_DIR}
        "-DCMAKE_CXX_FLAGS=${FLAGS}")
    run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
    set(exe ${WORK_DIR}/build/consumer)
else()
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
    if(MODE STREQUAL "find_package")
        run(${CMAKE_COMMAND} -S ${here} -B ${WORK_DIR}/build
            -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix "-DCMAKE_CXX_FLAGS=${FLAGS}")
        run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
        set(exe ${WORK_DIR}/build/consumer)
    elseif(MODE STREQUAL "pkg-config")
        set(ENV{PKG_CONFIG_PATH} ${WORK_DIR}/prefix/lib/pkgconfig)
        execute_process(COMMAND pkg-config --cflags --libs tolvane RESULT_VARIABLE rc
                        OUTPUT_VARIABLE pc OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "pkg-config does not find tolvane")
        endif()
        separate_arguments(pc UNIX_COMMAND "${pc}")
        set(exe ${WORK_DIR}/consumer)
        run(c++ ${flags} ${here}/main.cpp ${pc} -o ${exe})
    else()
        message(FATAL_ERROR "unknown MODE '${MODE}'")
    endif()
endif()

execute_process(COMMAND ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE actual)
file(READ ${here}/expected.txt expected)
if(NOT rc EQUAL 0 OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "consumer (${MODE}) printed:\n[${actual}]\nexpected:\n[${expected}]")
endif()
