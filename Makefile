# The two commands of the README: `make run` and `make test`.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# Tests that drive real audio, sandboxes and processes keep their timing on a
# machine that is not saturated.
TEST_JOBS ?= 8
RUNTIME_DIR := $(CURDIR)/build/runtime

.PHONY: setup run test bench install clean

setup:
	./scripts/setup

run: setup
	cmake --preset dev -DVELLORA_ONLY=
	cmake --build build/dev -j$(JOBS) --target vellora
	./build/dev/bin/vellora

# Every resource a test needs must be there (VELLORA_REQUIRE_ALL=1): a missing
# sandbox, session bus, sound server or program fails the test, where a
# developer's own ctest run skips it. The benchmarks are built with the
# tests, so that they keep compiling; `make bench` runs them. Each test runs
# once: a test that fails fails the run. The formatter's check is a test too.
test: setup
	cmake --preset test -DVELLORA_ONLY=
	cmake --build build/test -j$(JOBS)
	mkdir -p -m 700 $(RUNTIME_DIR)
	VELLORA_REQUIRE_ALL=1 QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR=$(RUNTIME_DIR) \
		ctest --test-dir build/test --output-on-failure -j$(TEST_JOBS)

bench: setup
	cmake --preset bench
	cmake --build build/bench -j$(JOBS)
	for b in build/bench/bench/*_bench; do "$$b"; done

install: setup
	cmake --preset release
	cmake --build build/release -j$(JOBS)
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
