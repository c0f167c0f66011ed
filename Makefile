# The two everyday commands: `make run [GAME=dir] [ARGS="..."]` and `make test`.
# Each installs what is missing first (Debian packages, then the engine's mruby):
# `make run` only what building and running a game need, and builds only the
# program and its install folder; `make test` everything.
MAKEFLAGS += --no-print-directory
BUILD    ?= build
JOBS     ?= $(shell nproc)
GAME     ?=
ARGS     ?=
MRUBY    := $(abspath $(BUILD)/mruby)

# Three builds share one compiler cache (when ccache is there); paths are
# taken relative to the checkout, so a fresh clone elsewhere hits it too.
CCACHE   := $(shell command -v ccache 2>/dev/null)
LAUNCHER := $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G

TIMED    := tools/ci/timed.sh $(BUILD)/test_times.txt

.PHONY: all setup setup-run program build run test test-vm test-plain build-sanitize test-sanitize-only test-sanitize build-tsan test-tsan-only test-tsan bench clean

all: build

# The VM is built by setup-run alone, and under a lock on its folder: under
# -j, or from two make commands at once, a second build waits and then finds
# the first one's result instead of building into the same folder.
setup-run:
	@tools/setup/install_packages.sh --run-only
	@mkdir -p $(MRUBY) && flock $(MRUBY) tools/mruby/build_mruby.sh $(MRUBY)

setup: setup-run
	@tools/setup/install_packages.sh

$(BUILD)/default/CMakeCache.txt: | setup-run
	@echo "configuring the build in $(BUILD)/default"
	cmake -S . -B $(BUILD)/default $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_MRUBY_DIR=$(MRUBY)

$(BUILD)/sanitize/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD)/sanitize $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DHALVANE_SANITIZE=ON -DHALVANE_MRUBY_DIR=$(MRUBY)

$(BUILD)/tsan/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD)/tsan $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_TSAN=ON -DHALVANE_MRUBY_DIR=$(MRUBY)

# The program and its install folder only: no test program, fuzzer or benchmark.
program: setup-run $(BUILD)/default/CMakeCache.txt
	@echo "building the program and its install folder ($(BUILD)/default/dist)"
	cmake --build $(BUILD)/default -j$(JOBS) --target hv_program

# Everything; a build folder configured by `make run` before GoogleTest was
# installed is configured again so that the tests join it.
build: setup $(BUILD)/default/CMakeCache.txt
	@if grep -q '^HALVANE_TESTS_LEFT_OUT:' $(BUILD)/default/CMakeCache.txt; then cmake $(BUILD)/default; fi
	cmake --build $(BUILD)/default -j$(JOBS)

run: program
	@tools/run_game.sh $(BUILD)/default/dist "$(GAME)" $(ARGS)

# The VM's own suite and the plain suite, then the AddressSanitizer +
# UndefinedBehaviorSanitizer build's suite, then the ThreadSanitizer build's
# run; each step's time is printed, and the first that fails stops the rest.
test: setup
	@$(TIMED) --reset
	@$(TIMED) "plain build" $(MAKE) build
	@$(TIMED) "VM suite" $(MAKE) test-vm
	@$(TIMED) "plain suite" $(MAKE) test-plain
	@$(TIMED) "sanitizer build" $(MAKE) build-sanitize
	@$(TIMED) "sanitizer suite" $(MAKE) test-sanitize-only
	@$(TIMED) "thread-sanitizer build" $(MAKE) build-tsan
	@$(TIMED) "thread-sanitizer run" $(MAKE) test-tsan-only
	@$(TIMED) --summary

test-vm:
	@JOBS=$(JOBS) tools/mruby/test_mruby.sh $(BUILD)/mruby-test $(MRUBY)

test-plain:
	cd $(BUILD)/default && ctest --output-on-failure -j$(JOBS) --timeout 600

build-sanitize: setup $(BUILD)/sanitize/CMakeCache.txt
	cmake --build $(BUILD)/sanitize -j$(JOBS)

test-sanitize-only:
	cd $(BUILD)/sanitize && ctest --output-on-failure -j$(JOBS) --timeout 900

test-sanitize: build-sanitize
	@$(MAKE) test-sanitize-only

# ThreadSanitizer on the project's own code (mruby stays uninstrumented): the
# threaded unit tests and the end-to-end games. tests/tsan_suppressions.txt
# may name only uninstrumented libraries.
build-tsan: setup $(BUILD)/tsan/CMakeCache.txt
	cmake --build $(BUILD)/tsan -j$(JOBS)

# A report makes the program's exit status 66, so any report fails its case;
# the count over every case's output is printed as well.
test-tsan-only:
	cd $(BUILD)/tsan && ctest --output-on-failure -j$(JOBS) --timeout 900 -L tsan
	@echo "ThreadSanitizer reports: $$(grep -c '^WARNING: ThreadSanitizer' $(BUILD)/tsan/Testing/Temporary/LastTest.log)"

test-tsan: build-tsan
	@$(MAKE) test-tsan-only

bench: build
	@for b in $(BUILD)/default/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)/default $(BUILD)/sanitize $(BUILD)/tsan
