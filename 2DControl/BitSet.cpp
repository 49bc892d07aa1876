/*
 * Loads a bit mask from bytes into a word array and answers for single bits, replacing the held
 * set once the whole input has been accepted.
 */
#include "2DControl/BitSet.h"

#include "platform/ByteIO.h"

bool CBitSet::Read(std::span<const std::uint8_t> bytes, std::uint32_t minimumBits)
{
    if (bytes.size() > kMaxFileSize)
        return false;
    ByteReader in(bytes);
    std::uint32_t bits = 0, count = 0, inlineWord = 0;
    if (!in.ReadU32(bits) || !in.ReadU32(count) || !in.ReadU32(inlineWord))
        return false;
    // The words end the mask: bytes after them are not part of it.
    if (in.Remaining() < std::size_t(count) * 4)
        return false;
    // Rounded up in 64 bits so that a bit count near the 32-bit limit cannot wrap: 33 bits need 2
    // words.
    const std::uint64_t needed = (std::uint64_t(bits) + 31) / 32;
    if (bits < minimumBits || std::max<std::uint64_t>(count, 1) < needed)
        return false;
    // A count of 0 still makes one word, filled from inlineWord.
    std::vector<std::uint32_t> words(count <= 1 ? 1 : count, inlineWord);
    for (std::uint32_t i = 0; i < count; ++i)
        if (!in.ReadU32(words[i]))
            return false;
    m_words = std::move(words);
    m_bits = bits;
    return true;
}

bool CBitSet::Test(std::uint32_t bit) const
{
    if (bit >= m_bits || bit / 32 >= m_words.size())
        return false;
    return (m_words[bit / 32] >> (bit % 32) & 1) != 0;
}

void CBitSet::Clear()
{
    m_words.clear();
    m_bits = 0;
}
