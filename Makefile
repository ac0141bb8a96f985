# Thin wrapper over CMake. Every target first installs what is missing.
# JOBS: parallel build jobs (and tests at once), the processors by default.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The build folder of `make test` and `make demo`.
BUILD_DIR ?= build

.PHONY: test test-clang test-sanitize test-portable lint demo screenshots bench fuzz package deps clean

deps:
	scripts/install-deps

# Build and run every test, every tier: unit, db, demo, fuzz, package
# (warnings are errors).
test: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
	  -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_BUILD_DB_TESTS=ON -DTOLVANE_BUILD_DEMO=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The same suite built with Clang 14, in build-clang/.
test-clang:
	$(MAKE) test BUILD_DIR=build-clang CMAKE_FLAGS="-DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)"

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_WERROR=ON -DTOLVANE_SANITIZE=ON \
	  -DTOLVANE_BUILD_DB_TESTS=ON $(CMAKE_FLAGS)
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The unit tier (ctest -L unit) with the quoting's portable path, which the
# SSE2 path hides on x86-64 otherwise (TOLVANE_PORTABLE_QUOTING), in
# build-portable/. Needs no database client and no Qt.
test-portable:
	scripts/install-deps unit
	cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_WERROR=ON \
	  -DTOLVANE_PORTABLE_QUOTING=ON -DTOLVANE_BUILD_TESTS=ON -DTOLVANE_BUILD_DB_TESTS=OFF \
	  -DTOLVANE_BUILD_DEMO=OFF $(CMAKE_FLAGS)
	cmake --build build-portable -j $(JOBS)
	ctest --test-dir build-portable -L unit --output-on-failure -j $(JOBS)

# clang-tidy (the checks of .clang-tidy) over the library, the binding
# helpers, the demo, the tests and the fuzz targets, and clang-format over
# every C++ file: fails on any warning and on any file clang-format would
# change.
lint:
	scripts/install-deps lint
	JOBS=$(JOBS) scripts/lint

# Build and start the demo program; installs only what the demo needs.
demo:
	scripts/install-deps demo
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTOLVANE_BUILD_DEMO=ON -DTOLVANE_BUILD_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tolvane-demo
	$(BUILD_DIR)/demo/tolvane-demo

# Screenshots of every demo window, taken under a virtual display.
screenshots: deps
	scripts/screenshots

# Benchmarks in Release, side by side with the references.
bench:
	scripts/install-deps bench
	bench/run

# Every fuzz target for a bounded time (seconds per target).
FUZZ_SECONDS ?= 30
fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run

# The Debian packages in build-pkg/, built with dpkg-buildpackage from
# debian/, and the source package (.dsc) with dpkg-source:
# libtolvane<soversion> (and its -dbgsym), libtolvane-dev and
# libtolvane-<engine>-dev for each binding helper, checked with lintian and
# by installing them into a scratch root and building an outside project
# against them (scripts/package).
package:
	scripts/install-deps package
	JOBS=$(JOBS) scripts/package build-pkg $(CMAKE_FLAGS)

clean:
	rm -rf build build-clang build-sanitize build-portable build-release build-fuzz build-pkg build-lint build-lint.log
