# make run: install what is missing, build, start Hexafala.
# make test: install what is missing, build, run every test (plain, sanitized, fuzzed, the
#   Debian packages), with compiler warnings as errors.
# make check: build, run the plain tests but the whole-program ones (seconds).
# make tidy: clang-tidy over the program's sources (.clang-tidy; not part of make test).
# make deb: the Debian packages hexafala and hexafala-data, in build-deb/.
JOBS ?= $(shell nproc)
BUILD ?= build
FUZZ_SECONDS ?= 15

.PHONY: deps build run test test-plain test-asan test-fuzz test-deb deb check tidy bench clean

deps:
	@sh scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)

# Only the program and what it needs (the reader, the modules, the data), not the tests and
# benchmarks.
run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS) --target hexafala
	./$(BUILD)/hexafala

test: deps test-plain test-asan test-fuzz test-deb

test-plain:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXAFALA_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHEXAFALA_SANITIZE=ON -DHEXAFALA_BENCH=OFF \
	  -DHEXAFALA_WERROR=ON >/dev/null
	cmake --build build-asan -j$(JOBS)
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j$(JOBS) -E '^script\.xvfb'

test-fuzz:
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXAFALA_FUZZ=ON \
	  -DHEXAFALA_TESTS=OFF -DHEXAFALA_BENCH=OFF -DHEXAFALA_WERROR=ON >/dev/null
	cmake --build build-fuzz -j$(JOBS) --target $$(ls tests/fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$$//;s/^/fuzz_/')
	@for f in build-fuzz/fuzz_*; do \
	  name=$$(basename $$f | sed 's/^fuzz_//'); corpus=build-fuzz/corpus-$$name; \
	  echo "== fuzzing $$name"; mkdir -p $$corpus; \
	  [ -d tests/fuzz/seeds_$$name ] && cp -n tests/fuzz/seeds_$$name/* $$corpus/ 2>/dev/null; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 $$corpus > build-fuzz/$$name.log 2>&1 \
	    || { tail -40 build-fuzz/$$name.log; exit 1; }; \
	  tail -1 build-fuzz/$$name.log; \
	done

# The packages are built once, from a copy of the tree, at most $(JOBS) jobs at a time; then
# lintian, and the unpacked programs run as an installed program is checked.
test-deb:
	DEB_BUILD_OPTIONS=parallel=$(JOBS) bash scripts/check_deb.sh

deb: deps
	DEB_BUILD_OPTIONS=parallel=$(JOBS) sh scripts/deb.sh

check:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) -LE whole

TIDY_SOURCES = $(shell find app console editor engines platform speech -name '*.cpp' | sort)
tidy:
	@command -v clang-tidy >/dev/null || { echo "clang-tidy is missing: apt-get install clang-tidy"; exit 1; }
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@echo $(TIDY_SOURCES) | xargs -n4 -P$(JOBS) clang-tidy -p $(BUILD) --quiet 2>$(BUILD)/tidy.log \
	  || { grep -v 'warnings generated' $(BUILD)/tidy.log; exit 1; }
	@echo "clang-tidy: no findings"

bench: build
	@for b in $(BUILD)/bench_*; do $$b; done

clean:
	rm -rf build build-asan build-fuzz build-deb
