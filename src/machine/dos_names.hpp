// DOS names know no case: "MY.PCX", "My.pcx" and "my.pcx" name one file.
// On a host whose names do, a name is looked up as DOS would find it.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace machine {

// Equal but for the case of the ASCII letters.
bool SameDosName(std::string_view a, std::string_view b);

// The entry of directory that DOS finds for name: the entry of exactly that
// name if there is one, else the first in byte order of those that differ
// from it only in case; nothing when there is none. A name with a path in
// it is taken as it is.
std::optional<std::filesystem::path> FindDosName(const std::filesystem::path& directory,
                                                 std::string_view name);

}  // namespace machine
