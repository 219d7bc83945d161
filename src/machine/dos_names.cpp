/*
 * Finds the directory entry that a DOS name means on a host whose names may differ in case. An
 * exact match wins; otherwise the directory is scanned with a comparison that folds only A to Z.
 */
#include "machine/dos_names.hpp"

#include <system_error>

namespace machine {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> FindDosName(const std::filesystem::path& directory,
                                                 std::string_view name) {
    const std::filesystem::path exact = directory / name;
    std::error_code error;
    // A name with a path comes back unchecked, so a result need not exist. Links are not followed
    // here, so a dangling one still counts as present.
    if (name.find_first_of("/\\") != std::string_view::npos ||
        std::filesystem::symlink_status(exact, error).type() !=
            std::filesystem::file_type::not_found) {
        return exact;
    }
    std::optional<std::filesystem::path> found;
    for (auto it = std::filesystem::directory_iterator(directory, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string entry = it->path().filename().string();
        // Scan order is unspecified, so the smallest entry is kept: "MY.PCX" beats "My.pcx", as
        // 'Y' sorts before 'y'.
        if (SameDosName(entry, name) && (!found || entry < found->filename().string())) {
            found = it->path();
        }
    }
    return found;
}

}  // namespace machine
