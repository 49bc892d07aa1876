// The server configuration block: its assembly from message 2072, the file
// "serverconfig.dat" and the lists and song marks read from it.
#include "Lerko/DesCrypt.h"
#include "Lerko/Msg.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "game/SongMgr.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/InstallConfig.h"

#include <cstdlib>
#include <optional>

namespace {

// A block from the server is a few kilobytes; this bounds what one may claim.
constexpr std::uint32_t kMaxConfigSize = 1024 * 1024;

// The installation's key, the built-in one when it names none; nullopt (and
// the file is not read) when it names one that is malformed.
std::optional<std::array<std::uint8_t, 8>> ServerConfigKey()
{
    std::string error;
    const auto bytes = platform::GetInstallConfig().GetHexBytes("ServerConfigKey", 8, error);
    if (!bytes) {
        // An empty error text tells a key that is not set from one that is malformed.
        if (error.empty())
            return kDefaultServerConfigKey;
        LOG_EVENT(2, (error + "; serverconfig.dat is not read").c_str());
        return std::nullopt;
    }
    std::array<std::uint8_t, 8> key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

} // namespace

// Collects one block from several messages. Each holds a state, a piece length and the piece; the
// first also holds the total size, read while the buffer is empty. State 1 marks the last piece, 0
// is ignored, and other values mean more follows: 3000 bytes may come as 1400, 1400 and 200.
// Returns true only once the full block has been passed on to be saved and loaded.
bool CGameConfig::OnServerConfigMsg(CMsg* message)
{
    std::int32_t state = 0;
    message->ReadU32(&state);
    if (message->IsBad() || state == 0)
        return false;
    // Forgets the partial block, so the next message is read as a first piece with a total in it.
    auto drop = [this] {
        m_configBuffer.clear();
        m_configBuffer.shrink_to_fit();
        m_configReceived = 0;
        m_configTotal = 0;
        return false;
    };
    if (m_configBuffer.empty()) {
        std::uint32_t total = 0;
        message->ReadU32(&total);
        // Checked before the buffer is sized from it, so a message cannot ask for more than the
        // limit.
        if (message->IsBad() || total == 0 || total > kMaxConfigSize)
            return drop();
        m_configTotal = total;
        m_configBuffer.assign(total, 0);
        m_configReceived = 0;
    }
    std::int32_t length = -1;
    message->ReadU32(&length);
    // A piece may not claim more bytes than the message still holds.
    const int available = message->GetSize() - message->ReadPosition();
    if (message->IsBad() || length < 0 || length > available)
        return drop();
    // Not negative, since no more than the room left is ever kept. With 2800 of 3000 bytes in, a
    // piece of 500 adds 200.
    const auto room = static_cast<std::int32_t>(m_configTotal) - m_configReceived;
    // Bytes beyond the total are dropped.
    const std::int32_t kept = std::min(length, room);
    message->ReadData(m_configBuffer.data() + m_configReceived, kept);
    m_configReceived += kept;
    if (state != 1)
        return false;
    // A last piece that leaves the block short discards it before anything is written, and the
    // lists in use stay as they are.
    if (static_cast<std::uint32_t>(m_configReceived) != m_configTotal)
        return drop();
    // Saving comes first: it writes the file that the load reads back, and it empties the server
    // lists, without which the load returns at once.
    SaveServerConfig();
    LoadServerConfig();
    return true;
}

void CGameConfig::StartServerConfigExchange()
{
    // Drops what an interrupted exchange left behind; otherwise the first message of the new one
    // would be taken as a continuation and its total read as a length.
    m_configBuffer.clear();
    m_configBuffer.shrink_to_fit();
    m_configReceived = 0;
    m_configTotal = 0;
}

void CGameConfig::SaveServerConfig()
{
    // The block is written just as received, still encrypted. With no block there is nothing to
    // write, but the lists below are cleared all the same.
    if (!m_configBuffer.empty()) {
        const std::vector<std::uint8_t> block(m_configBuffer.begin(), m_configBuffer.begin() + m_configTotal);
        platform::WriteFileAtomic(kServerConfigFile, block);
    }
    m_configBuffer.clear();
    m_configBuffer.shrink_to_fit();
    m_configReceived = 0;
    m_configTotal = 0;

    m_serverList1.clear();
    m_serverList2.clear();
    m_songValues.clear();
    for (auto& lists : m_songGroups)
        for (auto& list : lists)
            list.clear();
    for (auto& flags : m_groupFlags)
        flags = {0, 0, 0};
    for (SCompanionGroup& group : m_companionGroups)
        group = SCompanionGroup();
}

void CGameConfig::LoadServerConfig()
{
    // Either list being filled means the file has been read already.
    if (!m_serverList1.empty() || !m_serverList2.empty())
        return;
    const auto file = platform::ReadSmallFile(kServerConfigFile, kMaxConfigSize);
    if (!file || file->size() < 4)
        return;
    const auto key = ServerConfigKey();
    if (!key)
        return;
    // The first four bytes are skipped. A file of 25 bytes leaves 21, held in a buffer of 24, and
    // the reader below stops at 21 so the padding is not parsed.
    const std::size_t length = file->size() - 4;
    // The cipher works on whole blocks; the tail beyond the file is zeros.
    std::vector<std::uint8_t> body((length + 7) / 8 * 8, 0);
    std::copy(file->begin() + 4, file->end(), body.begin());
    if (length > 0)
        DesCrypt(body.data(), body.data(), static_cast<int>(length), key->data(), 8, true);

    // The body holds no counts that are checked against its length: reading
    // stops at its end and keeps what was read.
    ByteReader in(body.data(), length);
    std::int32_t value = 0;
    if (in.ReadI32(value))
        m_configValue = value;
    // A count of zero or less gives an empty list; one that is too large ends with the data.
    for (std::vector<std::int32_t>* list : {&m_serverList1, &m_serverList2}) {
        std::int32_t count = 0;
        in.ReadI32(count);
        for (std::int32_t i = 0; i < count && in.ReadI32(value); ++i)
            list->push_back(value);
    }
    // The companion form keeps the groups in its own structures, and neither marks songs nor
    // rebuilds the mark lists.
    if (m_form == EngineForm::kCompanion) {
        LoadCompanionGroups(in);
        return;
    }
    // Group 0 is general: its songs go to m_songValues, while its flags and pairs are read just to
    // move the reader on. Groups 1 to 6 fill indexes 0 to 5.
    for (int group = 0; group < 7 && in.Ok() && !in.AtEnd(); ++group) {
        std::uint16_t flags[3] = {};
        for (auto& flag : flags)
            in.ReadU16(flag);
        // This is -1 for group 0, so each use of it as an index must stay behind a test of the
        // group.
        const int k = group - 1;
        if (group > 0)
            for (int j = 0; j < 3; ++j)
                m_groupFlags[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = flags[j] == 1 ? 1 : 0;
        std::int32_t count = 0;
        in.ReadI32(count);
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t song = 0;
            std::uint32_t marks = 0;
            if (!in.ReadI32(song) || !in.ReadU32(marks))
                break;
            // Runs for songs of every group, so a song listed twice keeps the marks read last.
            ApplySongFlags(song, marks);
            // The top byte of the marks picks the list: 0x00000100 files the song in array 0,
            // 0x01000000 in array 1. The lower three bytes are the marks themselves.
            if (group == 0)
                m_songValues.push_back(song);
            else
                m_songGroups[(marks >> 24) == 0 ? 0 : 1][static_cast<std::size_t>(k)].push_back(song);
        }
        in.ReadI32(count);
        for (std::int32_t i = 0; i < count; ++i) {
            std::int32_t pairValue = 0;
            std::uint32_t selector = 0;
            if (!in.ReadI32(pairValue) || !in.ReadU32(selector))
                break;
            // Here the low byte decides: selector 0x100 goes to array 2 and 0x101 to array 3.
            if (group > 0)
                m_songGroups[(selector & 0xFF) == 0 ? 2 : 3][static_cast<std::size_t>(k)].push_back(pairValue);
        }
    }
    // Done after the last group, when all marks are in place.
    if (CSongMgr* songs = CSongMgr::GetInstance())
        songs->RebuildMarkLists();
}

void CGameConfig::LoadCompanionGroups(ByteReader& in)
{
    // Whatever follows the sixth group (the game's seventh) stays unread.
    for (SCompanionGroup& group : m_companionGroups) {
        // Reset even when the data has run out, which is why the loop goes on rather than
        // breaking: no group keeps values from an earlier load.
        group = SCompanionGroup();
        if (!in.Ok() || in.AtEnd())
            continue;
        for (std::uint8_t& flag : group.flags) {
            std::uint16_t value = 0;
            in.ReadU16(value);
            flag = value == 1 ? 1 : 0;
        }
        for (int list = 0; list < 2; ++list) {
            std::int32_t count = 0;
            in.ReadI32(count);
            for (std::int32_t i = 0; i < count; ++i) {
                std::int32_t value = 0;
                std::uint32_t kind = 0;
                if (!in.ReadI32(value) || !in.ReadU32(kind))
                    break;
                // The first list is split by the top byte, so 0x00FFFFFF goes to listA and
                // 0x01000000 to listB. The second is split by the low byte, so 0x100 goes to listC
                // and 0x101 to listD.
                if (list == 0)
                    (kind > 0xFFFFFF ? group.listB : group.listA).push_back(value);
                else
                    ((kind & 0xFF) != 0 ? group.listD : group.listC).push_back(value);
            }
        }
    }
}

void CGameConfig::ApplySongFlags(std::int32_t index, std::uint32_t marks)
{
    CSongMgr* songs = CSongMgr::GetInstance();
    if (songs == nullptr)
        return;
    auto mark = [&](std::vector<SongEntry>& list) {
        for (SongEntry& song : list) {
            // The index counts from zero and the last four digits of the id from one: index 41
            // matches both 42 and 10042, so the search goes on after a match. Marks of 0x00010100
            // set hot and recommended and clear new.
            if (song.songId % 10000 == index + 1) {
                song.markNew = static_cast<std::uint8_t>(marks);
                song.markHot = static_cast<std::uint8_t>(marks >> 8);
                song.markRecommended = static_cast<std::uint8_t>(marks >> 16);
            }
        }
    };
    // Each list holds its own copies of the entries, so all three need marking.
    mark(songs->allSongs);
    mark(songs->keyboardSongs);
    mark(songs->matSongs);
}

namespace {

// Four arrays of six lists, one list per server group.
const std::vector<std::int32_t>& GroupList(const std::array<std::vector<std::int32_t>, 6>& lists, std::int64_t group)
{
    // Gives callers a list to refer to when the group is outside 0 to 5.
    static const std::vector<std::int32_t> kNone;
    return group >= 0 && group < std::int64_t(lists.size()) ? lists[std::size_t(group)] : kNone;
}

bool DrawFrom(const std::vector<std::int32_t>& list, std::int32_t& value)
{
    if (list.empty())
        return false;
    // Taken modulo the size: a draw of 7 from three values picks index 1. An empty list has
    // returned above, leaving the value untouched.
    value = list[std::size_t(unsigned(std::rand())) % list.size()];
    return true;
}

} // namespace

// The reference is to the live list, which SaveServerConfig empties; copy it to keep the contents
// past a new configuration.
const std::vector<std::int32_t>& CGameConfig::GroupSongs(std::int64_t group) const
{
    return GroupList(m_songGroups[0], group);
}

const std::vector<std::int32_t>& CGameConfig::GroupSelectedSongs(std::int64_t group) const
{
    return GroupList(m_songGroups[1], group);
}

const std::vector<std::int32_t>& CGameConfig::GroupScenes(std::int64_t group) const
{
    return GroupList(m_songGroups[2], group);
}

const std::vector<std::int32_t>& CGameConfig::GroupRareScenes(std::int64_t group) const
{
    return GroupList(m_songGroups[3], group);
}

std::array<std::uint8_t, 3> CGameConfig::GroupDifficulties(std::int64_t group) const
{
    // A group out of range gets three zeros, the same as a group with no flag set.
    if (group < 0 || group >= std::int64_t(m_groupFlags.size()))
        return {};
    return m_groupFlags[std::size_t(group)];
}

bool CGameConfig::DrawScene(std::int64_t group, std::int32_t& scene) const
{
    // False, with the scene unchanged, when the group is out of range or has no scenes.
    return DrawFrom(GroupScenes(group), scene);
}

bool CGameConfig::DrawWeightedScene(std::int64_t group, std::uint32_t weight, std::int32_t& scene) const
{
    // The draw runs from 0 to 99, so a weight of 30 picks the rare list for draws 0 to 30. A group
    // with no rare scenes falls back to its ordinary ones.
    const std::uint32_t draw = unsigned(std::rand()) % 100;
    const std::vector<std::int32_t>& rare = GroupRareScenes(group);
    if (draw <= weight && !rare.empty())
        return DrawFrom(rare, scene);
    return DrawFrom(GroupScenes(group), scene);
}
