# Tools that run at build time (the font table generator, the demo picture's
# painter, the writer of the web page's protocol) cannot run as the target's
# code when cross-compiling (the web page): they come from a native build of
# the same tree beside this one.
include(ExternalProject)

set(AFFINE_NATIVE_CXX c++ CACHE STRING "The native C++ compiler for the build-time tools")
set(affine_native_dir ${CMAKE_BINARY_DIR}/native-tools)
set(AFFINE_NATIVE_FONT_GEN ${affine_native_dir}/src/machine/affine-font-gen)
set(AFFINE_NATIVE_DEMO_PICTURE ${affine_native_dir}/src/tools/demo_picture/affine-demo-picture)
set(AFFINE_NATIVE_WEB_PROTOCOL ${affine_native_dir}/src/host/web/affine-web-protocol)

ExternalProject_Add(affine_native_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${affine_native_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${AFFINE_NATIVE_CXX}
             -DBUILD_TESTING=OFF -DAFFINE_SDL=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${affine_native_dir} --target affine_font_gen
                affine-demo-picture affine_web_protocol
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${AFFINE_NATIVE_FONT_GEN} ${AFFINE_NATIVE_DEMO_PICTURE}
                   ${AFFINE_NATIVE_WEB_PROTOCOL})
