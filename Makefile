# Convenience front for CMake. `make run` and `make test` do all the set-up.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=
# The browser build: the web page in build-web/, CMake's files beside it.
WEB ?= build-web
WEB_BUILD ?= build-web-cmake
# Debian's emscripten finds its JavaScript modules there.
NODE_PATH ?= /usr/share/nodejs
export NODE_PATH
# The Windows build: the programs and their tests in build-windows/, the
# cross-built libraries in its deps/.
WINDOWS ?= build-windows

.PHONY: all deps build run test test-asan bench clean install web web-tests windows package docs

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/crawlers $(ARGS)

# $(call when-found,COMMAND,TARGET,WHAT): makes TARGET when COMMAND is on
# PATH at the time the recipe runs, else says WHAT's tests will skip.
when-found = if command -v $(1) >/dev/null 2>&1; then $(MAKE) --no-print-directory $(2); \
	else echo "make: no $(1), so the $(3)'s tests will skip" >&2; fi

# With emscripten at hand the browser build is built, and tested with the
# rest; so is the Windows build with mingw-w64. Both are looked for when the
# recipe runs, after deps: on a fresh machine deps has only just installed
# them. Under CI=true a test that skips fails the run.
test: build
	@$(call when-found,emcmake,web-tests,browser build)
	@$(call when-found,x86_64-w64-mingw32-g++-posix,windows,Windows build)
	scripts/run-ctest $(BUILD) --output-on-failure -j $(JOBS)

# The native program draws the page's icons, as it draws the package's.
web: deps $(BUILD)/CMakeCache.txt
	@command -v emcmake >/dev/null 2>&1 || { echo "make web: emscripten not found (scripts/install-deps installs it)" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS) --target crawlers
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCRAWLERS_BENCH=OFF \
	  -DCRAWLERS_WEB_TESTS=ON -DCRAWLERS_WEB_DIR=$(CURDIR)/$(WEB) -DCRAWLERS_NATIVE_PROGRAM=$(CURDIR)/$(BUILD)/crawlers
	cmake --build $(WEB_BUILD) -j $(JOBS)

# The machine, runtime and app tests built for node, beside the web page.
web-tests: web
	cmake --build $(WEB_BUILD) -j $(JOBS) --target crawlers_web_tests

windows: deps
	@command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || { echo "make windows: mingw-w64 not found (scripts/install-deps installs it)" >&2; exit 1; }
	scripts/windows-deps $(WINDOWS)/deps
	@[ -f $(WINDOWS)/CMakeCache.txt ] || cmake -S . -B $(WINDOWS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DCRAWLERS_WINDOWS_DEPS=$(CURDIR)/$(WINDOWS)/deps
	cmake --build $(WINDOWS) -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCRAWLERS_SANITIZE=ON -DCRAWLERS_BENCH=OFF

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:suppressions=$(CURDIR)/tests/asan.supp LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 scripts/run-ctest $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The README's and the man page's option, exit status and key tables,
# written again from the program's own (a test fails while they differ).
docs: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target docs

bench: build
	@if [ -x scripts/bench ]; then scripts/bench $(BUILD); else $(BUILD)/bench/crawlers_bench; fi

# `make install` puts the files under CMake's prefix (/usr/local);
# `make install PREFIX=/usr DESTDIR=/tmp/stage` as a packager would.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# The Debian package of the same files, under /usr: $(BUILD)/crawlers_*.deb.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB) $(WEB_BUILD) $(WINDOWS)
