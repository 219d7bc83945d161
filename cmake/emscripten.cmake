# The web build (emcmake): exceptions on (the program ends by unwinding to
# its host), the Real's SSE2 path through wasm SIMD, and the shim for what
# the toolchain's C++ library lacks. Conversions from floating point to
# integer saturate (-mnontrapping-fptoint, in every browser that has wasm
# SIMD): one instruction where the default checks the range first; the
# Real's roundings check it themselves. Link options are the page's own
# (src/host/web/).
add_compile_options(-fexceptions -msse2 -msimd128 -mnontrapping-fptoint
                    "SHELL:-include ${PROJECT_SOURCE_DIR}/src/host/web/std_compat.hpp")
add_link_options(-fexceptions -mnontrapping-fptoint)
add_compile_options(-flto)
add_link_options(-flto)
