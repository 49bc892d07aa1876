/*
 * Turns a resource name from the program or its data (GBK, '\' or '/'
 * separators, any letter case) into the path of an existing file below the
 * installation folder, the working directory. Names match case-insensitively
 * (ASCII letters) component by component against a cached index of each
 * directory; a directory is listed again when a name is not found in it, so
 * files that appear later are still found. Absolute paths, drive names and
 * ".." components are refused, so data can never name a file outside the
 * installation. Safe to call from several threads.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The relative on-disk path (UTF-8, '/' separators) of the file or directory
// the name denotes, or nullopt when it is refused or does not exist.
std::optional<std::string> ResolveInstallPath(std::string_view gbkName);

// Forgets the cached directory listings.
void ClearPathCache();

} // namespace platform
