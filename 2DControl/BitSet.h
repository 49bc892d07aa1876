/*
 * CBitSet: a fixed row of bits, as a button's shape mask keeps them (one bit
 * per pixel of its rectangle, row by row, bit i in word i / 32 at bit
 * i % 32). Read parses the mask file: bit count, word count n and an inline
 * word (all u32, little-endian), then n words; a single word (n of 1) takes
 * the inline word's place, and with no words the inline word is the set.
 * Bytes after the words are left unread. A file is refused, and the set
 * keeps what it held, when it is cut short, runs past the size cap, or holds
 * fewer bits than `minimumBits` or fewer words than its bits need; a bit out
 * of range tests false.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CBitSet {
public:
    static constexpr std::size_t kMaxFileSize = 1u << 20;

    CBitSet() = default;
    virtual ~CBitSet() = default;

    bool Read(std::span<const std::uint8_t> bytes, std::uint32_t minimumBits);
    bool Test(std::uint32_t bit) const;
    std::uint32_t GetBitCount() const { return m_bits; }
    std::size_t GetWordCount() const { return m_words.size(); }
    void Clear();

private:
    std::vector<std::uint32_t> m_words;
    std::uint32_t m_bits = 0;
};
