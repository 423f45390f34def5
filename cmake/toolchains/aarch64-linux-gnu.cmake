# Cross-builds Linux programs for 64-bit ARM (arm64, aarch64) with Debian's cross compiler
# (package g++-aarch64-linux-gnu).
set(cross_triplet aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
