/*
 * Turns a picture into PCX bytes in memory and hands them to the machine's DOS files, or returns
 * the read error before anything is served.
 */
#include "host/served_picture.hpp"

#include "picture_import/picture_import.hpp"

namespace host {

result::Result<std::vector<uint8_t>> LoadPicture(const std::filesystem::path& path) {
    return picture_import::ReadAsPcx(path, {}, true);
}

result::Result<void> ServePicture(machine::DosFiles& files, const std::filesystem::path& path) {
    result::Result<std::vector<uint8_t>> picture = LoadPicture(path);
    if (!picture) {
        return result::Fail(picture.Error());
    }
    files.Serve(kServedName, std::move(*picture));
    return {};
}

}  // namespace host
