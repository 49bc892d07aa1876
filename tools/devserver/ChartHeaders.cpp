/*
 * Reads a folder of per-song header files into a map by song id, and derives the sorted song
 * indexes from it. The loader fills a map of its own and moves it to the caller only at the end,
 * so a failure midway leaves the caller with no headers.
 */
#include "tools/devserver/ChartHeaders.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace devserver {

const Bytes* ChartHeaders::Find(std::int32_t songId) const
{
    const auto it = bySong.find(songId);
    return it == bySong.end() ? nullptr : &it->second;
}

bool LoadChartHeaders(const std::string& folder, ChartHeaders& out, std::string& error)
{
    out.bySong.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return true;
    ChartHeaders read;
    for (const auto& file : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& path = file.path();
        const std::string stem = path.stem().string();
        // At most nine digits keep std::stoi in range: 999999999 still fits an int.
        if (path.extension() != ".hdr" || stem.empty() || stem.size() > 9 ||
            !std::all_of(stem.begin(), stem.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "cannot read " + path.string();
            return false;
        }
        if (bytes.size() != 2 * kChartHeaderSize) {
            error = path.string() + " holds " + std::to_string(bytes.size()) + " bytes, not two chart headers of " +
                    std::to_string(kChartHeaderSize);
            return false;
        }
        read.bySong[std::stoi(stem)] = bytes;
    }
    // If the folder cannot be opened, the loop runs no turn and the reason is found here.
    if (ec) {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    out = std::move(read);
    return true;
}

std::vector<std::uint32_t> SongIndexes(const ChartHeaders& charts)
{
    std::vector<std::uint32_t> out;
    // Ids 10001 and 20001 both give index 0, hence the unique below; 10000 leaves remainder 0 and
    // has no index.
    for (const auto& entry : charts.bySong)
        if (entry.first % 10000 > 0)
            out.push_back(static_cast<std::uint32_t>(entry.first % 10000 - 1));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace devserver
