# Front door: `make run` installs what is missing, builds and replays the game (`make run PGN=game.pgn`
# replays that game); `make test` runs every test; `make bench` times the scene (not a test).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# PGN=path/game.pgn replays that game instead of the default one.
run: build
	./scripts/run.sh "$(BUILD)" "$(PGN)"

test: build
	./scripts/test.sh $(BUILD)

# Frame, start-up and playback timings with a summary table; ARGS go to Google Benchmark.
bench: build
	./scripts/bench.sh $(BUILD) $(ARGS)

clean:
	rm -rf $(BUILD)
