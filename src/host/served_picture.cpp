#include "host/served_picture.hpp"

#include "picture_import/picture_import.hpp"

namespace host {

LoadedPicture LoadPicture(const std::filesystem::path& path) {
    picture_import::PcxResult pcx = picture_import::ReadAsPcx(path, {}, true);
    return {std::move(pcx.Bytes), std::move(pcx.Error)};
}

std::string ServePicture(machine::DosFiles& files, const std::filesystem::path& path) {
    LoadedPicture picture = LoadPicture(path);
    if (picture.Error.empty()) {
        files.Serve(kServedName, std::move(picture.Pcx));
    }
    return picture.Error;
}

}  // namespace host
