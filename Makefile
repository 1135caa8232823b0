# Front door: `make run` installs what is missing, builds and replays the game (`make run PGN=game.pgn`
# replays that game); `make test` runs every test; `make bench` times the scene (not a test);
# `make test-asan` runs the tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
# `make fuzz` builds the libFuzzer targets (clang) into build-fuzz/; `make install PREFIX=...` installs
# (default /usr/local) and `make install-check` installs into a temporary prefix and tries the result.
# `make gl-check` builds the check build that prints any OpenGL error at the end of each frame.
# `make format` lays the sources out by .clang-format; `make format-check` only checks (CI).
# Each command installs only the Debian packages it needs (scripts/install-deps.sh, by group).
# CMAKE_FLAGS go to every configuration (CI passes -DQUILLMOOR_WERROR=ON).
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# The installed program looks for its data under the prefix it was built for.
PREFIX ?= /usr/local

.PHONY: deps build run test bench test-asan gl-check fuzz install install-check deb deb-check format format-check clean

deps:
	./scripts/install-deps.sh run

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

install: build
	cmake --install $(BUILD)

# The installed files tried from an unrelated folder, headless (a separate build, built for its prefix).
install-check:
	./scripts/install-deps.sh test
	./scripts/install-check.sh build-install

# PGN=path/game.pgn replays that game instead of the default one.
run: build
	./scripts/run.sh "$(BUILD)" "$(PGN)"

test: build
	./scripts/install-deps.sh test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)
	./scripts/test.sh $(BUILD)

# Frame, start-up and playback timings with a summary table; ARGS go to Google Benchmark. Then PGN files
# of 100,000 and 1,000,000 games (and about 1 GB with QUILLMOOR_BENCH_HUGE=1): --list against pgn-extract
# alone, and one game opened deep in the file.
bench: build
	./scripts/install-deps.sh bench
	cmake -S . -B $(BUILD)
	./scripts/bench.sh $(BUILD) $(ARGS)
	./scripts/bench-pgn.sh $(BUILD)

# Third-party leaks at exit (Mesa, GLUT, X) are suppressed by library name in scripts/lsan.supp; the
# program's own code is never suppressed. Mesa unloads its driver before the leak check, which leaves its
# frames without a name: preloading the driver keeps it, and its name, to the end.
MESA_DRIVER ?= $(firstword $(wildcard /usr/lib/*/dri/swrast_dri.so))
test-asan:
	./scripts/install-deps.sh test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUILLMOOR_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j$(JOBS)
	LD_PRELOAD=$(MESA_DRIVER) ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
	UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	./scripts/test.sh build-asan

# The check build: every frame ends with a glGetError report; built with the tests, not run by default.
gl-check: deps
	cmake -S . -B build-glcheck -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_GL_CHECKS=ON $(CMAKE_FLAGS)
	cmake --build build-glcheck -j$(JOBS)

# The Debian package: built from a copy of the sources with its tests (DEB_BUILD_OPTIONS=nocheck: without),
# checked by lintian, left in build-deb/. `deb-check` installs it with apt, runs it and purges it again
# (it changes the running system: for CI and throw-away machines).
deb:
	./scripts/install-deps.sh deb
	./scripts/build-deb.sh build-deb

deb-check:
	./scripts/install-deps.sh deb
	./scripts/deb-check.sh build-deb

# Built only; scripts/fuzz.sh runs a target (see docs/robustness.md).
fuzz:
	./scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUILLMOOR_SANITIZE=ON -DQUILLMOOR_FUZZ=ON -DQUILLMOOR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j$(JOBS) --target fuzz_gameplan fuzz_model3ds fuzz_texture

# The sources laid out by .clang-format: `format` rewrites them, `format-check` (CI) only checks.
format:
	./scripts/install-deps.sh format
	./scripts/format.sh

format-check:
	./scripts/install-deps.sh format
	./scripts/format.sh --check

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-glcheck build-install
