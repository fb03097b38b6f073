# The two set-up commands: `make demo` and `make test`. Both install what a fresh
# Debian 12 machine lacks, then build.
JOBS ?= $(shell nproc)
BUILD ?= build

.PHONY: all bootstrap build test demo demo-backout

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@scripts/run-demo DSWSTRT

demo-backout: build
	@scripts/run-demo backout
