# The optimised build is the one users run: it must build warning-free and pass the same tests.
# It is also where every checkpoint of the pool tables is proven, so its tests are asked for
# explicitly (a build folder may hold a cache configured without them) and a run without any
# fails.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"
cmake --preset release -DDICE_BUILD_TESTS=ON
cmake --build --preset release
ctest --preset release --no-tests=error
