# The two commands of the README. Everything else is CMake.
.PHONY: run test bench clean

run:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF
	cmake --build build/release
	./tools/run-editor build/release

test:
	cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build build/test
	ctest --test-dir build/test --output-on-failure -j 8

bench:
	cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF
	cmake --build build/bench

clean:
	rm -rf build
