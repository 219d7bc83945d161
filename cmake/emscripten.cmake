# The build for the browser and for node (emcmake cmake ...): Debian's
# emscripten, offline. Its system libraries hold no SDL, libpng or zlib
# port (those would be downloaded), so the hosts and the converter that use
# them stay out; what runs at build time comes from a native build.

# A throw must unwind, not abort.
add_compile_options(-fexceptions -msse2 -msimd128)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
set(AFFINE_SDL OFF CACHE BOOL "" FORCE)
# The linker runs node scripts that need the system's node modules (acorn).
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

set(AFFINE_NATIVE_BUILD "" CACHE PATH
    "A native build of this project, whose build-time tools (affine-font-gen) this build runs")
if(NOT IS_DIRECTORY "${AFFINE_NATIVE_BUILD}")
  message(FATAL_ERROR "Set AFFINE_NATIVE_BUILD to a native build of this project "
                      "(cmake -S . -B build && ninja -C build)")
endif()

# emcmake's own test emulator passes node a flag that node 20 rejects.
find_program(AFFINE_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${AFFINE_NODE};--no-experimental-fetch"
    CACHE STRING "Runs the test programs" FORCE)

if(BUILD_TESTING)
  set(AFFINE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${AFFINE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
