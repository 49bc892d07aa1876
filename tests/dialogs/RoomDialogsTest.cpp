// The room's dialogs: the messages of the song choice and the room name,
// byte for byte as the server reads them, and the answers as the server
// writes them.
#include "dialogs/DialogMsg.h"

#include "tests/dialogs/LobbyDialogFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A received frame of `id` carrying `payload`, its read position at the
// first payload byte as the network handler hands it on.
CMsg Received(std::uint16_t id, const Bytes& payload)
{
    CMsg message;
    message.ID(id);
    if (!payload.empty())
        message.WriteData(const_cast<std::uint8_t*>(payload.data()), int(payload.size()));
    message.Clear();
    return message;
}

} // namespace

TEST(RoomDialogMsgTest, RequestsAreWrittenAsTheServerReadsThem)
{
    const auto write = [](auto writer) {
        CMsg message;
        writer(message);
        return RecordingNet::Frame(message);
    };
    const struct {
        const char* what;
        Bytes frame;
        Bytes expected;
    } cases[] = {
        {"room name, GBK with its NUL", write([](CMsg& m) { dialog_msg::WriteRoomNameReq(m, "\xC4\xE3" "A"); }),
         {0x08, 0x00, 0xB8, 0x0B, 0xC4, 0xE3, 'A', 0x00}},
        {"play-list add: song 5 tagged", write([](CMsg& m) { dialog_msg::WritePlaylistAddReq(m, 5); }),
         {0x08, 0x00, 0xC7, 0x0B, 0x05, 0x00, 0x00, 0x01}},
        {"play-list delete: song 0x1234 tagged", write([](CMsg& m) { dialog_msg::WritePlaylistDelReq(m, 0x1234); }),
         {0x08, 0x00, 0xC9, 0x0B, 0x34, 0x12, 0x00, 0x01}},
        {"formation 2 chosen", write([](CMsg& m) { dialog_msg::WriteRoomOptionReq(m, 2, false); }),
         {0x08, 0x00, 0xD1, 0x0B, 0x04, 0x00, 0x00, 0x00}},
        {"formation 1 drawn at random", write([](CMsg& m) { dialog_msg::WriteRoomOptionReq(m, 1, true); }),
         {0x08, 0x00, 0xD1, 0x0B, 0x03, 0x00, 0x00, 0x00}},
        {"mode: couples, tilted", write([](CMsg& m) { dialog_msg::WriteModeChangeReq(m, 2, 1, 0); }),
         {0x08, 0x00, 0xA6, 0x0F, 0x02, 0x01, 0x00, 0x00}},
        {"mode: ShowTime rule after the zero byte", write([](CMsg& m) { dialog_msg::WriteModeChangeReq(m, 0, 0, 1); }),
         {0x08, 0x00, 0xA6, 0x0F, 0x00, 0x00, 0x00, 0x01}},
        {"ten onlookers", write([](CMsg& m) { dialog_msg::WriteLookerLimitReq(m, 10); }),
         {0x08, 0x00, 0xD3, 0x0B, 0x0A, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.frame, c.expected);
    }
}

TEST(RoomDialogMsgTest, SongListAnswerKeepsTheLow24BitsOfEachValue)
{
    const struct {
        const char* what;
        Bytes payload;
        bool read;
        std::vector<std::int32_t> songs;
    } cases[] = {
        {"two tagged values", {0x02, 0, 0, 0, 0x07, 0, 0, 0x01, 0x10, 0x27, 0, 0x01}, true, {7, 10000}},
        {"any top byte is dropped", {0x01, 0, 0, 0, 0x03, 0, 0, 0xFF}, true, {3}},
        {"empty list", {0, 0, 0, 0}, true, {}},
        {"a count larger than the frame stops at its end", {0x05, 0, 0, 0, 0x09, 0, 0, 0x01, 0x0A, 0}, true, {9}},
        {"a negative count gives nothing", {0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0, 0, 0x01}, true, {}},
        {"no count at all", {0x01, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMsg message = Received(kMsgSongListAck, c.payload);
        std::vector<std::int32_t> songs = {99};
        EXPECT_EQ(dialog_msg::ReadSongListAck(message, songs), c.read);
        EXPECT_EQ(songs, c.songs);
    }
    CMsg result = Received(kMsgPlaylistAddAck, {0xFE, 0xFF, 0xFF, 0xFF});
    std::int32_t value = 0;
    EXPECT_TRUE(dialog_msg::ReadPlaylistResult(result, value));
    EXPECT_EQ(value, -2);
    CMsg shortResult = Received(kMsgPlaylistDelAck, {0x00});
    EXPECT_FALSE(dialog_msg::ReadPlaylistResult(shortResult, value));
}
