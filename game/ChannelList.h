/*
 * The servers (groups) and their channels from the channel list answer
 * (1003). Six groups, 0 to 5, exist from the start; a group the answer names
 * is appended. Within a group the entry at position i is channel i wherever
 * the server left no gap: a gap is filled with placeholders that do not
 * exist. Entries are only appended, so a list not emptied first grows with
 * each answer. Channel indices of 256 and more and groups beyond 32 are read
 * and ignored, so an answer cannot make the list grow without bound.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class CMsg;

struct SChannelEntry {
    static constexpr std::size_t kNameSize = 20;

    std::uint16_t group = 0;
    std::uint16_t index = 0;
    std::string name;
    std::int32_t users = 0;
    std::int32_t capacity = 0;
    // 0: a placeholder.
    std::uint8_t exists = 0;
};

struct SChannelGroup {
    std::uint16_t id = 0;
    std::vector<SChannelEntry> channels;
};

class CChannelList : public TSingleton<CChannelList> {
public:
    static constexpr int kFirstGroups = 6;
    static constexpr std::uint16_t kMaxChannelIndex = 255;
    static constexpr std::size_t kMaxGroups = 32;

    CChannelList();
    virtual ~CChannelList();

    void OnChannelList(CMsg& message);
    // Empties the first six groups' channels; the groups stay.
    void ClearChannels();

    // Positions below the counts.
    std::size_t GetGroupCount() const { return m_groups.size(); }
    std::size_t GetChannelCount(std::size_t group) const { return m_groups[group].channels.size(); }
    std::uint16_t GetGroupId(std::size_t group) const { return m_groups[group].id; }
    std::uint16_t GetChannelIndex(std::size_t group, std::size_t entry) const;
    // The name cut to the buffer's size, NUL included.
    void GetChannelName(std::size_t group, std::size_t entry, char* buffer, std::size_t size) const;
    const SChannelGroup* FindGroup(std::uint16_t id) const;
    // The exists byte of the group's first entry with that index.
    bool ChannelExists(std::uint16_t group, std::uint16_t index) const;

private:
    std::vector<SChannelGroup> m_groups;
};
