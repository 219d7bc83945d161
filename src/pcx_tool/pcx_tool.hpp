// Making "my.pcx" from an ordinary picture file: the readers, which give
// the core (core/core.hpp) its 8-bit RGB pixels, and the atomic file writer.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "pcx_tool/core/core.hpp"

namespace pcx_tool {

// Either a picture or, in Error, why there is none ("no such file ...").
struct ReadResult {
    std::optional<Image> Picture;
    std::string Error;
};

// PNG (any colour type and depth; transparency over black) or netpbm P1..P6
// (any maxval; the first picture of the file), up to 2^26 pixels.
ReadResult ReadImage(const std::filesystem::path& path);
ReadResult DecodeImage(std::span<const std::uint8_t> bytes);
ReadResult DecodePng(std::span<const std::uint8_t> bytes);
ReadResult DecodeNetpbm(std::span<const std::uint8_t> bytes);

// Writes to a temporary file beside path and renames it into place, so a
// failure leaves no file. Returns an empty string or what went wrong.
std::string WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

}  // namespace pcx_tool
