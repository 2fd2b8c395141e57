# Tarnvale: `make play` runs the game, `make test` builds and runs the suite.
BUILD   ?= build
TYPE    ?= RelWithDebInfo
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local

.PHONY: all deps configure build play test install package asan bench bench-count clean web web-serve web-test web-bench

all: build

deps:
	@sh scripts/install-deps.sh

# WERROR=ON builds our code with warnings as errors; `make test` (and so CI)
# turns it on. A build folder keeps the setting it was last configured with.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(TYPE) $(if $(WERROR),-DTARNVALE_WERROR=$(WERROR)) $(CMAKE_EXTRA) > $(BUILD).configure.log 2>&1 || (cat $(BUILD).configure.log; exit 1)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/tarnvale

test: WERROR = ON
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

# The micro-benchmarks, then every performance goal measured beside its
# target (scripts/bench-goals.sh: the fight's times, allocations and
# instructions, the start-up, and in a window, a private Xvfb without
# DISPLAY, the triangles, the software-GL frame and the memory).
bench: build
	./$(BUILD)/bench_core
	./$(BUILD)/bench_physics
	@sh scripts/bench-goals.sh $(BUILD)

# Instructions per frame at 30, 100 and 200 enemies and of a headless start,
# under callgrind: figures that do not move with the machine's clock or load.
bench-count: build
	@sh scripts/bench-count.sh $(BUILD)

# The game as a web page in $(WEB)/ (docs/web.md): emscripten and the C
# libraries built from Debian's sources, cached there after the first run.
WEB      ?= build-web
WEB_JOBS ?= $(shell n=$$(nproc); [ $$n -gt 8 ] && n=8; echo $$n)
WEB_HOST ?= 127.0.0.1
WEB_PORT ?= 8080

web:
	@sh scripts/install-deps.sh scripts/deps.txt scripts/deps-web.txt
	@sh scripts/web/build.sh $(WEB) $(WEB_JOBS)

web-serve: web
	node web/serve.js $(WEB) --host $(WEB_HOST) --port $(WEB_PORT)

# The page in headless chromium, played with touches (web/test/run.js), then
# what a phone's browser does to it (web/test/phone.js: pause, turning,
# sound, links, bad addresses, refused storage); screenshots in $(WEB)/test/.
web-test: web
	node --test web/test/serve.test.js
	node web/test/run.js $(WEB)
	node web/test/phone.js $(WEB)

# Sizes, start-up time and the fight's frame cost in the browser beside the
# native build's (docs/web.md): figures to read, not a test.
web-bench: web build
	node web/test/bench.js $(WEB) --native $(BUILD)/tarnvale

clean:
	rm -rf build build-asan build.configure.log build-asan.configure.log
