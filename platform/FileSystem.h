/*
 * Files the program writes: always written whole to a temporary file beside
 * the target and renamed over it, so a crash never leaves half a file and a
 * symbolic link planted at the target name is replaced, never followed.
 * Reads of the program's own small files are bounded.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The file's bytes, at most `maxBytes` of them (a longer file gives its first
// maxBytes); nullopt when it does not exist or cannot be read. A symbolic
// link is not followed.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::string& path, std::size_t maxBytes);

// Replaces the file with `bytes`; false (and errno kept) on failure.
bool WriteFileAtomic(const std::string& path, const void* bytes, std::size_t size);
inline bool WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteFileAtomic(path, bytes.data(), bytes.size());
}

// Opens a file for appending or for writing from the start (truncated),
// refusing to follow a symbolic link; -1 on failure.
int OpenForAppendNoFollow(const std::string& path);
int OpenForWriteNoFollow(const std::string& path);

bool RemoveFile(const std::string& path);
bool IsDirectory(const std::string& path);
bool PathExists(const std::string& path);
bool MakeDirectory(const std::string& path);
// The names of the regular files in a folder (symbolic links to them
// included), in no particular order; empty when the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& folder);

// The current working directory (empty when it cannot be read).
std::string CurrentDirectory();
// The directory holding the running program, ending in '/'.
std::string ProgramDirectory();

} // namespace platform
