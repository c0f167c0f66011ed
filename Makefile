# The two everyday commands: `make run [GAME=dir]` and `make test`.
# Each installs what is missing first (Debian packages, then the engine's mruby).
MAKEFLAGS += --no-print-directory
BUILD    ?= build
JOBS     ?= $(shell nproc)
GAME     ?=
MRUBY    := $(abspath $(BUILD)/mruby)

.PHONY: all setup build run test test-sanitize bench clean

all: build

setup:
	@tools/setup/install_packages.sh
	@tools/mruby/build_mruby.sh $(MRUBY)

$(BUILD)/default/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD)/default -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_MRUBY_DIR=$(MRUBY)

build: setup $(BUILD)/default/CMakeCache.txt
	cmake --build $(BUILD)/default -j$(JOBS)

run: build
	@tools/run_game.sh $(BUILD)/default/dist $(GAME)

test: build
	@JOBS=$(JOBS) tools/mruby/test_mruby.sh $(BUILD)/mruby-test $(MRUBY)
	cd $(BUILD)/default && ctest --output-on-failure -j$(JOBS) --timeout 600

test-sanitize: setup
	cmake -S . -B $(BUILD)/sanitize -DCMAKE_BUILD_TYPE=Debug -DHALVANE_SANITIZE=ON -DHALVANE_MRUBY_DIR=$(MRUBY)
	cmake --build $(BUILD)/sanitize -j$(JOBS)
	cd $(BUILD)/sanitize && ctest --output-on-failure -j$(JOBS) --timeout 900

bench: build
	@for b in $(BUILD)/default/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)/default $(BUILD)/sanitize
