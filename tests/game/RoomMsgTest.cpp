// The room's requests as whole frames written out by hand, and its answers
// read from hand-written payloads: the song request's three forms told apart
// by their length, the start answers with their chart headers, a match start
// whose header count would overrun the match's five, and every answer cut
// short.
#include "game/msg/RoomMsg.h"

#include "game/GameMsg.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs one writer on a fresh message and returns the finished frame, header included, so the
// tables below compare size and id as well as payload. Taking a std::function lets a row name a
// writer without arguments directly and wrap one with arguments in a lambda.
Bytes FrameOf(const std::function<void(CMsg&)>& write)
{
    CMsg m;
    write(m);
    return RecordingNet::Frame(m);
}

// A chart header whose bytes run up from `first`, so that two headers and
// every byte's place can be told apart.
room_msg::ChartHeader HeaderFrom(std::uint8_t first)
{
    // A header is 84 bytes, so one begun at 0x00 ends at 0x53 and one begun at 0x80 ends at 0xD3.
    // The two share no value, and a swapped or shifted header fails the comparison.
    room_msg::ChartHeader h{};
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = std::uint8_t(first + i);
    return h;
}

// Appends the header raw, with no length before it, and hands back the same payload so that calls
// can be nested; the inner call's header then comes first.
Payload& Put(Payload& p, const room_msg::ChartHeader& h)
{
    p.bytes.insert(p.bytes.end(), h.begin(), h.end());
    return p;
}

} // namespace

TEST(RoomMsgTest, RequestsAsWholeFrames)
{
    using namespace room_msg;
    struct Case {
        const char* name;
        std::function<void(CMsg&)> write;
        Bytes frame; // u16 size, u16 id, payload
    };
    // The size counts its own two bytes and the id's two, so a request without payload is 4 long.
    // Both seat state requests share one id but differ in width: the portrait's seat goes out as
    // one byte (size 5), the figure's as four (size 8). The song writers set the top byte to 0x01,
    // so 0x0105 leaves as 05 01 00 01, while 0x01000005 must leave unchanged and not have the byte
    // added a second time.
    const Case cases[] = {
        {"RoomLeaveReq", WriteRoomLeaveReq, {0x04, 0x00, 0xBD, 0x0B}},
        {"ChangeSeatReq", WriteChangeSeatReq, {0x04, 0x00, 0xCD, 0x0B}},
        {"TipReq", WriteTipReq, {0x04, 0x00, 0x00, 0x08}},
        {"RoomEnterDoneReq", WriteRoomEnterDoneReq, {0x04, 0x00, 0xC7, 0x0F}},
        {"ReadyReq", WriteReadyReq, {0x04, 0x00, 0xA8, 0x0F}},
        {"GameStartReq", WriteGameStartReq, {0x04, 0x00, 0xAA, 0x0F}},
        {"GameStartExReq", WriteGameStartExReq, {0x04, 0x00, 0xC5, 0x0F}},
        {"SeatStateReq from a portrait", [](CMsg& m) { WriteSeatStateReq(m, 3); }, {0x05, 0x00, 0xC0, 0x0B, 0x03}},
        {"SeatStateReq from a figure",
         [](CMsg& m) { WriteActorSeatStateReq(m, 12); },
         {0x08, 0x00, 0xC0, 0x0B, 0x0C, 0x00, 0x00, 0x00}},
        {"SceneChangeReq",
         [](CMsg& m) { WriteSceneChangeReq(m, 7, 1); },
         {0x09, 0x00, 0xA2, 0x0F, 0x07, 0x00, 0x00, 0x00, 0x01}},
        {"MusicChangeReq of the song choice",
         [](CMsg& m) { WriteMusicChoiceReq(m, 0x0105, 1, 3); },
         {0x0E, 0x00, 0xA0, 0x0F, 0x05, 0x01, 0x00, 0x01, 0x01, 0x03, 0xFF, 0x00, 0x00, 0x00}},
        {"MusicChangeReq of a random song",
         [](CMsg& m) { WriteRandomSongReq(m, 5, 2, 3, 4); },
         {0x0B, 0x00, 0xA0, 0x0F, 0x05, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04}},
        {"MusicChangeReq of a shared speed",
         [](CMsg& m) { WriteSpeedChangeReq(m, 5, 1, 8); },
         {0x0A, 0x00, 0xA0, 0x0F, 0x05, 0x00, 0x00, 0x01, 0x01, 0x08}},
        {"MusicChangeReq of a song that has its top byte already",
         [](CMsg& m) { WriteSpeedChangeReq(m, 0x01000005, 0, 0); },
         {0x0A, 0x00, 0xA0, 0x0F, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00}},
        {"TeamChangeReq", [](CMsg& m) { WriteTeamChangeReq(m, 2); }, {0x08, 0x00, 0xA4, 0x0F, 0x02, 0x00, 0x00, 0x00}},
        {"GameStartTeamReq of four dancers",
         [](CMsg& m) {
             // Five songs of four bytes, six position bytes and one difficulty byte make 27; with
             // the four header bytes that is 31, or 0x1F. All five songs and six positions are
             // sent even when only four dancers play.
             WriteGameStartTeamReq(m, {3, 4, 9, kNoMatchSong, kNoMatchSong}, {0, 2, 1, 3, 0xFF, 0xFF}, 1);
         },
         {0x1F, 0x00, 0xAC, 0x0F,                         // 31 bytes, 4012
          0x03, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x01, // songs with their top byte
          0x09, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, // and the unplayed two as they are
          0xFF, 0xFF, 0xFF, 0xFF,                         //
          0x00, 0x02, 0x01, 0x03, 0xFF, 0xFF,             // group A, group B, padding
          0x01}},                                         // difficulty class
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameOf(c.write), c.frame) << c.name;
}

TEST(RoomMsgTest, TheSongRequestsFormByItsLength)
{
    using room_msg::MusicChangeReq;
    using Form = MusicChangeReq::Form;
    struct Case {
        Bytes payload;
        bool read;
        Form form;
        std::uint8_t difficultyClass;
    };
    // Only the exact lengths 10, 7 and 6 are taken. Eight bytes would hold a whole random form
    // with one left over and are still refused, so a reader that merely checks for enough bytes
    // fails here. The speed form carries no difficulty class and must report 255. In the refused
    // rows the form and class are fillers that the loop never compares.
    const Case cases[] = {
        {{0x05, 0x00, 0x00, 0x01, 0x01, 0x03, 0xFF, 0x00, 0x00, 0x00}, true, Form::kChoice, 255},
        {{0x05, 0x00, 0x00, 0x01, 0x01, 0x03, 0x04}, true, Form::kRandom, 4},
        {{0x05, 0x00, 0x00, 0x01, 0x01, 0x03}, true, Form::kSpeed, 255},
        {{0x05, 0x00, 0x00, 0x01, 0x01}, false, Form::kChoice, 0},
        {{0x05, 0x00, 0x00, 0x01, 0x01, 0x03, 0x04, 0x00}, false, Form::kChoice, 0},
        {{0x05, 0x00, 0x00, 0x01, 0x01, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x00}, false, Form::kChoice, 0},
        {{}, false, Form::kChoice, 0},
    };
    for (const Case& c : cases) {
        Payload p;
        p.bytes = c.payload;
        CMsg m = p.Msg(kMsgMusicChangeReq);
        const std::optional<MusicChangeReq> req = room_msg::ReadMusicChangeReq(m);
        ASSERT_EQ(req.has_value(), c.read) << c.payload.size() << " bytes";
        if (!req)
            continue;
        EXPECT_EQ(req->form, c.form) << c.payload.size() << " bytes";
        // The three accepted rows begin with the same six bytes, so song, difficulty and speed
        // must come out alike whatever the form.
        EXPECT_EQ(req->song, 0x01000005u);
        EXPECT_EQ(req->difficulty, 1);
        EXPECT_EQ(req->speed, 3);
        EXPECT_EQ(req->difficultyClass, c.difficultyClass);
    }
}

TEST(RoomMsgTest, TipChatAndAvatarChange)
{
    {
        Payload p;
        p.raw({'H', 'i', 0});
        CMsg m = p.Msg(kMsgTipAck);
        EXPECT_EQ(room_msg::ReadTipAck(m), std::optional<std::string>("Hi"));
        // Two bytes leave "Hi" without its zero and none leave nothing at all. Both must be
        // refused, not taken as a shorter or empty tip.
        for (const Payload& cut : {p.Cut(2), p.Cut(0)}) {
            CMsg c = cut.Msg(kMsgTipAck);
            EXPECT_FALSE(room_msg::ReadTipAck(c)) << "a tip without its end";
        }
    }
    {
        Payload p;
        p.raw({'A', 'n', 'n', 0, 'y', 'o', 0});
        CMsg m = p.Msg(kMsgRoomChatAck);
        const auto line = room_msg::ReadRoomChatAck(m);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->sender, "Ann");
        EXPECT_EQ(line->text, "yo");
        // Five bytes keep the whole sender but only "y" of the text, without its zero. One
        // unfinished string refuses the whole line.
        CMsg cut = p.Cut(5).Msg(kMsgRoomChatAck);
        EXPECT_FALSE(room_msg::ReadRoomChatAck(cut));
    }

    // Seat 2, pose 3, body shape 110, skin colour 2, eleven shown items.
    Bytes look = {0x02, 0x03, 0x6E, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    // Adds 44 bytes to the ten above, 54 in all. The items run from 0x0FA0 to 0x0FAA in
    // little-endian order, so checking the first and the last shows that none was skipped.
    for (int i = 0; i < 11; ++i)
        look.insert(look.end(), {std::uint8_t(0xA0 + i), 0x0F, 0x00, 0x00});
    // An answer can be read and still have no look: the seat alone is enough for `read`, and
    // `hasLook` tells whether the rest came whole.
    struct Case {
        const char* name;
        Bytes payload;
        bool read, hasLook;
        std::uint8_t pose;
    };
    // The pose is the second byte, after the seat. An unknown 7 falls back to 255, whereas 254 has
    // to survive as it is.
    Bytes strangePose = look, lovers = look;
    strangePose[1] = 7;
    lovers[1] = 254;
    const Case cases[] = {
        {"the whole look", look, true, true, 3},
        {"a pose without a figure", strangePose, true, true, 255},
        {"the lovers' pose", lovers, true, true, 254},
        {"an empty seat's seat alone", {0x02}, true, false, 255},
        {"a look cut short", Bytes(look.begin(), look.end() - 1), true, false, 255},
        {"nothing", {}, false, false, 255},
    };
    for (const Case& c : cases) {
        Payload p;
        p.bytes = c.payload;
        CMsg m = p.Msg(kMsgAvatarChangeBCAck);
        const auto bc = room_msg::ReadAvatarChangeBC(m);
        ASSERT_EQ(bc.has_value(), c.read) << c.name;
        if (!bc)
            continue;
        EXPECT_EQ(bc->seat, 2) << c.name;
        EXPECT_EQ(bc->hasLook, c.hasLook) << c.name;
        EXPECT_EQ(bc->pose, c.pose) << c.name;
        // Without a look only the seat and the fallback pose are specified, so the other fields
        // are left unchecked.
        if (c.hasLook) {
            EXPECT_EQ(bc->bodyShape, 110);
            EXPECT_EQ(bc->skinColour, 2);
            EXPECT_EQ(bc->shownItems[0], 0x0FA0);
            EXPECT_EQ(bc->shownItems[10], 0x0FAA);
        }
    }
}

TEST(RoomMsgTest, StartAnswersKeepBothHeaders)
{
    const room_msg::ChartHeader mat = HeaderFrom(0x00), keyboard = HeaderFrom(0x80);
    Payload p;
    Put(Put(p.i32(0), mat), keyboard);
    // Pins the header size that the cuts further down count with: 4 bytes of status and twice 84
    // make 172.
    ASSERT_EQ(p.bytes.size(), 4u + 2 * 84);
    // Both start answers have the same layout and go through the same reader; only the id differs.
    for (std::uint16_t id : {kMsgGameStartAck, kMsgGameStartExAck}) {
        CMsg m = p.Msg(id);
        const room_msg::GameStartAck ack = room_msg::ReadGameStartAck(m);
        EXPECT_TRUE(ack.complete);
        EXPECT_EQ(ack.status, 0);
        EXPECT_EQ(ack.HeaderFor(0), mat);
        EXPECT_EQ(ack.HeaderFor(1), keyboard);
        EXPECT_EQ(ack.HeaderFor(7), keyboard) << "any device but the mat plays the keyboard's chart";
    }

    struct Case {
        Payload payload;
        bool complete;
        std::int32_t status;
    };
    // A refusal is its status alone. Being non-zero, it promises no headers, so these four bytes
    // are a complete answer.
    Payload refused;
    refused.i32(2);
    // The refused row and the cut to 4 have the same length, and only the status tells them apart:
    // 0 promises two headers, so the cut one is incomplete. A cut inside the status also reports
    // 0, which is why a caller has to look at `complete` before trusting a status of 0. The last
    // cut, at 171 bytes, lacks a single byte.
    const Case cases[] = {
        {refused, true, 2},
        {p.Cut(3), false, 0},
        {p.Cut(4), false, 0},
        {p.Cut(4 + 84), false, 0},
        {p.Cut(4 + 84 + 83), false, 0},
    };
    for (const Case& c : cases) {
        CMsg m = c.payload.Msg(kMsgGameStartAck);
        const room_msg::GameStartAck ack = room_msg::ReadGameStartAck(m);
        EXPECT_EQ(ack.complete, c.complete) << c.payload.bytes.size() << " bytes";
        EXPECT_EQ(ack.status, c.status) << c.payload.bytes.size() << " bytes";
    }
}

TEST(RoomMsgTest, MatchStartWithItsRemapAndAtMostFiveHeaders)
{
    // Status 0, two headers, five songs with their marker (the last two
    // unplayed), positions 3 4 0 1 255 255, difficulty 2.
    const Bytes tail = {0x07, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x01,
                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x04, 0x00, 0x01,
                        0xFF, 0xFF, 0x02};
    // The count written and the headers appended are separate arguments, so that a row can claim
    // more headers than it carries.
    const auto answer = [&](std::int32_t count, int headers) {
        Payload p;
        p.i32(0).i32(count);
        for (int i = 0; i < headers; ++i)
            Put(p, HeaderFrom(std::uint8_t(0x10 * i)));
        p.bytes.insert(p.bytes.end(), tail.begin(), tail.end());
        return p;
    };

    // 8 bytes of status and count, 168 of headers and 27 of tail make 203; the cuts below are
    // measured against this layout.
    const Payload two = answer(2, 2);
    {
        CMsg m = two.Msg(kMsgGameStartTeamAck);
        const room_msg::GameStartTeamAck ack = room_msg::ReadGameStartTeamAck(m);
        ASSERT_TRUE(ack.complete);
        ASSERT_EQ(ack.headers.size(), 2u);
        EXPECT_EQ(ack.headers[0], HeaderFrom(0x00));
        EXPECT_EQ(ack.headers[1], HeaderFrom(0x10));
        EXPECT_EQ(ack.songs, (std::array<std::uint32_t, 5>{0x01000007, 0x01000008, 0x01000009, 0xFFFFFFFF,
                                                           0xFFFFFFFF}));
        EXPECT_EQ(ack.positions, (std::array<std::uint8_t, 6>{3, 4, 0, 1, 255, 255}));
        EXPECT_EQ(ack.difficulty, 2);
    }

    struct Case {
        const char* name;
        Payload payload;
        bool complete;
        std::size_t headers;
    };
    Payload refused;
    refused.i32(1);
    // The answer with six headers carries all the bytes it claims, so it is the limit of five that
    // refuses it and not a lack of data. A count out of range leaves the list empty. Once the
    // count is accepted the list has its full size, even if the data ends early: cut 40 bytes into
    // the second header it still reports two.
    const Case cases[] = {
        {"no headers", answer(0, 0), true, 0},
        {"five headers", answer(5, 5), true, 5},
        {"six headers would overrun the five", answer(6, 6), false, 0},
        {"a count past any frame", answer(0x7FFFFFFF, 0), false, 0},
        {"a negative count", answer(-1, 0), false, 0},
        {"a refused start", refused, true, 0},
        {"cut in the count", two.Cut(6), false, 0},
        {"cut in the second header", two.Cut(8 + 84 + 40), false, 2},
        {"cut in the songs", two.Cut(8 + 2 * 84 + 10), false, 2},
        {"cut before the difficulty", two.Cut(two.bytes.size() - 1), false, 2},
    };
    for (const Case& c : cases) {
        CMsg m = c.payload.Msg(kMsgGameStartTeamAck);
        const room_msg::GameStartTeamAck ack = room_msg::ReadGameStartTeamAck(m);
        EXPECT_EQ(ack.complete, c.complete) << c.name;
        // The number of headers therefore doesn't prove that they arrived; only `complete` does.
        EXPECT_EQ(ack.headers.size(), c.headers) << c.name;
    }
}
