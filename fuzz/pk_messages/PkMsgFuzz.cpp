// The duel's and the couple game's readers on arbitrary payloads, each
// answer put to its use: a punishment names a costume or none for every
// seat of the game, a gesture its text in room chat, a walk puts a dancer
// at a finite point, and the results become the rows of both games and the
// couple report, whose seats index the room's sixteen names.
#include "State/PkMsg.h"
#include "fuzz/common/GameMessages.h"
#include "game/ChatSend.h"
#include "world/RoomActor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using gameplay_msg::ResultRecord;
using namespace pk_msg;

// The ordered rows may leave records out but never add any, and each seat stays below the
// exclusive bound the caller indexes with. With seats at 0 a single row fails, so a game without
// dancers must give no rows.
void CheckRows(const std::vector<ResultRecord>& rows, const std::vector<ResultRecord>& records, std::size_t seats)
{
    Require(rows.size() <= records.size());
    for (const ResultRecord& row : rows)
        Require(row.seat < seats);
}

// Runs the reader that matches the message's ID and checks what it returns; a refused payload
// passes without further checks. The result message has no case of its own and lands in the
// default branch.
void Check(CMsg& m)
{
    // The subtraction is unsigned: a message smaller than its header would wrap to a huge payload
    // and satisfy every minimum-length check below.
    const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
    switch (m.GetID()) {
    case kMsgPkPlayerOutAck:
        if (const auto seat = ReadPkPlayerOutAck(m)) {
            std::array<bool, kDancerSeats> out{};
            // at() throws on a seat outside the table, where plain indexing would write past it
            // unnoticed.
            out.at(*seat) = true;
        }
        return;
    case kMsgRoundEndAck:
        if (ReadRoundEndAck(m))
            Require(payload >= 4);
        return;
    case kMsgPkPunishmentAck:
        // The dancer count comes from the caller, not the message, so the same payload is read
        // with every count from none to one more than there are seats.
        for (std::size_t dancers = 0; dancers <= kDancerSeats + 1; ++dancers) {
            const auto ack = ReadPkPunishmentAck(m, dancers);
            if (!ack)
                continue;
            // A count beyond the table asks for no more than kDancerSeats bytes, hence the clamp.
            Require(payload >= std::min(dancers, kDancerSeats));
            for (std::size_t seat = 0; seat < kDancerSeats; ++seat) {
                const std::uint8_t b = ack->seats[seat];
                Require(b <= kLastPunishment || b == kNoPunishment);
                // Seats from the dancer count upward must read as unpunished, whatever bytes the
                // payload holds for them.
                Require(seat < dancers || b == kNoPunishment);
            }
            const std::int32_t shown = ack->Punishment();
            Require(shown >= -1 && shown <= kLastPunishment);
            // The host's own draw goes out the way it came in.
            CMsg request;
            // The request carries all kDancerSeats bytes even for a smaller dancer count, so the
            // whole table is compared, unpunished tail included.
            WritePkPunishmentReq(request, ack->seats, dancers);
            Require(request.GetSize() == CMsg::kHeaderSize + kDancerSeats &&
                    std::memcmp(request.Data() + CMsg::kHeaderSize, ack->seats.data(), kDancerSeats) == 0);
        }
        return;
    case kMsgPlayerEffectAck:
        if (const auto ack = ReadPlayerEffectAck(m)) {
            Require(ack->seat < kDancerSeats);
            // The sex is supplied here rather than taken from the answer, so each accepted gesture
            // needs a text for both.
            for (std::uint8_t sex : {0, 1}) {
                const char* text = GestureText(sex, ack->gesture);
                Require(text && std::strlen(text) > 0);
                CMsg chat;
                Require(WriteGestureChatReq(chat, sex, ack->gesture));
            }
        }
        return;
    case kMsgPlayerActionAck:
        if (const auto walk = ReadPlayerActionAck(m)) {
            Require(payload >= 15 && walk->seat < kDancerSeats && walk->direction <= 3 &&
                    walk->kind <= SActorWalk::kStanding);
            // Floats taken from arbitrary bytes can be NaN or infinite, which the seat and
            // direction checks would not notice.
            Require(std::isfinite(walk->position.x) && std::isfinite(walk->position.y) &&
                    std::isfinite(walk->position.z));
        }
        return;
    default: {
        const auto ack = ReadPkResultAck(m);
        if (!ack)
            return;
        // The count is widened before it is multiplied, so the product is not formed in a narrower
        // type. A count of 3 needs 4 + 3 * kRecordSize bytes.
        Require(4 + std::size_t(ack->count) * gameplay_msg::GameResultAck::kRecordSize <= payload);
        for (std::size_t dancers = 0; dancers <= kDancerSeats + 1; ++dancers) {
            const PkRows rows = OrderPkRows(ack->records, dancers);
            CheckRows(rows.rows, ack->records, std::min(dancers, kDancerSeats));
            // A draw forces winning team 0, but team 0 without a draw is also accepted.
            Require(rows.winningTeam <= 2 && (!rows.draw || rows.winningTeam == 0));
        }
        gameplay_msg::SeatBytes teams;
        std::array<std::string, kSeats> names;
        std::array<bool, kDancerSeats> present{};
        for (std::size_t s = 0; s < kSeats; ++s) {
            teams[s] = std::uint8_t(s % 5);
            // Seats 0 to 7 are named a, b, c, empty, b, c, a, empty, which gives the report both
            // shared names and nameless seats.
            names[s] = s % 4 == 3 ? std::string() : std::string(1, char('a' + s % 3));
        }
        // Seat 2 has a name but is marked absent, so the report also meets a named seat without a
        // dancer.
        for (std::size_t s = 0; s < kDancerSeats; ++s)
            present[s] = s != 2;
        CheckRows(OrderCoupleRows(ack->records, teams), ack->records, kDancerSeats);
        CMsg report;
        WriteCoupleEventReq(report, *ack, names, present);
        // The size is settled first because the loop below reads one byte per dancer seat straight
        // from the message.
        Require(report.GetSize() == CMsg::kHeaderSize + kDancerSeats);
        for (std::size_t s = 0; s < kDancerSeats; ++s) {
            const std::uint8_t b = report.Data()[CMsg::kHeaderSize + s];
            Require(b == kWinningCouple || b == kNotWinning);
        }
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An ID added to this list without a case in Check would be read as a game result.
    ForEachMessage(data, size,
                   {kMsgPkPlayerOutAck, kMsgRoundEndAck, kMsgPkPunishmentAck, kMsgPlayerEffectAck,
                    kMsgPlayerActionAck, kMsgGameResultAck},
                   Check);
    return 0;
}
