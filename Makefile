# Tarnvale: `make play` runs the game, `make test` builds and runs the suite.
BUILD   ?= build
TYPE    ?= RelWithDebInfo
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local

.PHONY: all deps configure build play test install package asan bench bench-count clean

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) $(CMAKE_EXTRA) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/tarnvale

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The game, its content, desktop entry, icons and metainfo under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A .deb of the game in $(BUILD)/ (tarnvale_<version>_<arch>.deb).
package: build
	cd $(BUILD) && cpack -G DEB

# AddressSanitizer + UBSan build of everything, tests run through ctest.
asan:
	@$(MAKE) test BUILD=build-asan TYPE=Debug CMAKE_EXTRA=-DTARNVALE_SANITIZE=ON

bench: build
	./$(BUILD)/bench_core
	./$(BUILD)/bench_physics
	./$(BUILD)/bench_fight --enemies 30,100,200 --frames 600

# Instructions per frame at 30, 100 and 200 enemies and of a headless start,
# under callgrind: figures that do not move with the machine's clock or load.
bench-count: build
	@sh scripts/bench-count.sh $(BUILD)

clean:
	rm -rf build build-asan build.configure.log build-asan.configure.log
