# The whole set-up: `make run` plays a game, `make test` builds and runs every test.

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
# CI treats every compiler warning as an error.
WERROR   := $(if $(CI),ON,OFF)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release -DZANTIL_WERROR=$(WERROR)

.PHONY: all build run test clean tools

all: build

tools:
	@command -v cmake >/dev/null || { echo "cmake is missing: apt-get install cmake"; exit 1; }
	@command -v c++ >/dev/null || { echo "a C++ compiler is missing: apt-get install g++"; exit 1; }

$(BUILD)/CMakeCache.txt: | tools
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@./$(BUILD)/zantil

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
