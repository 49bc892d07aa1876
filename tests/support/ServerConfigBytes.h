/*
 * "serverconfig.dat" written out for the readers' tests: the plain text of
 * a configuration (a u32 value, two id lists of a u32 count and u32 ids,
 * then groups of three u16 flags and two pair lists, each a u32 count and
 * pairs {u32 value, u32 kind}), and the file that holds it: a 4-byte header
 * of zeros, then the text padded with zeros to whole 8-byte blocks and
 * enciphered with the frame cipher under the configuration key. All
 * integers little-endian. The game reads seven groups, the desktop
 * companion the first six; a builder of fewer or more groups writes what
 * it is given.
 */
#pragma once

#include "Lerko/DesCrypt.h"

#include <array>
#include <cstdint>
#include <vector>

namespace server_config_bytes {

struct Pair {
    std::uint32_t value = 0;
    std::uint32_t kind = 0;
};

struct Group {
    std::array<std::uint16_t, 3> flags{};
    std::vector<Pair> songs;   // the first pair list
    std::vector<Pair> values;  // the second pair list
};

struct Config {
    std::uint32_t value = 0;
    std::vector<std::uint32_t> list1, list2;
    std::vector<Group> groups;
};

inline void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

inline std::vector<std::uint8_t> PlainText(const Config& config)
{
    std::vector<std::uint8_t> out;
    PutU32(out, config.value);
    for (const std::vector<std::uint32_t>* list : {&config.list1, &config.list2}) {
        PutU32(out, std::uint32_t(list->size()));
        for (const std::uint32_t id : *list)
            PutU32(out, id);
    }
    for (const Group& group : config.groups) {
        for (const std::uint16_t flag : group.flags)
            PutU16(out, flag);
        for (const std::vector<Pair>* pairs : {&group.songs, &group.values}) {
            PutU32(out, std::uint32_t(pairs->size()));
            for (const Pair& pair : *pairs) {
                PutU32(out, pair.value);
                PutU32(out, pair.kind);
            }
        }
    }
    return out;
}

// The file as a server hands it out and a reader finds it on disk.
inline std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& plain, const std::array<std::uint8_t, 8>& key)
{
    std::vector<std::uint8_t> body = plain;
    body.resize((body.size() + 7) / 8 * 8, 0);
    if (!body.empty())
        DesCrypt(body.data(), body.data(), int(body.size()), key.data(), int(key.size()), false);
    std::vector<std::uint8_t> file(4, 0);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline std::vector<std::uint8_t> FileOf(const Config& config, const std::array<std::uint8_t, 8>& key)
{
    return FileOf(PlainText(config), key);
}

// The plain text of a file of FileOf's form, padding included.
inline std::vector<std::uint8_t> PlainOf(const std::vector<std::uint8_t>& file, const std::array<std::uint8_t, 8>& key)
{
    if (file.size() <= 4)
        return {};
    std::vector<std::uint8_t> body(file.begin() + 4, file.end());
    body.resize((body.size() + 7) / 8 * 8, 0);
    DesCrypt(body.data(), body.data(), int(body.size()), key.data(), int(key.size()), true);
    return body;
}

} // namespace server_config_bytes
