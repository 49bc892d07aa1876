/*
 * Building and reading "Datas"-style archives for the archive packer and the
 * benchmarks: the index (".sai") holds the header, the entries sorted by name
 * hash (equal hashes by name) and the NUL-terminated names in the same order,
 * both tables scrambled from the seed anew; the data file (".sac") holds
 * every file's bytes, plain, in entry order. Names are stored as the client
 * looks them up (System/ArcFile.h NormaliseArcName).
 */
#pragma once

#include "System/ArcFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace arcpack {

struct PackInput {
    std::string name; // GBK, any spelling; normalised when packed
    std::vector<std::uint8_t> data;
};

struct PackedArchive {
    std::vector<std::uint8_t> index;
    std::vector<std::uint8_t> data;
};

// False with a reason for a name that is empty or too long, two files with
// one normalised name, or more data than 32-bit offsets reach.
bool Pack(std::vector<PackInput> files, std::uint32_t seed, std::uint32_t multiplier, PackedArchive& out,
          std::string& error);

// Every regular file below `dir`, named relative to it with '\' separators
// and converted to GBK. Symbolic links and other special files are left out.
bool CollectFiles(const std::filesystem::path& dir, std::vector<PackInput>& out, std::string& error);

// A relative on-disk path (UTF-8) for an archive name, or empty when the name
// is absolute, names a drive or holds "." or ".." components.
std::filesystem::path SafeOutputPath(std::string_view gbkName);

} // namespace arcpack
