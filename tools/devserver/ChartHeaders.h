/*
 * The chart headers that the development server hands out with a game
 * start: for each song id the 84-byte header of the dance-mat chart and then
 * that of the keyboard chart, in the order the answer carries them. They are
 * read from the server's "charts" folder, where the sample installation's
 * song generator writes one file "<song id>.hdr" of 168 bytes per song; the
 * client's folder holds only the scrambled chart bodies.
 */
#pragma once

#include "tools/devserver/ServerFrames.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace devserver {

inline constexpr std::size_t kChartHeaderSize = 84;

struct ChartHeaders {
    // Mat header, then keyboard header.
    std::map<std::int32_t, Bytes> bySong;

    // Null for a song without headers.
    const Bytes* Find(std::int32_t songId) const;
};

// Every "<song id>.hdr" of the folder in place of what `out` held; other
// files are passed over, and a folder that does not exist gives no headers.
// False with a reason, and no headers, for a header file of another size or
// one that cannot be read.
bool LoadChartHeaders(const std::string& folder, ChartHeaders& out, std::string& error);

// The song indexes of the songs whose headers are held, in order: a song's
// index is its id modulo 10000, less one.
std::vector<std::uint32_t> SongIndexes(const ChartHeaders& charts);

} // namespace devserver
