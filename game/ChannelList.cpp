/*
 * Builds a table of groups and their channels from a network message and answers lookups in it.
 * OnChannelList appends what it parses to m_groups, which the lookups read. Some lookups take
 * positions, which must be below the counts; others search by id and cope with a missing one. For
 * a fresh list, ClearChannels has to run before the answer is handled.
 */
#include "game/ChannelList.h"

#include "2DControl/QelUIMgr.h"
#include "game/GameMsg.h"
#include "platform/Gbk.h"

#include <cstring>

CChannelList::CChannelList()
{
    for (std::uint16_t id = 0; id < kFirstGroups; ++id)
        m_groups.push_back({id, {}});
}

CChannelList::~CChannelList() = default;

void CChannelList::ClearChannels()
{
    for (std::size_t i = 0; i < m_groups.size() && i < std::size_t(kFirstGroups); ++i)
        m_groups[i].channels.clear();
}

void CChannelList::OnChannelList(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    const std::int32_t count = I32(in);
    const std::uint8_t status = U8(in);
    if (!in.Ok())
        return;
    if (status == 0)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    // A negative count runs no pass; a message that ends early keeps the entries already appended.
    for (std::int32_t i = 0; i < count; ++i) {
        SChannelEntry entry;
        entry.group = U16(in);
        entry.index = U16(in);
        entry.name = Text(in, SChannelEntry::kNameSize);
        // The server sends the capacity before the players there now.
        entry.capacity = I32(in);
        entry.users = I32(in);
        entry.exists = 1;
        if (!in.Ok())
            return;
        // Tested only after the whole entry is read, so skipping it leaves the reader at the next
        // one.
        if (entry.index > kMaxChannelIndex)
            continue;
        SChannelGroup* group = nullptr;
        for (SChannelGroup& g : m_groups)
            if (g.id == entry.group)
                group = &g;
        if (!group) {
            if (m_groups.size() >= kMaxGroups)
                continue;
            m_groups.push_back({entry.group, {}});
            group = &m_groups.back();
        }
        // With two entries stored and index 4 arriving, placeholders 2 and 3 go in first and the
        // entry lands at position 4. Placeholders copy its name and counts, so check exists before
        // using those.
        while (group->channels.size() < entry.index) {
            SChannelEntry placeholder = entry;
            placeholder.index = std::uint16_t(group->channels.size());
            placeholder.exists = 0;
            group->channels.push_back(std::move(placeholder));
        }
        group->channels.push_back(std::move(entry));
    }
}

std::uint16_t CChannelList::GetChannelIndex(std::size_t group, std::size_t entry) const
{
    return m_groups[group].channels[entry].index;
}

void CChannelList::GetChannelName(std::size_t group, std::size_t entry, char* buffer, std::size_t size) const
{
    if (!buffer || size == 0)
        return;
    const std::string_view name = gbk::CutAt(m_groups[group].channels[entry].name, size - 1);
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
}

const SChannelGroup* CChannelList::FindGroup(std::uint16_t id) const
{
    // The result points into m_groups, so appending a group can invalidate it.
    for (const SChannelGroup& g : m_groups)
        if (g.id == id)
            return &g;
    return nullptr;
}

bool CChannelList::ChannelExists(std::uint16_t group, std::uint16_t index) const
{
    const SChannelGroup* g = FindGroup(group);
    if (!g)
        return false;
    for (const SChannelEntry& e : g->channels)
        if (e.index == index)
            return e.exists != 0;
    return false;
}
