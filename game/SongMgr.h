/*
 * The song list: "music\Songlist.dat" read once at start-up, split into the
 * keyboard and the dance-mat lists, with a note of which songs have their
 * music in "music" and the new, hot and recommended marks that the server
 * configuration sets. Entries are kept whole; the fields named here are the
 * ones this code and its callers read, the rest travel along unread.
 *
 * A list value of 1 selects the keyboard list, 0 the dance-mat list and any
 * other value all songs; the mark lists exist per group (1 keyboard, any
 * other value dance mat) and hold group-list positions, songId % 10000 - 1.
 */
#pragma once

#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader;

struct SongEntry {
    static constexpr std::size_t kSize = 756;

    std::array<char, 64> fileName{};
    std::array<char, 32> iconName{};
    std::array<char, 64> labelName{};
    std::array<char, 36> previewName{};
    std::uint8_t markNew = 0;
    std::uint8_t markHot = 0;
    std::uint8_t markRecommended = 0;
    std::array<std::uint8_t, 253> texts{};
    std::int32_t group = 0;
    std::int32_t songId = 0;
    std::array<std::uint8_t, 16> values1{};
    std::array<std::int16_t, 3> level{};
    std::array<std::uint8_t, 14> values2{};
    std::array<std::int32_t, 3> noteCount{};
    std::array<std::uint8_t, 80> values3{};
    std::array<char, 100> caption{};
    std::array<std::int32_t, 3> length{};
    std::array<std::uint8_t, 56> values4{};

    bool Read(ByteReader& in);
    // The file name up to its NUL; the music's name is it without its last
    // four characters.
    std::string FileNameText() const;
    // The song's title: the text from byte 564 of the record up to its NUL,
    // at most as far as the producer's text at byte 628. It begins in
    // values3 and may run on into the caption.
    std::string TitleText() const;
    // The singer: the text from byte 628 up to its NUL, within the caption.
    std::string SingerText() const;
    // The song's playing time in seconds at a difficulty (0 to 2), the u32
    // at byte 728 + 4 x difficulty; 0 for another difficulty.
    std::uint32_t PlaySeconds(int difficulty) const;
};

class CSongMgr : public TSingleton<CSongMgr> {
public:
    CSongMgr();
    virtual ~CSongMgr();

    virtual void Init();
    // False when the song list cannot be opened; the lists stay empty.
    bool Load();
    void ScanMusicFolder();
    void RebuildMarkLists();

    // An all-zero entry for a position outside the list.
    void GetSong(std::int32_t position, SongEntry& entry, int list) const;
    std::uint32_t IsFilePresent(std::int32_t position, int list) const;

    std::size_t GetNewCount(int list) const;
    std::size_t GetHotCount(int list) const;
    std::size_t GetRecommendCount(int list) const;
    // The i-th marked song of the group: its entry, and its group-list
    // position as the result (-1, with a zeroed entry, past the end).
    std::int32_t GetNewSong(std::size_t i, SongEntry& entry, int list) const;
    std::int32_t GetHotSong(std::size_t i, SongEntry& entry, int list) const;
    std::int32_t GetRecommendSong(std::size_t i, SongEntry& entry, int list) const;

    std::vector<SongEntry> allSongs;
    std::vector<SongEntry> keyboardSongs;
    std::vector<SongEntry> matSongs;
    // One flag per entry of allSongs.
    std::vector<std::uint32_t> filePresent;
    std::uint16_t songCount = 0;
    std::uint16_t keyboardCount = 0;
    std::uint16_t matCount = 0;

private:
    struct MarkLists {
        std::vector<std::int32_t> newSongs, hotSongs, recommendedSongs;
    };
    const std::vector<SongEntry>& ListOf(int list) const;
    const std::vector<std::size_t>& IndexOf(int list) const;
    const MarkLists& MarksOf(int list) const { return list == 1 ? m_keyboardMarks : m_matMarks; }
    std::int32_t MarkedSong(const std::vector<std::int32_t>& marks, std::size_t i, SongEntry& entry, int list) const;
    void Clear();

    // Where each entry of the keyboard and mat lists stands in allSongs.
    std::vector<std::size_t> m_keyboardIndex, m_matIndex, m_allIndex;
    MarkLists m_keyboardMarks, m_matMarks;
};
