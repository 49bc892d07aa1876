// The room screen's and scene's readers on arbitrary payloads, between
// answers of the room state that fill its seats: a start's chart headers and
// a match's songs and positions go into the room as the screen puts them
// there, and the seats still point only at listed players; a changed look
// is whole or none and its pose one the room has a figure for; texts keep
// within their fields.
#include "game/msg/RoomMsg.h"
#include "fuzz/common/RoomFuzz.h"
#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"

#include <algorithm>

namespace {

using namespace room_msg;

// The players and the room live across all messages of one input, so a look or a match start acts
// on the seats that earlier messages filled.
void Check(CMsg& m, CPlayerMgr& players, CRoomState& room)
{
    const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
    switch (m.GetID()) {
    case kMsgTipAck:
        // The bound is strict: a tip leaves at least one payload byte unused, and an empty payload
        // cannot give a tip at all.
        if (const auto tip = ReadTipAck(m))
            Require(tip->size() < payload && tip->find('\0') == std::string::npos);
        return;
    case kMsgRoomChatAck:
        // Two payload bytes must remain beyond both texts: a sender of 2 bytes with a line of 5
        // needs at least 9.
        if (const auto line = ReadRoomChatAck(m))
            Require(line->sender.size() < chat_msg::kNicknameSize &&
                    line->sender.size() + line->text.size() + 2 <= payload);
        return;
    case kMsgAvatarChangeBCAck:
        if (const auto bc = ReadAvatarChangeBC(m)) {
            // Mapping the pose a second time must change nothing, which shows the reader already
            // returned one the room accepts.
            Require(bc->pose == RoomPose(bc->pose));
            // The look is present exactly when the payload reaches 54 bytes; at 53 it must be
            // absent and its fields keep their defaults.
            Require(bc->hasLook == (payload >= 1 + 1 + 4 + 4 + 11 * 4));
            if (!bc->hasLook)
                Require(bc->pose == kPoseNone && bc->bodyShape == 0 && bc->skinColour == 0 &&
                        std::all_of(bc->shownItems.begin(), bc->shownItems.end(),
                                    [](std::int32_t i) { return i == 0; }));
            // The seat is not required to be in range, so it is tested before indexing, and an
            // empty seat is a null pointer. Without a look nothing is written, since the defaults
            // would wipe the player's appearance.
            if (bc->hasLook && bc->seat < CRoomState::kSeats)
                if (SUserInfo* player = room.seats[bc->seat]) {
                    player->roomPose = bc->pose;
                    player->bodyShape = bc->bodyShape;
                    player->skinColour = std::uint8_t(bc->skinColour);
                    player->wornItems = bc->shownItems;
                    player->SetDefaultDress();
                }
        }
        return;
    case kMsgGameStartAck:
    case kMsgGameStartExAck: {
        const GameStartAck ack = ReadGameStartAck(m);
        // A refusal is complete with its four status bytes alone; a successful start also needs
        // both chart headers.
        Require(ack.complete == (payload >= 4 && (ack.status != 0 || payload >= 4 + 2 * kChartHeaderSize)));
        if (ack.complete && ack.status == 0)
            for (std::uint8_t input : {0, 1, 2})
                room.KeepChartHeader(ack.HeaderFor(input));
        return;
    }
    case kMsgGameStartTeamAck: {
        const GameStartTeamAck ack = ReadGameStartTeamAck(m);
        // This comes before the early return so that the limit also holds for refused and
        // incomplete answers.
        Require(ack.headers.size() <= kMatchSongs);
        if (!ack.complete || ack.status != 0)
            return;
        Require(payload >= 8 + ack.headers.size() * kChartHeaderSize + kMatchSongs * 4 + kDancers + 1);
        // The arrays take the room's sizes while the data takes the message's. std::copy does not
        // check its destination, so the message's counts must not exceed the room's; entries left
        // uncopied stay zero.
        std::array<std::uint32_t, CRoomState::kPkSongs> songs{};
        std::array<std::uint8_t, CRoomState::kDancerSeats> positions{};
        std::copy(ack.songs.begin(), ack.songs.end(), songs.begin());
        std::copy(ack.positions.begin(), ack.positions.end(), positions.begin());
        room.ApplyTeamStart(ack.headers, songs, positions, ack.difficulty);
        RequireSeatsListed(players, room);
        return;
    }
    case kMsgMusicChangeReq:
        // Only payloads of 6, 7 or 10 bytes may be accepted, and the speed form must report 255 as
        // its difficulty class.
        if (const auto req = ReadMusicChangeReq(m))
            Require((payload == 6 || payload == 7 || payload == 10) &&
                    (req->form != MusicChangeReq::Form::kSpeed || req->difficultyClass == 255));
        return;
    default:
        // The create, enter, seat-change and leave messages come here and alter the seats, so the
        // seat pointers are checked after each one.
        room.OnMessage(m);
        RequireSeatsListed(players, room);
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Declared before the room so that it is destroyed after it, because the room's seats hold
    // plain pointers to player records.
    CPlayerMgr players;
    CRoomState room;
    SUserInfo me;
    me.nickname = "me";
    players.AddPlayer(me, true, true);
    ForEachMessage(data, size,
                   {kMsgTipAck, kMsgRoomChatAck, kMsgAvatarChangeBCAck, kMsgGameStartAck, kMsgGameStartExAck,
                    kMsgGameStartTeamAck, kMsgMusicChangeReq, kMsgCreateRoomAck, kMsgIntoRoomBCAck,
                    kMsgChangeSeatBCAck, kMsgRoomLeaveBCAck},
                   [&](CMsg& m) { Check(m, players, room); });
    return 0;
}
