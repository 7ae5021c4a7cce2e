# The two commands a newcomer needs: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: setup build play test bench asan fuzz debug clean format par-times content content-check

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt:
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: setup $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j$(JOBS)

play: build
	@scripts/play $(BUILD)/stuntdrive

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The medals' par times: the autopilot drives every level (run after changing levels).
par-times: build
	@$(BUILD)/stuntdrive --make-par-times content/par_times.json

# Generated scenes and prefabs (tools/make_content.py): write them, or check that
# the committed ones are what the tools make (CI runs the check with the tests).
content:
	@python3 tools/make_content.py

content-check:
	@python3 tools/make_content.py --check

bench: build
	@scripts/bench $(BUILD)

# Address + undefined-behaviour sanitizer build and test run.
asan: setup
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSD_SANITIZE=ON -DSD_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-asan -j$(JOBS)
	@cd build-asan && ctest --output-on-failure -j$(JOBS)

# libFuzzer targets (clang), each run for FUZZ_SECONDS; skipped without clang.
FUZZ_SECONDS ?= 60
fuzz: setup
	@JOBS=$(JOBS) scripts/fuzz $(FUZZ_SECONDS)

debug: setup
	@cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build-debug -j$(JOBS)

format:
	@find engine platform game render app tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-debug build-fuzz
