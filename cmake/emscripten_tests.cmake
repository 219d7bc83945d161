# The test programs of the web build run under node: GoogleTest compiled
# from Debian's sources (the web toolchain has no package of it), the real
# file system, and main's exit status as the process's.
set(AFFINE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${AFFINE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# emcmake's own emulator passes node a flag that node 20 rejects; without
# fetch, node reads the program's .wasm from disk.
find_program(AFFINE_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${AFFINE_NODE};--no-experimental-fetch"
    CACHE STRING "Runs the test programs" FORCE)
