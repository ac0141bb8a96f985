# tolvane_require(<found> <part> <option> <what> <debian packages> <install-deps command>)
#
# Stops the configure when <found> is false, with one message that names what
# is missing, the Debian packages that bring it, and the option that builds
# without the part that needs it. The library itself needs nothing but a
# C++20 compiler; only the demo and the tests need more, and the database
# tests most.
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
            "GoogleTest" "libgtest-dev libgmock-dev" "scripts/install-deps unit")
        if(TOLVANE_BUILD_DEMO)
            find_package(Qt6 6.4 QUIET COMPONENTS Test)
            tolvane_require(Qt6Test_FOUND "${tolvane_tests}" TOLVANE_BUILD_TESTS
                "Qt 6 Test, for the demo's tests," qt6-base-dev "scripts/install-deps test")
        endif()
    endif()
    # The database tests run every engine's client library (cmake/TolvaneEngines.cmake).
    if(TOLVANE_BUILD_TESTS AND TOLVANE_BUILD_DB_TESTS)
        set(tolvane_db_tests "the database tests")
        find_package(PkgConfig QUIET)
        tolvane_require(PKG_CONFIG_FOUND "${tolvane_db_tests}" TOLVANE_BUILD_DB_TESTS
            "pkg-config" pkg-config "scripts/install-deps test")
        foreach(tolvane_engine IN LISTS TOLVANE_ENGINES)
            tolvane_find_client(${tolvane_engine} tolvane_client)
            set(tolvane_module ${TOLVANE_ENGINE_${tolvane_engine}_MODULE})
            tolvane_require(tolvane_client "${tolvane_db_tests}" TOLVANE_BUILD_DB_TESTS
                "the ${tolvane_module} client library (pkg-config module)"
                ${TOLVANE_ENGINE_${tolvane_engine}_PACKAGE} "scripts/install-deps test")
        endforeach()
    endif()
endmacro()
