# The two set-up commands: `make demo` and `make test`. Both install what a fresh
# Debian 12 machine lacks, then build. `make test` runs the whole suite twice: on
# the normal build and on a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the fuzz targets briefly and builds the programs alone.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
ALONE_BUILD ?= build-alone
FUZZ_SECONDS ?= 300

.PHONY: all bootstrap build build-asan build-fuzz test test-plain test-asan test-fuzz test-alone fuzz demo demo-backout

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-asan: bootstrap
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSWD_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

build-fuzz: bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWD_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all

# Long fuzz runs; `make test` runs each target briefly.
fuzz: build-fuzz
	scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

test-fuzz: build-fuzz
	scripts/run-fuzz $(FUZZ_BUILD) 20

# The five programs build from their own sources alone, with tests/ left out.
test-alone: bootstrap
	cmake -S . -B $(ALONE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWD_PROGRAM_TESTS=OFF
	cmake --build $(ALONE_BUILD) -j $(JOBS) --target DSWSTRT backout swdsetup pkzip pkunzip

test: test-plain test-asan test-fuzz test-alone

demo: build
	@BUILD=$(BUILD) scripts/run-demo DSWSTRT

demo-backout: build
	@BUILD=$(BUILD) scripts/run-demo backout

# The switch benchmark (about 20 minutes; not part of make test): the starter against
# cp, rsync, Info-ZIP and tar | pigz on drives of six shapes, plain and compressed.
# BENCH_ARGS picks shapes, counts and runs (switch_bench's --shapes, --counts,
# --modes, --runs). Results: bench/RESULTS.md.
BENCH_ARGS ?=
.PHONY: bench
bench: build
	$(BUILD)/bin/switch_bench $(BUILD)/bin/DSWSTRT $(BENCH_ARGS)
