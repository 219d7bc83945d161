// A session on disk: a key script (sessionNNNN.keys) and the pictures it
// names beside it, or a .zip that holds a script and its pictures. Opening
// reads the script and makes each picture the PCX file it serves (any
// picture file the converter reads; a PCX as it is); saving writes the
// session's script and its pictures, never over a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/session/replay.hpp"
#include "host/session/session.hpp"
#include "result/result.hpp"

namespace host {

struct OpenedSession {
    session::ScriptWithPictures Script;
    enum class Problem {
        None,
        Script,   // the script (or the zip) cannot be read or parsed
        Picture,  // a picture it names cannot be read
    } Failed = Problem::None;
    std::string Error;  // names the line and token, or the picture, and why
};

// A script's text; the pictures it names are files relative to folder.
OpenedSession SessionFromText(std::string_view text, const std::filesystem::path& folder);
// A zip's bytes: the one .keys file in it, and the pictures it names,
// relative to that file's folder in the zip.
OpenedSession SessionFromZip(std::span<const uint8_t> zip);
// A zip by its first bytes.
bool IsZip(std::span<const uint8_t> bytes);
// A file: a zip by its first bytes, otherwise a key script.
OpenedSession OpenSessionFile(const std::filesystem::path& path);
// A file to open as a session rather than as a picture: a zip, or a name
// ending in .keys (in any case).
bool IsSessionFile(const std::filesystem::path& path);

// The largest file taken from a zip.
inline constexpr uint64_t kMaxZipEntryBytes = uint64_t{512} << 20;

struct SavedSession {
    std::filesystem::path Script;  // the .keys file written
    int Pictures = 0;              // picture files written beside it
};
// Writes folder/sessionNNNN.keys (folder made if missing) with the first
// number for which neither it nor any of its pictures (sessionNNNN-NAME)
// exists, each file created anew (O_EXCL), none ever overwritten. On a
// failure nothing is left behind.
result::Result<SavedSession> SaveSession(const session::Session& session,
                                         const std::filesystem::path& folder);

}  // namespace host
