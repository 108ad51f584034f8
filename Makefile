# The two commands a player or a developer needs:
#   make play   builds the game and starts it
#   make test   builds everything (also with ASan and UBSan) and runs every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: play test deps build build-test build-sanitize bench format format-check install clean

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DMARLOVEX_TESTS=OFF -DMARLOVEX_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/release -j $(JOBS)

play: build
	./build/release/marlovex $(ARGS)

build-test: deps
	@cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/test -j $(JOBS)

build-sanitize: deps
	@cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DMARLOVEX_SANITIZE=ON -DMARLOVEX_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build/sanitize -j $(JOBS)

test: format-check build-test build-sanitize
	cd build/test && ctest --output-on-failure -j $(JOBS)
	cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build-test
	./build/test/marlovex_bench

install: build
	cmake --install build/release

format:
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

format-check: deps
	@find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
