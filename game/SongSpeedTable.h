/*
 * The scroll speeds a room can choose, by the room's speed index: the song
 * choice offers them, the room keeps the index, and the note field scrolls
 * by the factor. An index outside the table names no speed; the table's
 * size is the one bound every holder of an index checks against.
 */
#pragma once

#include <array>
#include <cstddef>

inline constexpr std::array<float, 9> SongSpeedTable = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
inline constexpr std::size_t kSongSpeedCount = SongSpeedTable.size();
