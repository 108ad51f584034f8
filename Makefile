# The two commands a player or a developer needs:
#   make play   builds the game and starts it
#   make test   builds everything (also with ASan and UBSan) and runs every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The Debian architecture of make deb and make check-deb: this machine's, or
# arm64 cross-built on an amd64 machine (make deb ARCH=arm64, or make
# deb-arm64). On an arm64 machine its own build is the arm64 one.
# Only the command line's ARCH counts: some shells export an ARCH of their own.
HOST_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ifneq ($(origin ARCH),command line)
ARCH := $(HOST_ARCH)
endif
CROSS_ARCHES = arm64

.PHONY: play test deps deps-deb deps-test deb check-deb build build-test build-sanitize smoke-release bench format format-check install clean fuzz build-fuzz soak web web-serve bench-web web-test deps-web
.PHONY: deps-arm64 deps-arm64-test build-arm64 deb-arm64 check-deb-arm64 build-test-arm64 test-arm64 cross-cases test-no-fma
.PHONY: deps-windows windows windows-test

# Playing needs a compiler and the game's libraries; the tests need more.
deps:
	@./scripts/install-deps.sh

deps-deb:
	@./scripts/install-deps.sh deb

deps-test:
	@./scripts/install-deps.sh test

deps-web:
	@./scripts/install-deps.sh web

deps-arm64:
	@./scripts/install-deps.sh arm64

deps-arm64-test:
	@./scripts/install-deps.sh arm64-test

deps-windows:
	@./scripts/install-deps.sh windows

# Our own development builds stop on a warning; a player's build never does.
DEV_FLAGS = -DMARLOVEX_WERROR=ON

# The player's build, which is also the package's, takes the flags Debian
# builds its packages with: fortify, the stack protector, relro and bind-now
# (PIE is the compiler's own default). dpkg-buildflags answers for
# DEB_HOST_ARCH when that is set, as in a cross build; where it is missing
# (not Debian) the build has CMake's flags alone.
# $(call release_flags,ARCH): for the architecture ARCH, or this machine's.
deb_flag = $(shell $(if $(2),DEB_HOST_ARCH=$(2)) DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1) 2>/dev/null)
release_flags = -DCMAKE_C_FLAGS="$(call deb_flag,CPPFLAGS,$(1)) $(call deb_flag,CFLAGS,$(1))" \
	-DCMAKE_CXX_FLAGS="$(call deb_flag,CPPFLAGS,$(1)) $(call deb_flag,CXXFLAGS,$(1))" \
	-DCMAKE_EXE_LINKER_FLAGS="$(call deb_flag,LDFLAGS,$(1))"
RELEASE_FLAGS = $(call release_flags,)

# A player sees one line a step; the compiler's output goes to the log,
# which is named (with its end) when the build fails.
RELEASE_LOG = build/release.log
build: deps
	@mkdir -p build && : >$(RELEASE_LOG)
	@./scripts/step.sh $(RELEASE_LOG) "building (build/release)" \
	  sh -c 'cmake "$$@" && cmake --build build/release -j $(JOBS)' cmake \
	  -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMARLOVEX_TESTS=OFF -DMARLOVEX_BENCH=OFF \
	  $(RELEASE_FLAGS) $(CMAKE_FLAGS)

# make play ARGS="--scale 3 --mute" passes options to the game.
play: build
	@echo "marlovex: starting"
	@./build/release/marlovex $(ARGS)

build-test: deps-test
	@cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/test -j $(JOBS)

build-sanitize: deps-test
	@cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMARLOVEX_SANITIZE=ON -DMARLOVEX_BENCH=OFF $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/sanitize -j $(JOBS)

# The player's build, exactly as make play builds it, run once headless to
# the play screen.
smoke-release: build
	@./tests/smoke/release_smoke.sh build/release/marlovex

# The Debian package, from the player's build: build/release/marlovex_VERSION_ARCH.deb
# The package unpacked into a scratch directory and checked: its files, its
# Depends, the unpacked binary run to the play screen, apt and lintian.
ifeq ($(ARCH),$(HOST_ARCH))
deb: build deps-deb
	@./scripts/step.sh $(RELEASE_LOG) "making the Debian package" cmake --build build/release --target deb
	@echo "marlovex: the package is $$(ls build/release/marlovex_*.deb)"

check-deb: deb deps-test
	@./tests/package/check_deb.sh build/release/marlovex_*.deb
else ifneq ($(filter $(ARCH),$(CROSS_ARCHES)),)
deb: deb-$(ARCH)
check-deb: check-deb-$(ARCH)
else
deb check-deb:
	@echo "make: no cross build for ARCH=$(ARCH) on $(HOST_ARCH) (there is: $(CROSS_ARCHES))" >&2; exit 2
endif

# The key scripts every build must play alike (tests/cross): the scenario
# scripts, and a whole game of the test pilot at every difficulty, recorded
# by this machine's build.
cross-cases: build-test
	@./tests/cross/cases.sh build/cross/cases build/test/pilot_record

ifneq ($(HOST_ARCH),arm64)
# arm64, cross-built with Debian's cross compilers and run under qemu-user:
# the player's build as make build makes it, its package
# (build/release-arm64/marlovex_VERSION_arm64.deb) and that package's checks;
# the tests' build, whose unit and headless tests run under qemu, and which
# must play every cross case as this machine's build does, byte for byte.
ARM64_TOOLCHAIN = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake
CROSS_TESTS = check-deb-arm64 test-arm64

build-arm64: deps-arm64
	@cmake -S . -B build/release-arm64 -DCMAKE_BUILD_TYPE=Release -DMARLOVEX_TESTS=OFF -DMARLOVEX_BENCH=OFF $(ARM64_TOOLCHAIN) $(call release_flags,arm64) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release-arm64 -j $(JOBS)

deb-arm64: build-arm64
	@cmake --build build/release-arm64 --target deb

check-deb-arm64: deb-arm64 deps-test
	@./tests/package/check_deb.sh build/release-arm64/marlovex_*_arm64.deb arm64

build-test-arm64: deps-arm64-test
	@cmake -S . -B build/test-arm64 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLOVEX_BENCH=OFF $(ARM64_TOOLCHAIN) $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/test-arm64 -j $(JOBS)

test-arm64: build-test-arm64 cross-cases
	cd build/test-arm64 && ctest --output-on-failure -j $(JOBS)
	./tests/cross/compare_runs.sh -o build/cross/arm64 $(CURDIR)/build/test/marlovex \
	    "qemu-aarch64 $(CURDIR)/build/test-arm64/marlovex" build/cross/cases/*.txt
else
# On an arm64 machine its own build is the arm64 one.
CROSS_TESTS =
build-arm64: build
deb-arm64: deb
check-deb-arm64: check-deb
build-test-arm64: build-test
test-arm64: test
endif

# glibc chooses its mathematics by the CPU: on x86-64 its sin, cos and exp
# have routines of their own for CPUs with FMA, whose last bit can differ.
# This machine's build plays the cross cases again with glibc held to the
# routines of a CPU without FMA.
ifeq ($(HOST_ARCH),amd64)
NO_FMA_TESTS = test-no-fma
test-no-fma: cross-cases
	./tests/cross/compare_runs.sh -o build/cross/no-fma $(CURDIR)/build/test/marlovex \
	    "env GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-FMA4,-AVX $(CURDIR)/build/test/marlovex" \
	    build/cross/cases/*.txt
endif

test: format-check smoke-release check-deb build-test build-sanitize $(CROSS_TESTS) $(NO_FMA_TESTS)
	cd build/test && ctest --output-on-failure -j $(JOBS)
	cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	$(MAKE) web-test
	$(MAKE) windows-test

# The browser build: build/web/ is its build tree, and build/web/site/ the
# page alone (index.html, marlovex.js, marlovex.wasm, marlovex.data), a
# static folder that any web server can serve. Debian's emcc
# runs its optimizer under Node, which needs to be told where Debian keeps
# Node's modules.
# Warnings stop the page's build only in the tests (web-test), never a
# player's make web.
EMSDK_ENV = NODE_PATH=/usr/share/nodejs
WEB_WERROR ?= OFF
web: deps-web
	@$(EMSDK_ENV) emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DMARLOVEX_WERROR=$(WEB_WERROR) $(CMAKE_FLAGS) >/dev/null
	@$(EMSDK_ENV) cmake --build build/web -j $(JOBS)

web-serve: web
	cd build/web/site && python3 -m http.server 8000 --bind 127.0.0.1

# The page's test driver (puppeteer-core, no browser of its own: it drives
# Debian's chromium), installed from the committed lock file.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	@cd tests/web && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error

# The page in headless chromium and firefox-esr: the play, the keys, the
# scores after a reload and across tabs, a hidden tab, the pace, the layout,
# touch play, a gamepad, the page offline, and the same end state as the
# headless program for one script and for every cross case (tests/cross).
# The test files run side by side.
web-test: WEB_WERROR = ON
web-test: web build-test tests/web/node_modules/.package-lock.json
	MARLOVEX_BINARY=$(CURDIR)/build/test/marlovex node --test --test-concurrency=6 tests/web/*.test.mjs

# The Windows build, cross-compiled with Debian's MinGW-w64:
# build/windows/marlovex-VERSION-win64.zip. Its libraries (SDL2, libpng,
# zlib, libvterm) are built once from Debian's source packages into
# build/windows-deps.
WINDOWS_DEPS = $(CURDIR)/build/windows-deps
# Wine's prefix, made once, where the build draws the icon and the tests run.
WINE_PREFIX = $(CURDIR)/build/wine
WINDOWS_CMAKE = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
  -DMARLOVEX_WINDOWS_PREFIX=$(WINDOWS_DEPS)/prefix
windows: deps-windows
	@JOBS=$(JOBS) ./scripts/windows-deps.sh $(WINDOWS_DEPS)
	@cmake -S . -B build/windows -DCMAKE_BUILD_TYPE=Release -DMARLOVEX_TESTS=OFF $(WINDOWS_CMAKE) -DMARLOVEX_WINE_PREFIX=$(WINE_PREFIX) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/windows -j $(JOBS) --target zip

# The Windows tests, under Wine in a prefix of our own (build/wine, made
# once): the player's zip unpacked and played, the unit and headless
# scenario tests built for Windows, then, from
# the Linux side, the same scripts on marlovex.exe and on the Linux build
# (state, pictures and sound byte for byte), the window on Xvfb, the shell
# over pipes and the score file's cases. The play screen under Wine is kept
# in build/windows-test/wine-play.png.
windows-test: deps-test build-test windows
	@cmake -S . -B build/windows-test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(WINDOWS_CMAKE) -DMARLOVEX_WINE_PREFIX=$(WINE_PREFIX) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/windows-test -j $(JOBS)
	@./scripts/wine-prefix.sh $(WINE_PREFIX)
	WINEPREFIX=$(WINE_PREFIX) ./tests/package/check_windows_zip.sh build/windows/marlovex-*-win64.zip
	cd build/windows-test && ctest --output-on-failure -j $(JOBS)
	WINEPREFIX=$(WINE_PREFIX) MARLOVEX_WINDOWS_BINARY=$(CURDIR)/build/windows-test/marlovex.exe \
	  MARLOVEX_WINE_SCREENSHOT=$(CURDIR)/build/windows-test/wine-play.png \
	  MARLOVEX_WINE_REQUIRED=1 ./build/test/marlovex_wine_tests --gtest_brief=1

bench-web: web tests/web/node_modules/.package-lock.json
	node tests/web/bench/web_bench.mjs

bench: build-test
	./build/test/marlovex_bench

# A longer soak than the test run's: SOAK_SEEDS seeds, each
# SOAK_HOURS of machine time under key storms (odd seeds) or flown by the
# expert test pilot (even seeds).
SOAK_SEEDS ?= 24
SOAK_HOURS ?= 4
soak: build-test
	MARLOVEX_SOAK_SEEDS=$(SOAK_SEEDS) MARLOVEX_SOAK_HOURS=$(SOAK_HOURS) ./build/test/marlovex_tests --gtest_filter='Seeds/Soak.*'

# Fuzzing: each reader of outside text (key scripts, tunes, the score file)
# under libFuzzer with ASan and UBSan, FUZZ_SECONDS each. New inputs collect
# in build/fuzz/corpus/NAME; an input that breaks a reader is saved in
# build/fuzz/artifacts/NAME/ and stops the run.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = script music score_file

build-fuzz: deps-test
	@cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARLOVEX_FUZZ=ON -DMARLOVEX_TESTS=OFF -DMARLOVEX_BENCH=OFF $(DEV_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))

fuzz: build-fuzz
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$t build/fuzz/artifacts/$$t; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  ./build/fuzz/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 -dict=fuzz/$$t.dict -artifact_prefix=build/fuzz/artifacts/$$t/ \
	    build/fuzz/corpus/$$t fuzz/corpus/$$t; \
	done

# make install [PREFIX=/usr/local] [DESTDIR=staging]: the program, its
# manual page, desktop entry and icons.
install: build
	cmake --install build/release $(if $(PREFIX),--prefix $(PREFIX))

format:
	@find src tests bench fuzz tools -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format -i

format-check: deps-test
	@find src tests bench fuzz tools -name '*.cpp' -o -name '*.h' 2>/dev/null | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
