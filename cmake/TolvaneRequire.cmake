# tolvane_require(<found> <part> <option> <what> <debian packages> <install-deps command>)
#
# Stops the configure when <found> is false, with one message that names what
# is missing, the Debian packages that bring it, and the option that builds
# without the part that needs it. The library itself needs nothing but a
# C++20 compiler; only the demo and the tests need more.
function(tolvane_require found part option what packages install_command)
    if(NOT ${found})
        message(FATAL_ERROR
            "${what} was not found; ${part} cannot be built without it.\n"
            "  On Debian 12: ${install_command}   (or: apt-get install ${packages})\n"
            "  Or leave ${part} out: -D${option}=OFF\n"
            "  (-DTOLVANE_BUILD_DEMO=OFF -DTOLVANE_BUILD_TESTS=OFF builds the library alone)")
    endif()
endfunction()

# Everything the demo and the tests need, found once at the top, before any
# part asks for it with REQUIRED and stops with a message that does not say
# which option leaves it out.
macro(tolvane_check_requirements)
    if(TOLVANE_BUILD_DEMO)
        find_package(Qt6 6.4 QUIET COMPONENTS Widgets)
        tolvane_require(Qt6Widgets_FOUND "the demo" TOLVANE_BUILD_DEMO
            "Qt 6 (6.4 or later) with Qt Widgets" qt6-base-dev "scripts/install-deps demo")
    endif()
    if(TOLVANE_BUILD_TESTS)
        set(tolvane_tests "the tests")
        find_package(GTest QUIET)
        tolvane_require(GTest_FOUND "${tolvane_tests}" TOLVANE_BUILD_TESTS
            "GoogleTest" "libgtest-dev libgmock-dev" "scripts/install-deps test")
        find_package(PkgConfig QUIET)
        tolvane_require(PKG_CONFIG_FOUND "${tolvane_tests}" TOLVANE_BUILD_TESTS
            "pkg-config" pkg-config "scripts/install-deps test")
        foreach(module_package IN ITEMS sqlite3:libsqlite3-dev libpq:libpq-dev
                                        libmariadb:libmariadb-dev)
            string(REPLACE ":" ";" module_package ${module_package})
            list(GET module_package 0 tolvane_module)
            list(GET module_package 1 tolvane_package)
            pkg_check_modules(tolvane_found_${tolvane_module} QUIET ${tolvane_module})
            tolvane_require(tolvane_found_${tolvane_module}_FOUND "${tolvane_tests}"
                TOLVANE_BUILD_TESTS "the ${tolvane_module} client library (pkg-config module)"
                ${tolvane_package} "scripts/install-deps test")
        endforeach()
        if(TOLVANE_BUILD_DEMO)
            find_package(Qt6 6.4 QUIET COMPONENTS Test)
            tolvane_require(Qt6Test_FOUND "${tolvane_tests}" TOLVANE_BUILD_TESTS
                "Qt 6 Test, for the demo's tests," qt6-base-dev "scripts/install-deps test")
        endif()
    endif()
endmacro()
