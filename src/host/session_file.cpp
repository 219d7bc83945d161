/*
 * Reads a session from a script file or a zip into an OpenedSession, and writes a session out as
 * new files. OpenSessionFile loads the whole file and hands its bytes to SessionFromZip or
 * SessionFromText; both go through Open, which parses the script and calls their loader for each
 * picture it names. The loaders report failure by a non-empty reason string, not by empty bytes.
 * SaveSession goes the other way and moves on to the next number when one turns out to be taken.
 */
#include "host/session_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "host/served_picture.hpp"
#include "picture_import/picture_import.hpp"

namespace host {

namespace {

namespace fs = std::filesystem;

OpenedSession Refused(OpenedSession::Problem problem, std::string error) {
    OpenedSession out;
    out.Failed = problem;
    out.Error = std::move(error);
    return out;
}

// Parses text; load(name) gives each picture's PCX bytes or fails with why.
template <typename Load>
OpenedSession Open(std::string_view text, Load&& load) {
    result::Result<KeyScript> script = ParseKeyScript(text);
    if (!script) {
        return Refused(OpenedSession::Problem::Script, script.Error());
    }
    OpenedSession out;
    for (const std::string& name : script->Pictures) {
        std::string why;
        std::vector<uint8_t> pcx = load(name, why);
        // Only why tells of failure; empty bytes alone would pass. The first picture that fails
        // ends the opening, and the steps parsed so far are dropped.
        if (!why.empty()) {
            return Refused(OpenedSession::Problem::Picture, "picture " + name + ": " + why);
        }
        out.Script.Pictures.push_back(std::make_shared<const std::vector<uint8_t>>(std::move(pcx)));
    }
    // The names are moved out only after the loop that reads them. One picture was pushed per
    // name, in order, so Pictures[i] holds the bytes for PictureNames[i].
    out.Script.Steps = std::move(script->Steps);
    out.Script.PictureNames = std::move(script->Pictures);
    return out;
}

struct ZipCloser {
    // Discarding closes the archive without writing anything back, which suits one opened for
    // reading only.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

bool EndsWithKeys(std::string_view name) {
    if (name.size() < 5) {
        return false;
    }
    std::string end(name.substr(name.size() - 5));
    for (char& c : end) {
        // The cast matters for bytes above 127: tolower is undefined for a negative char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return end == ".keys";
}

// The entry's bytes, or why not.
std::vector<uint8_t> ReadEntry(zip_t* zip, zip_uint64_t index, std::string& why) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        why = zip_strerror(zip);
        return {};
    }
    // Checked before the buffer is made, so an entry that declares a huge size costs no memory. An
    // entry of exactly the limit, 512 MiB, still passes.
    if (stat.size > kMaxZipEntryBytes) {
        why = "larger than " + std::to_string(kMaxZipEntryBytes >> 20) + " MiB";
        return {};
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip, index, 0));
    if (!file) {
        why = zip_strerror(zip);
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    const zip_int64_t got = zip_fread(file.get(), bytes.data(), bytes.size());
    // A read that gives fewer bytes than declared is refused, so no part of a script or picture is
    // taken for the whole.
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
        why = got < 0 ? zip_file_strerror(file.get()) : "cut short";
        return {};
    }
    return bytes;
}

// 7 gives session0007. SaveSession stops at 9999, so its names have exactly four digits.
std::string SessionName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "session%04d", number);
    return name;
}

// Creates path anew with bytes; false with why when it exists or fails.
bool WriteNew(const fs::path& path, std::string_view bytes, std::string& why, bool& existed) {
    // O_EXCL makes the check and the creation one step: a file that appears after SaveSession
    // looked for it is still not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Tells the caller a taken name, where another number may do, from a failure such as a
        // missing folder.
        existed = errno == EEXIST;
        why = path.string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from done: if 60000 of 100000
        // are taken, the next call offers 40000. A call interrupted by a signal is made again.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            why = path.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) {
        why = path.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool IsZip(std::span<const uint8_t> bytes) {
    // The size is tested first, so the indexing stays within a shorter span. A zip without entries
    // starts with other bytes and is not recognised here.
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' && bytes[2] == 3 &&
           bytes[3] == 4;
}

OpenedSession SessionFromText(std::string_view text, const fs::path& folder) {
    return Open(text, [&](const std::string& name, std::string& why) {
        result::Result<std::vector<uint8_t>> picture = LoadPicture(folder / name);
        // The reason is copied on success too, so this relies on Error() being empty then; Open
        // would otherwise refuse a good picture.
        why = picture.Error();
        return picture ? std::move(*picture) : std::vector<uint8_t>{};
    });
}

OpenedSession SessionFromZip(std::span<const uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from bytes directly, so they must stay
    // valid until the zip is closed.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    std::unique_ptr<zip_t, ZipCloser> zip;
    if (source != nullptr) {
        zip.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!zip) {
            // The archive takes over the source only when opening succeeds; after a failure it is
            // still ours to free.
            zip_source_free(source);
        }
    }
    if (!zip) {
        std::string why = "not a zip that can be read: ";
        // The text belongs to error, so it is copied into why before zip_error_fini frees it.
        why += zip_error_strerror(&error);
        zip_error_fini(&error);
        return Refused(OpenedSession::Problem::Script, why);
    }
    zip_error_fini(&error);
    std::vector<zip_uint64_t> scripts;
    std::vector<std::string> script_names;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0);
        // Names are whole paths in the zip, so scripts in subfolders count. A folder entry ends in
        // a slash and does not match.
        if (name != nullptr && EndsWithKeys(name)) {
            scripts.push_back(static_cast<zip_uint64_t>(i));
            script_names.emplace_back(name);
        }
    }
    // With several scripts there is no telling which one is meant, so the error lists them: a.keys
    // and b.keys give "the zip holds 2 key scripts, not one: a.keys b.keys".
    if (scripts.size() != 1) {
        std::string why = scripts.empty() ? "the zip holds no key script (.keys)"
                                          : "the zip holds " + std::to_string(scripts.size()) +
                                                " key scripts, not one:";
        for (const std::string& name : script_names) {
            why += " " + name;
        }
        return Refused(OpenedSession::Problem::Script, why);
    }
    std::string why;
    const std::vector<uint8_t> text = ReadEntry(zip.get(), scripts[0], why);
    if (!why.empty()) {
        return Refused(OpenedSession::Problem::Script, script_names[0] + ": " + why);
    }
    const fs::path folder = fs::path(script_names[0]).parent_path();
    OpenedSession opened =
        Open(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
             [&](const std::string& name, std::string& reason) -> std::vector<uint8_t> {
                 // Zip entries are found by their full name with forward slashes: for the script
                 // set/a.keys, b.pcx is looked up as set/b.pcx, and for a script at the top as
                 // b.pcx. Normalising resolves "." and ".." parts, which the lookup would compare
                 // as plain text.
                 const std::string entry = (folder / name).lexically_normal().generic_string();
                 const zip_int64_t index = zip_name_locate(zip.get(), entry.c_str(), 0);
                 if (index < 0) {
                     reason = "not in the zip (as " + entry + ")";
                     return {};
                 }
                 const std::vector<uint8_t> file =
                     ReadEntry(zip.get(), static_cast<zip_uint64_t>(index), reason);
                 if (!reason.empty()) {
                     return {};
                 }
                 result::Result<std::vector<uint8_t>> pcx = picture_import::MakePcx(file, {}, true);
                 reason = pcx.Error();
                 return pcx ? std::move(*pcx) : std::vector<uint8_t>{};
             });
    // Parse errors do not say which entry they come from, so the script's name goes in front;
    // picture errors already name the picture.
    if (opened.Failed == OpenedSession::Problem::Script) {
        opened.Error = script_names[0] + ": " + opened.Error;
    }
    return opened;
}

OpenedSession OpenSessionFile(const fs::path& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return Refused(OpenedSession::Problem::Script,
                       std::string("cannot be read: ") + std::strerror(errno));
    }
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
        bytes.insert(bytes.end(), block, block + n);
        // Tested after each block, so at most one block beyond the limit is ever held.
        if (bytes.size() > kMaxZipEntryBytes) {
            std::fclose(in);
            return Refused(OpenedSession::Problem::Script,
                           "larger than " + std::to_string(kMaxZipEntryBytes >> 20) + " MiB");
        }
    }
    // fread gives 0 both at the end and on an error; only ferror tells them apart, and it must be
    // asked before fclose.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        return Refused(OpenedSession::Problem::Script, "cannot be read");
    }
    if (IsZip(bytes)) {
        return SessionFromZip(bytes);
    }
    return SessionFromText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        path.parent_path());
}

bool IsSessionFile(const fs::path& path) {
    // The name decides without opening the file, so a missing .keys file also gives true and its
    // error comes from opening it.
    if (EndsWithKeys(path.filename().string())) {
        return true;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    uint8_t head[4] = {};
    const size_t n = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    // Only the n bytes read are passed on, so a file shorter than four bytes is no zip.
    return IsZip({head, n});
}

result::Result<SavedSession> SaveSession(const session::Session& session, const fs::path& folder) {
    std::error_code ec;
    // A failure here is not reported at once; it shows when the script cannot be created below.
    fs::create_directories(folder, ec);
    const std::vector<session::SessionPicture> pictures = session.Pictures();
    for (int number = 1; number <= 9999; ++number) {
        const std::string name = SessionName(number);
        const fs::path script = folder / (name + ".keys");
        bool taken = fs::exists(script, ec);
        for (const auto& picture : pictures) {
            // A leftover picture blocks its number as well: if session0001-cat.pcx exists without
            // its script, number 1 is passed over.
            taken = taken || fs::exists(folder / (name + "-" + picture.Name), ec);
        }
        if (taken) {
            continue;
        }
        std::vector<fs::path> written;
        std::string why;
        bool existed = false;
        auto undo = [&] {
            for (const fs::path& path : written) {
                fs::remove(path, ec);
            }
        };
        // Made anew for each number, since the names inside the script must match the picture
        // files written below, as in session0003-cat.pcx.
        const std::string text = session.Script(name + "-");
        if (!WriteNew(script, text, why, existed)) {
            if (existed) {
                continue;  // taken meanwhile
            }
            return result::Fail(why);
        }
        written.push_back(script);
        bool done = true;
        for (const auto& picture : pictures) {
            const fs::path path = folder / (name + "-" + picture.Name);
            if (!WriteNew(path,
                          std::string_view(reinterpret_cast<const char*>(picture.Pcx->data()),
                                           picture.Pcx->size()),
                          why, existed)) {
                done = false;
                break;
            }
            written.push_back(path);
        }
        if (done) {
            return SavedSession{script, static_cast<int>(pictures.size())};
        }
        undo();
        // A picture name taken meanwhile only costs this number, and the loop tries the next.
        // Other failures would most likely meet the next number too, so they end the save.
        if (!existed) {
            return result::Fail(why);
        }
    }
    return result::Fail("no free session number in " + folder.string());
}

}  // namespace host
