# The two set-up commands: `make run` plays the game, `make test` runs every test.
# `make bench` measures, `make tidy` runs clang-tidy over our sources.
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
# WERROR=ON turns compiler warnings into errors (CI does); left empty, the build directory keeps the
# setting it was configured with.
WERROR ?=
CMAKE_ARGS := $(if $(WERROR),-DPAILTAP_WERROR=$(WERROR))

.PHONY: run test build configure deps bench tidy clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash tools/run-game.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest -j $(JOBS) --output-on-failure $(CTEST_ARGS)

bench: build
	@bash tools/run-benchmarks.sh $(BUILD_DIR)

# Needs the build for the generated headers and compile_commands.json.
tidy: build
	@bash tools/run-tidy.sh $(BUILD_DIR) $(JOBS) $(TIDY_FILES)

clean:
	rm -rf build
