# Cross-builds Linux programs for 32-bit ARM with hardware floating point (armhf: ARMv7 and
# newer) with Debian's cross compiler (package g++-arm-linux-gnueabihf). The cross presets run
# the tests under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(cross_triplet arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

# Look for libraries and headers only in the target's tree, never in the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC notes on every function that passes certain structures by value that their passing
# changed in GCC 7.1; everything here is built by one compiler, so that change cannot matter.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
