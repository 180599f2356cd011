# make run   - install what is missing, build, start the program
# make test  - install what is missing, build, run every test
BUILD ?= build
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

.PHONY: run test build setup configure clean bench

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/quorvex

CTEST_ARGS ?=

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

bench: build
	@bash scripts/setup --bench
	@for b in $(BUILD)/bin/*_bench; do echo "== $$b"; $$b; done

clean:
	@rm -rf $(BUILD)
