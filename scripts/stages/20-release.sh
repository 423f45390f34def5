# The optimised build is the one users run: it must build warning-free and pass the same tests.
# Tests on explicitly: a build folder may hold a cache configured without them.
cmake --preset release -DDICE_BUILD_TESTS=ON
cmake --build --preset release
ctest --preset release
