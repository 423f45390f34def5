# Cross-builds Linux programs for 32-bit ARM with hardware floating point (armhf: ARMv7 and
# newer) with Debian's cross compiler (package g++-arm-linux-gnueabihf).
set(cross_triplet arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)

# GCC notes on every function that passes certain structures by value that their passing
# changed in GCC 7.1; everything here is built by one compiler, so that change cannot matter.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
