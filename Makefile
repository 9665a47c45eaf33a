# Tavrel: set-up, build, tests, demo, benchmarks, sanitizers and fuzzing.
# Every target first installs the Debian packages it needs and lacks
# (scripts/install-deps.sh, by group); SKIP_DEPS=1 skips that step for users
# who manage their packages themselves.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: all build build-program test demo bench sanitize fuzz fuzz-smoke consumer package docs format format-check clean

deps = $(if $(SKIP_DEPS),,@scripts/install-deps.sh $(1))

all: build

# The library and the programs only: what the demo needs.
build-program:
	$(call deps,build)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target Tavrel TavrelBatch lobe_view

# Everything: library, programs, tests and benchmarks.
build:
	$(call deps,build test bench)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCH=ON \
	  $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

demo: build-program
	@scripts/demo.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

# A small project that uses the library from the source tree and from an
# installed tree (CMake package and pkg-config), and the installed Python
# module.
consumer: build
	$(call deps,package)
	@scripts/check-consumer.sh $(BUILD)

# The Debian package (CPack): library, headers, CMake config, pkg-config file,
# the program and the Python module, in $(BUILD)/.
package: build
	$(call deps,package)
	@cd $(BUILD) && cpack -G DEB > /dev/null && ls "$$PWD"/tavrel_*.deb

# The API reference: Doxygen over the headers, in $(BUILD)/docs/html/.
docs:
	$(call deps,build docs)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) --target docs

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the vector kernels built for the baseline instruction set (the Release
# suite runs their AVX2 copies); any report fails the run.
sanitize:
	$(call deps,build test dev)
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVREL_SANITIZE=ON \
	  -DTAVREL_BASELINE_KERNELS=ON -DTAVREL_BUILD_TESTS=ON -DTAVREL_BUILD_BENCH=OFF > /dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure --no-tests=error -j $(JOBS)

# libFuzzer targets, built with clang.
fuzz:
	$(call deps,build dev)
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTAVREL_BUILD_FUZZ=ON -DTAVREL_BUILD_TESTS=OFF -DTAVREL_BUILD_BENCH=OFF > /dev/null
	@cmake --build build-fuzz -j $(JOBS)

# Each fuzz target for a bounded time (FUZZ_SECONDS, 30 by default) from its
# seed corpus; fails on any crash, leak, timeout or out-of-memory.
FUZZ_SECONDS ?= 30
fuzz-smoke: fuzz
	@scripts/fuzz-smoke.sh build-fuzz $(FUZZ_SECONDS)

# clang-format over every C++ file: `format` rewrites them, `format-check`
# fails when one differs.
format:
	$(call deps,dev)
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i
format-check:
	$(call deps,dev)
	@bad=$$(git ls-files '*.h' '*.cpp' | while read -r f; do clang-format "$$f" | cmp -s - "$$f" || echo "$$f"; done); \
	  if [ -n "$$bad" ]; then echo "format-check: not formatted (make format):" $$bad >&2; exit 1; fi

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
