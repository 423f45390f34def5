# Cross-builds the program and its tests for 64-bit ARM (aarch64) and 32-bit ARM (armhf),
# statically linked, and runs the unit tests and the piped end-to-end tests under qemu-user,
# which CMake starts for every cross-built program (no binfmt registration needed). armhf is
# the build where long, size_t and (unless asked otherwise) time_t are 32 bits wide.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user-static googletest python3 file

for preset in linux-aarch64-cross linux-armhf-cross; do
    echo "-- $preset"
    timeout 300 cmake --preset "$preset" -DDICE_BUILD_TESTS=ON
    timeout 900 cmake --build --preset "$preset" -j2
    file -b "build/$preset/src/dice"
    timeout 1800 ctest --preset "$preset"
done
