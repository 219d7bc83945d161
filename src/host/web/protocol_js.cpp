// affine-web-protocol FILE: writes the page's protocol (protocol.hpp) as
// JavaScript, one frozen object that the page's scripts read. Run at build
// time by the native tools.
#include <cstdio>

#include "host/web/protocol.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: affine-web-protocol FILE\n");
        return 64;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// The values that the page and the program exchange, as the build wrote\n"
                 "// them from src/host/web/protocol.hpp. Not to be edited.\n"
                 "var AffineProtocol = Object.freeze({\n");
#define AFFINE_WEB_LINE(name, value) std::fprintf(out, "  %s: %d,\n", #name, int{value});
    AFFINE_WEB_PROTOCOL(AFFINE_WEB_LINE)
#undef AFFINE_WEB_LINE
    std::fprintf(out, "});\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
