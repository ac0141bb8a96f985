# Which binding helpers a configure of Tolvane builds (TOLVANE_BINDINGS,
# TOLVANE_BUILD_BINDINGS), and the line it prints about them, against a
# pkg-config that sees only fake client modules: every engine's of
# cmake/TolvaneEngines.cmake but libpq, whose absence is the missing client
# library, and once every one but Qt6Sql. Configures only; builds nothing.
#
#   cmake -DSOURCE_DIR=<Tolvane source> -DWORK_DIR=<scratch folder>
#         [-DCXX=<compiler>] -P bindings.cmake
cmake_minimum_required(VERSION 3.25)
foreach(required SOURCE_DIR WORK_DIR)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "bindings.cmake needs -D${required}=...")
    endif()
endforeach()
if(NOT CXX)
    set(CXX c++)
endif()
file(REMOVE_RECURSE ${WORK_DIR})
include(${SOURCE_DIR}/cmake/TolvaneEngines.cmake)

set(modules ${WORK_DIR}/pkgconfig)
foreach(engine IN LISTS TOLVANE_ENGINES)
    set(module ${TOLVANE_ENGINE_${engine}_MODULE})
    if(NOT module STREQUAL "libpq")
        file(WRITE ${modules}/${module}.pc
             "Name: ${module}\nDescription: a stand-in\nVersion: 1.0\nCflags:\nLibs:\n")
    endif()
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${modules})
set(ENV{PKG_CONFIG_PATH} "")

# expect(<build folder> <success|failure> <regex of the output> <cmake args>...)
function(expect dir outcome pattern)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${dir}
                            -DCMAKE_CXX_COMPILER=${CXX} -DTOLVANE_BUILD_DEMO=OFF
                            -DTOLVANE_BUILD_TESTS=OFF ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE ";" " " args "${ARGN}")
    if(outcome STREQUAL "success" AND NOT rc EQUAL 0)
        message(FATAL_ERROR "configure with ${args} failed:\n${out}\n${err}")
    elseif(outcome STREQUAL "failure" AND rc EQUAL 0)
        message(FATAL_ERROR "configure with ${args} succeeded, but should stop:\n${out}")
    endif()
    # CMake wraps the lines of an error message; read them as one.
    string(REGEX REPLACE "\n +" " " text "${out}\n${err}")
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "configure with ${args} printed no match of\n  ${pattern}\n"
                            "but:\n${out}\n${err}")
    endif()
endfunction()

set(line "-- Tolvane binding helpers: building")
set(no_libpq "postgresql \\(pkg-config finds no libpq, which libpq-dev brings\\)")
set(not_asked "\\(not in TOLVANE_BINDINGS\\)")
# By default every helper whose client library is found.
expect(default success "${line} sqlite, mysql, qt; left out: ${no_libpq}\n")
# Exactly those asked for, in a list or separated by commas.
expect(asked success
       "${line} mysql; left out: sqlite ${not_asked}, postgresql ${not_asked}, qt ${not_asked}\n"
       -DTOLVANE_BINDINGS=mysql)
expect(commas success "${line} sqlite, mysql; left out: postgresql ${not_asked}, qt ${not_asked}\n"
       "-DTOLVANE_BINDINGS=sqlite, mysql")
# Emptied again, the same folder goes back to the default.
expect(asked success "${line} sqlite, mysql, qt; left out: ${no_libpq}\n"
       -DTOLVANE_BINDINGS=)
# Asked for, a helper whose client library is missing stops the configure
# with what to install; so does a name that is no helper.
expect(missing failure
       "TOLVANE_BINDINGS asks for the postgresql binding helper, but its client library is missing: pkg-config finds no libpq.*apt-get install libpq-dev"
       -DTOLVANE_BINDINGS=sqlite,postgresql)
expect(unknown failure
       "TOLVANE_BINDINGS names 'sqlit', which is no binding helper of Tolvane; there are sqlite, postgresql, mysql, qt\\."
       -DTOLVANE_BINDINGS=sqlit)
# Without Qt SQL, and with every other client library, the Qt helper alone
# is left out, the line saying why.
set(without_qt ${WORK_DIR}/pkgconfig-without-qt)
foreach(engine IN LISTS TOLVANE_ENGINES)
    set(module ${TOLVANE_ENGINE_${engine}_MODULE})
    if(NOT module STREQUAL "Qt6Sql")
        file(WRITE ${without_qt}/${module}.pc
             "Name: ${module}\nDescription: a stand-in\nVersion: 1.0\nCflags:\nLibs:\n")
    endif()
endforeach()
set(ENV{PKG_CONFIG_LIBDIR} ${without_qt})
expect(without-qt success
       "${line} sqlite, postgresql, mysql; left out: qt \\(pkg-config finds no Qt6Sql, which qt6-base-dev brings\\)\n")
set(ENV{PKG_CONFIG_LIBDIR} ${modules})
# TOLVANE_BUILD_BINDINGS=OFF builds none, whatever TOLVANE_BINDINGS says.
expect(off success "${line} none \\(TOLVANE_BUILD_BINDINGS is OFF\\)\n"
       -DTOLVANE_BUILD_BINDINGS=OFF -DTOLVANE_BINDINGS=sqlite)
