# Front door: `make run` installs what is missing, builds and replays the game (`make run PGN=game.pgn`
# replays that game); `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test clean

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

clean:
	rm -rf $(BUILD)
