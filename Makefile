# The two commands of the README. Everything else is CMake.
.PHONY: run test bench fuzz clean

run:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF
	cmake --build build/release
	./tools/scripts/run-editor build/release

test:
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build build/test
	ctest --test-dir build/test --output-on-failure -j 8

bench:
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF
	cmake --build build/bench

# The fuzz targets under tests/fuzz, built with clang's libFuzzer and the
# sanitizers, each run for FUZZ_SECONDS seconds (all at once, one core each).
FUZZ_SECONDS ?= 60
fuzz:
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF
	cmake --build build/fuzz
	tests/fuzz/run-fuzzers build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
