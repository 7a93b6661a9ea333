# The two everyday commands: `make run` and `make test`.
# Both install what the machine lacks, configure and build first.

JOBS ?= $(shell nproc)
DEBUG_DIR := build/debug
RELEASE_DIR := build/release
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test soak release bench fuzz tsan format clean install wordlists

all: build

deps:
	@scripts/install-deps

$(DEBUG_DIR)/build.ninja: CMakeLists.txt CMakePresets.json | deps
	cmake --preset debug

configure: deps $(DEBUG_DIR)/build.ninja

build: configure
	cmake --build --preset debug -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Extra options for the game: make run ARGS="--headless --run-for 2 --screenshot out.png"
ARGS ?=
run: release
	$(RELEASE_DIR)/src/app/strilka $(ARGS)

# The suite runs beside nginx serving the tests' own bucket, for the downloads from a real web server.
test: build
	scripts/serve-nginx tests/fixtures/bucket -- ctest --preset debug -j $(JOBS)

# The long soaks of what the player earns: the game killed at every save of three scripted plays and at
# random moments, two devices with a meddler on one sync folder; about SOAK_SECONDS in all, then they stop.
SOAK_SECONDS ?= 660
soak: build
	STRILKA_SOAK_SECONDS=$(SOAK_SECONDS) $(DEBUG_DIR)/tests/soak_test

bench: deps
	cmake --preset release -DSTRILKA_BENCH=ON
	cmake --build --preset release -j $(JOBS)
	scripts/run-bench $(RELEASE_DIR) $(BENCH_ARGS)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz $(FUZZ_DIR) $(FUZZ_SECONDS)

# The thread-safety checks: worker threads calling the invoker and posting to the main thread.
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target shell_anim_test engine_test economy_test gameplay_test content_test platform_test
	build/tsan/tests/shell_anim_test --gtest_filter='Invoker.*'
	build/tsan/tests/engine_test --gtest_filter='Tasks.*:SimulatedNetwork.*'
	build/tsan/tests/economy_test --gtest_filter='Ads.*'
	build/tsan/tests/gameplay_test --gtest_filter='Board.IsShownBeforeItsPictures*'
	build/tsan/tests/content_test --gtest_filter='StorageHelper.*:Remote.*'
	build/tsan/tests/platform_test --gtest_filter='Flusher.*'

# make install PREFIX=/usr/local (default); DESTDIR=/tmp/x stages it under that folder.
PREFIX ?= /usr/local
install: release
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# The word lists of the generator, WordFinder/words_<LANG>_<kind>.txt, from Debian's dictionaries.
wordlists: build
	scripts/make-wordlists $(DEBUG_DIR)/src/app/strilka-tools

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
