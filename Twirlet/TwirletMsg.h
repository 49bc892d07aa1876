/*
 * The companion's messages: their ids, a writer for every request and a
 * reader for every answer. A reader fills its result only from a message
 * that reads whole: a short frame, a text without its NUL or a count beyond
 * the frame leaves `read` false, and the core then changes nothing. Texts are
 * cut at a character to their fields.
 */
#pragma once

#include "Lerko/Msg.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SUserInfo;
struct STwirletItem;

namespace twirlet_msg {

inline constexpr std::uint16_t kLoginReq = 1000, kLoginAck = 1001, kChannelListReq = 1002, kChannelListAck = 1003,
                               kChannelEntryAck = 1005, kChannelEntryReq = 1017, kPlayerInfoReq = 2000,
                               kPlayerInfoAck = 2001, kBulletin = 2016, kServerConfigReq = 2071,
                               kServerConfigAck = 2072, kPlayReq = 3804, kPlayAck = 3805, kOnlineTimeReq = 3806,
                               kOnlineTimeAck = 3807, kItemListReq = 7000, kItemListAck = 7001,
                               kItemEquipReq = 7002, kItemEquipAck = 7003;

// The version and kind the companion logs in with.
inline constexpr std::uint16_t kVersionMajor = 5, kVersionMinor = 3;
inline constexpr std::uint8_t kClientKind = 1;

void WriteLoginReq(CMsg& message, const std::string& user, const std::string& password);
void WriteChannelEntryReq(CMsg& message, std::uint16_t group, std::uint16_t channel);
void WriteServerConfigReq(CMsg& message, std::uint32_t version);
// 3804: the song number with bit 24 set, which marks the companion's plays.
void WritePlayReq(CMsg& message, std::uint32_t song);
// 7002: the bag position of the item to wear.
void WriteItemEquipReq(CMsg& message, std::uint16_t position);
// The requests without a payload (1002, 2000, 3806, 7000).
void WriteEmptyReq(CMsg& message, std::uint16_t id);

struct LoginAck {
    bool read = false;
    std::int32_t result = 0;
    // With result 0:
    std::uint16_t major = 0, minor = 0;
    std::string answerText;
    std::uint8_t openOptions = 0, hasCharacter = 0;
    std::string nickname;
    std::uint8_t sex = 0;
};
LoginAck ReadLoginAck(CMsg& message);

struct ChannelEntry {
    std::uint16_t group = 0, channel = 0;
    std::string name;
    std::int32_t capacity = 0, players = 0;
};
struct ChannelListAck {
    bool read = false;
    std::uint8_t status = 0;
    std::vector<ChannelEntry> entries;
};
ChannelListAck ReadChannelListAck(CMsg& message);

struct ResultAck {
    bool read = false;
    std::int32_t result = 0;
};
// 1005 and 3807: one i32.
ResultAck ReadResultAck(CMsg& message);

struct ItemListAck {
    bool read = false;
    std::vector<STwirletItem> items; // every entry, as sent
};
ItemListAck ReadItemListAck(CMsg& message);

// 2001 into the record: a result other than 0, or a message that does not
// read, leaves the record untouched and gives false.
bool ReadPlayerInfoAck(CMsg& message, SUserInfo& record);

struct BulletinAck {
    bool read = false;
    std::string text; // at most 1023 bytes
};
BulletinAck ReadBulletin(CMsg& message);

// 3805: with result 0 the song and the header of its chart follow.
struct PlayAck {
    static constexpr std::size_t kHeaderSize = 84;
    bool read = false;
    std::int32_t result = 0;
    std::uint32_t song = 0; // the low 24 bits of what was sent
    std::array<std::uint8_t, kHeaderSize> chartHeader{};
};
PlayAck ReadPlayAck(CMsg& message);

// The first 300 bytes of a chart file, descrambled, when the file is the
// one the 84-byte header of its play vouches for: its size, tag, version,
// the header's own CRC and the body's CRC all agree, and the body holds the
// 300 bytes. Otherwise false and `info` untouched.
bool OpenChartInfo(const std::array<std::uint8_t, 84>& header, std::vector<std::uint8_t> file,
                   std::array<std::uint8_t, 300>& info);

// The flag that opens a 2072 piece (0 nothing to send, 1 last piece); false
// when the message is too short to hold it.
bool PeekServerConfigFlag(CMsg& message, std::uint32_t& flag);

// A text made from a UTF-8 format (the program's own texts) and its
// arguments, in GBK; at most 511 bytes before the conversion.
std::string FormatText(const char* utf8Format, ...) __attribute__((format(printf, 1, 2)));

// The notice (GBK) for a refused login (1001's result, -18 for an account without a character).
std::string LoginResultText(std::int32_t result);
// The notice (GBK) for a refused channel entry (1005's result).
std::string ChannelEntryText(std::int32_t result);

} // namespace twirlet_msg
