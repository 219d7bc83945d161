# The web build (emcmake): exceptions on (the program ends by unwinding to
# its host), the Real's SSE2 path through wasm SIMD, and the shim for what
# the toolchain's C++ library lacks. Link options are the page's own
# (src/host/web/).
add_compile_options(-fexceptions -msse2 -msimd128
                    "SHELL:-include ${PROJECT_SOURCE_DIR}/src/host/web/std_compat.hpp")
add_link_options(-fexceptions)
add_compile_options(-flto)
add_link_options(-flto)
