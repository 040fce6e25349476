# The two set-up commands: `make run` plays the game, `make test` runs every test.
# `make bench` measures, `make tidy` runs clang-tidy over our sources, `make fuzz SECONDS=N` runs
# every fuzz target N seconds in a clang build of its own (build/fuzz).
PRESET ?= default
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)
# WERROR=ON turns compiler warnings into errors (CI does); left empty, the build directory keeps the
# setting it was configured with.
WERROR ?=
# DEBUG_INFO=OFF builds without debug information (CI does, to keep a 2-core run short).
DEBUG_INFO ?=
# TEST_OPT=-O0 compiles the test programs' own sources unoptimised (CI does; the code they test
# keeps the build type's flags); left empty, the build directory keeps its setting.
TEST_OPT ?=
CMAKE_ARGS := $(if $(WERROR),-DPAILTAP_WERROR=$(WERROR)) $(if $(TEST_OPT),-DPAILTAP_TEST_OPTIMIZATION=$(TEST_OPT)) $(if $(filter OFF,$(DEBUG_INFO)),-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG -g0" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG -g0")

.PHONY: run test build configure deps bench tidy fuzz clean portal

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

# A self-signed certificate and key for localhost in the portal's data folder, so
# `pailtap-portal serve` can be tried at once (point PAILTAP_CA_FILE at the certificate).
PORTAL_DIR ?= portal-data
portal: build
	@mkdir -p $(PORTAL_DIR)
	@test -f $(PORTAL_DIR)/cert.pem || (umask 077 && openssl req -x509 -newkey ec \
		-pkeyopt ec_paramgen_curve:P-256 -nodes -days 825 -subj /CN=localhost \
		-addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -addext "basicConstraints=critical,CA:TRUE" \
		-keyout $(PORTAL_DIR)/key.pem -out $(PORTAL_DIR)/cert.pem 2>/dev/null)
	@echo "certificate: $(PORTAL_DIR)/cert.pem  key: $(PORTAL_DIR)/key.pem"
	@echo "start: $(BUILD_DIR)/apps/pailtap-portal --data-dir $(PORTAL_DIR) serve --cert $(PORTAL_DIR)/cert.pem --key $(PORTAL_DIR)/key.pem"

bench: build
	@bash tools/run-benchmarks.sh $(BUILD_DIR)

# Needs the build for the generated headers and compile_commands.json.
tidy: build
	@bash tools/run-tidy.sh $(BUILD_DIR) $(JOBS) $(TIDY_FILES)

# The fuzz build needs clang, which nothing else does: its packages are an optional group.
SECONDS ?= 30
FUZZ_JOBS ?= 1
FUZZ_RUNS ?=
fuzz:
	@bash tools/install-deps.sh fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzzers
	@FUZZ_JOBS=$(FUZZ_JOBS) FUZZ_RUNS=$(FUZZ_RUNS) bash tools/run-fuzzers.sh build/fuzz $(SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf build
