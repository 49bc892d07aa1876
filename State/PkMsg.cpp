/*
 * Builds and parses the payloads of the duel and couple games, and puts their result records in
 * display order. Writers set the message ID first and then the payload, mostly gathered in a
 * ByteWriter and appended at once; readers return nullopt as soon as a field is missing or out of
 * range, so a caller never gets a half-read answer. The ordering functions share one rule for
 * sorting inside a team and differ in how they form and rank the teams.
 */
#include "State/PkMsg.h"

#include "game/ChatSend.h"
#include "game/GameMsg.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>

namespace pk_msg {

namespace {

using game_msg::Append;

// Used on both the sending and the receiving side, so neither passes on a byte outside the table:
// 4 stays 4, while 5 becomes 255.
std::uint8_t Costume(std::uint8_t b) { return b <= kLastPunishment ? b : kNoPunishment; }

constexpr std::size_t kGestures = kLastGesture + 1;

// GBK; a woman's row, then a man's.
const char* const kGestureTexts[2][kGestures] = {
    {
        "\xCE\xD2\xCA\xC7\xB0\xAE\xB5\xC4\xC7\xB9\xCA\xD6",                                 // 我是爱的枪手
        "Wow\xA3\xA1\xCB\xA7\xB4\xF4\xC1\xCB",                                               // Wow！帅呆了
        "Hi\xA3\xA1" "hello",                                                                 // Hi！hello
        "\xB5\xC8\xB5\xC4\xBA\xC3\xC0\xDB\xB0\xA1\xA1\xAB\xCA\xB2\xC3\xB4\xCA\xB1\xBA\xF2"
        "\xC2\xD6\xB5\xBD\xCE\xD2\xA3\xBF",                                                   // 等的好累啊～什么时候轮到我？
        "\xD2\xAA\xBC\xD3\xD3\xCD\xC5\xB6\xA3\xA1",                                           // 要加油哦！
        "\xC4\xE3\xD5\xE6\xCA\xC7\xCE\xD2\xB5\xC4\xC5\xBC\xCF\xF1",                           // 你真是我的偶像
        "\xCE\xD8\xA1\xAB\xA1\xAB\xB0\xAE\xC9\xCF\xC4\xE3\xC1\xCB\xA1\xAB",                   // 呜～～爱上你了～
        "\xD2\xAA\xD7\xA8\xD0\xC4\xD2\xBB\xB5\xE3\xC5\xB6\xA1\xAB",                           // 要专心一点哦～
        "\xC8\xC3\xCE\xD2\xC0\xB4\xBA\xCD\xC4\xE3\xC3\xC7\xBD\xCF\xC1\xBF\xBD\xCF\xC1\xBF\xA3\xA1", // 让我来和你们较量较量！
        "\xCF\xC8\xD0\xDD\xCF\xA2\xD0\xDD\xCF\xA2\xA1\xAB",                                   // 先休息休息～
    },
    {
        "\xCE\xD8\xA1\xAB\xA1\xAB\xBF\xEC\xB5\xE3\xBB\xD8\xC8\xA5\xB0\xC9\xA1\xAB",           // 呜～～快点回去吧～
        "\xC0\xB4\xB5\xE3\xD5\xC6\xC9\xF9\xA3\xA1\xA3\xA1\xA3\xA1",                           // 来点掌声！！！
        "\xB2\xBB\xB7\xFE\xC4\xE3\xBE\xCD\xB8\xF8\xCE\xD2\xB9\xFD\xC0\xB4\xA1\xAB",           // 不服你就给我过来～
        "Hi\xA3\xA1" "Man\xA3\xA1",                                                           // Hi！Man！
        "\xCE\xD2\xC3\xC7\xD3\xAE\xB6\xA8\xC1\xCB",                                           // 我们赢定了
        "Fighting\xA3\xA1\xA3\xA1" "Fighting",                                                // Fighting！！Fighting
        "\xC4\xE3\xC3\xC7\xCB\xC0\xB6\xA8\xC1\xCB",                                           // 你们死定了
        "Yeah\xA3\xA1",                                                                       // Yeah！
        "\xCC\xAB\xB2\xCB\xC1\xCB\xA3\xA1\xBF\xEC\xB5\xE3\xBB\xBB\xC8\xCB",                   // 太菜了！快点换人
        "Yo\xA3\xA1" " Yo\xA3\xA1",                                                           // Yo！ Yo！
    },
};

} // namespace

void WritePkKnockOutReq(CMsg& message) { message.ID(kMsgPkKnockOutReq); }

void WriteRoundEndReq(CMsg& message) { message.ID(kMsgRoundEndReq); }

std::optional<std::uint8_t> ReadPkPlayerOutAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint8_t seat = 0;
    // The read is tested first because seat starts as 0, which would pass for a real seat if the
    // payload were empty.
    if (!in.ReadU8(seat) || seat >= kDancerSeats)
        return std::nullopt;
    return seat;
}

std::optional<std::int32_t> ReadRoundEndAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::int32_t start = 0;
    if (!in.ReadI32(start))
        return std::nullopt;
    return start;
}

void WritePkPunishmentReq(CMsg& message, const SeatPunishments& poses, std::size_t dancers)
{
    message.ID(kMsgPkPunishmentReq);
    ByteWriter out;
    // The payload has one byte for each dancer seat whatever the game's size. With four dancers,
    // seats 4 and 5 go out as 255 and their entries in poses are not looked at.
    for (std::size_t seat = 0; seat < kDancerSeats; ++seat)
        out.WriteU8(seat < dancers ? Costume(poses[seat]) : kNoPunishment);
    Append(message, out);
}

std::int32_t PkPunishmentAck::Punishment() const
{
    // Later seats overwrite earlier ones: {255, 2, 255, 4, 255, 255} gives 4.
    std::int32_t last = -1;
    for (std::uint8_t b : seats)
        if (b != kNoPunishment)
            last = b;
    return last;
}

std::optional<PkPunishmentAck> ReadPkPunishmentAck(CMsg& message, std::size_t dancers)
{
    ByteReader in = game_msg::PayloadOf(message);
    PkPunishmentAck ack;
    // Bounds the index into ack.seats, should dancers exceed the seats there are. With four
    // dancers only four bytes are read, and the last two seats keep the 255 they were built with.
    const std::size_t n = std::min(dancers, kDancerSeats);
    for (std::size_t seat = 0; seat < n; ++seat) {
        std::uint8_t b = kNoPunishment;
        if (!in.ReadU8(b))
            return std::nullopt;
        // The byte picks a costume's skeleton and motions.
        ack.seats[seat] = Costume(b);
    }
    return ack;
}

const char* GestureText(std::uint8_t sex, std::uint8_t gesture)
{
    if (gesture > kLastGesture)
        return nullptr;
    // Any sex but 0 is folded to row 1, so the byte cannot index past the two rows; the gesture
    // was bounded above.
    return kGestureTexts[sex != 0 ? 1 : 0][gesture];
}

void WriteGameSignalReq(CMsg& message, std::uint8_t gesture)
{
    message.ID(kMsgGameSignalReq);
    message.WriteU8(gesture);
}

bool WriteGestureChatReq(CMsg& message, std::uint8_t sex, std::uint8_t gesture)
{
    // Looked up before the message is touched, so a false return leaves the caller's message as it
    // was.
    const char* text = GestureText(sex, gesture);
    if (!text)
        return false;
    chat_msg::WriteChatReq(message, kMsgRoomChatReq, text);
    return true;
}

std::optional<PlayerEffectAck> ReadPlayerEffectAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    PlayerEffectAck ack;
    if (!in.ReadU8(ack.seat) || !in.ReadU8(ack.gesture))
        return std::nullopt;
    // The gesture picks one of the dancer's ten reactions.
    if (ack.seat >= kDancerSeats || ack.gesture > kLastGesture)
        return std::nullopt;
    return ack;
}

void WritePlayerActionReq(CMsg& message, std::uint8_t direction, std::uint8_t action, const D3DXVECTOR3& position)
{
    message.ID(kMsgPlayerActionReq);
    ByteWriter out;
    out.WriteU8(direction);
    out.WriteU8(action);
    out.WriteF32(position.x);
    out.WriteF32(position.y);
    out.WriteF32(position.z);
    Append(message, out);
}

std::optional<SActorWalk> ReadPlayerActionAck(CMsg& message)
{
    SActorWalk walk;
    // Read runs first, since the seat means something only once the record has been read.
    if (!SActorWalk::Read(message, walk) || walk.seat >= kDancerSeats)
        return std::nullopt;
    // The dancer is put where the answer says.
    if (!std::isfinite(walk.position.x) || !std::isfinite(walk.position.y) || !std::isfinite(walk.position.z))
        return std::nullopt;
    return walk;
}

std::optional<gameplay_msg::GameResultAck> ReadPkResultAck(CMsg& message)
{
    // The 0 is the gauge rule that fixes the record's layout, so the room's own rule must not be
    // passed here.
    return gameplay_msg::ReadGameResultAck(message, 0);
}

namespace {

using gameplay_msg::ResultRecord;

// Orders by lower rank, then by higher score. Records equal in both compare false either way
// round, as the sort requires, and stable_sort then keeps them in the order they arrived.
bool PlacedBefore(const ResultRecord& a, const ResultRecord& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    return a.score > b.score;
}

void SortTeam(std::vector<ResultRecord>& team) { std::stable_sort(team.begin(), team.end(), PlacedBefore); }

} // namespace

PkRows OrderPkRows(const std::vector<ResultRecord>& records, std::size_t dancers)
{
    // The teams are the halves of the seats the game began with, not of the
    // records, which leave out whoever is gone.
    const std::size_t n = std::min(dancers, kDancerSeats);
    // Index 0 is team 1 and index 1 is team 2. With six dancers seats 0 to 2 go to team 1 and 3 to
    // 5 to team 2, even if seat 1 has no record.
    std::array<std::vector<ResultRecord>, 2> teams;
    for (const ResultRecord& r : records)
        if (r.seat < n)
            teams[r.seat < n / 2 ? 0 : 1].push_back(r);
    for (auto& team : teams)
        SortTeam(team);
    PkRows out;
    std::size_t first = 0;
    // Without this return, two empty teams would reach the next branch and team 2 would be named
    // the winner.
    if (teams[0].empty() && teams[1].empty())
        return out;
    if (teams[0].empty() || teams[1].empty()) {
        // The team that still has records wins whatever its rank, and front() is not called on an
        // empty team.
        first = teams[0].empty() ? 1 : 0;
    } else if (teams[0].front().rank == teams[1].front().rank) {
        out.draw = true;
    } else {
        // After sorting, front() is a team's best placement. If team 1's best is 2 and team 2's is
        // 1, first becomes 1, winningTeam 2, and team 2's rows lead.
        first = teams[1].front().rank < teams[0].front().rank ? 1 : 0;
    }
    if (!out.draw)
        out.winningTeam = std::uint8_t(first + 1);
    // 1 - first is the other team's index. On a draw first is still 0, so team 1 is listed first.
    for (std::size_t t : {first, 1 - first})
        out.rows.insert(out.rows.end(), teams[t].begin(), teams[t].end());
    return out;
}

std::vector<ResultRecord> OrderCoupleRows(const std::vector<ResultRecord>& records,
                                          const gameplay_msg::SeatBytes& seatTeams)
{
    constexpr std::size_t kTeams = 3;
    std::array<std::vector<ResultRecord>, kTeams> teams;
    for (const ResultRecord& r : records) {
        // The seat is checked before it indexes seatTeams. A seat out of range gets team 0, which
        // the next test drops along with any team above 3.
        const std::uint8_t team = r.seat < kDancerSeats ? seatTeams[r.seat] : 0;
        if (team >= 1 && team <= kTeams)
            teams[team - 1u].push_back(r);
    }
    for (auto& team : teams)
        SortTeam(team);
    std::vector<ResultRecord> out;
    // Marks the teams already copied, so that the closing pass over all teams does not list them
    // twice.
    std::array<bool, kTeams> taken{};
    const auto take = [&](std::size_t t) {
        if (taken[t] || teams[t].empty())
            return;
        taken[t] = true;
        out.insert(out.end(), teams[t].begin(), teams[t].end());
    };
    // Teams that share a placement both come out in this pass, in team order. With best ranks 2, 1
    // and 1 for teams 1, 2 and 3, the rows come as team 2, team 3, team 1.
    for (std::uint8_t placed = 1; placed <= 2; ++placed)
        for (std::size_t t = 0; t < kTeams; ++t)
            if (!teams[t].empty() && teams[t].front().rank == placed)
                take(t);
    // Picks up teams whose best rank is neither 1 nor 2.
    for (std::size_t t = 0; t < kTeams; ++t)
        take(t);
    return out;
}

void WriteCoupleEventReq(CMsg& message, const gameplay_msg::GameResultAck& results,
                         const std::array<std::string, kSeats>& seatNames,
                         const std::array<bool, kDancerSeats>& dancerPresent)
{
    // Points into seatNames, which outlives this call, so no name is copied.
    std::vector<const std::string*> winners;
    for (const gameplay_msg::ResultRecord& r : results.records)
        if (r.rank == 1 && r.seat < kSeats && !seatNames[r.seat].empty())
            winners.push_back(&seatNames[r.seat]);
    message.ID(kMsgCoupleEventReq);
    ByteWriter out;
    for (std::size_t seat = 0; seat < kDancerSeats; ++seat) {
        const std::string& name = seatNames[seat];
        // The match is by name, not by seat: a dancer also wins if a first-placed record belongs
        // to another seat with the same name. An empty name or an absent dancer gives 255 even
        // where the seat's own record is placed first.
        const bool won = dancerPresent[seat] && !name.empty() &&
                         std::any_of(winners.begin(), winners.end(), [&](const std::string* w) { return *w == name; });
        out.WriteU8(won ? kWinningCouple : kNotWinning);
    }
    Append(message, out);
}

} // namespace pk_msg
