// Jigsaw pieces: a complete puzzle merged into its reward, which comes by
// mail.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>

namespace devserver {

namespace {

// A merge request is checked against the world first and changes it only while the result stays
// kMerged, so a refusal costs the player nothing; either way the acknowledgement carries one of
// these codes.
constexpr std::int32_t kMerged = 0;
constexpr std::int32_t kPiecesMissing = 1;
constexpr std::int32_t kFailed = 3;

const Puzzle* FindPuzzle(const World& world, int index)
{
    for (const Puzzle& p : world.puzzles)
        if (p.index == index)
            return &p;
    return nullptr;
}

// A puzzle the world pays no reward for cannot be merged: its pieces stay.
void OnPieceMergeReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t index = in.U8();
    if (!ctx.Finish(kMsgPieceMergeReq, in))
        return;
    const std::string& self = ctx.session.account;
    std::int32_t result = kMerged;
    // An index out of range is never looked up; it ends as null, like a puzzle without an entry.
    const Puzzle* puzzle = index < kPuzzleCount ? FindPuzzle(ctx.world, index) : nullptr;
    // A full mask has one bit per piece: for 6 pieces (1 << 6) - 1 is 63, and lacking piece 2
    // gives 59.
    if (puzzle == nullptr)
        result = kFailed;
    else if (PieceMask(ctx.world, self, index) != (1u << PiecesOf(index)) - 1)
        result = kPiecesMissing;
    if (result == kMerged) {
        // The full mask showed each piece held; a stack of 3 drops to 2, a single one goes.
        for (int j = 0; j < PiecesOf(index); ++j)
            SpendOne(ctx.world, self, PieceCode(index, j));
        Mail m;
        // One above the highest id now in the mail.
        m.id = NextMailId(ctx.world);
        m.to = self;
        m.from = "\xCF\xB5\xCD\xB3";                                        // 系统
        m.title = "\xC6\xB4\xCD\xBC\xBD\xB1\xC0\xF8";                       // 拼图奖励
        m.text = "\xC6\xB4\xBA\xCF\xB3\xC9\xB9\xA6\xA3\xAC\xBD\xB1\xC6\xB7: " + puzzle->name;  // 拼合成功，奖品:
        m.item = puzzle->reward;
        ctx.world.mail.push_back(std::move(m));
    } else {
        LogFor(ctx, "puzzle " + std::to_string(index) + " not merged: " +
                        (result == kFailed ? "no reward for it" : "pieces missing"));
    }
    ctx.Reply(kMsgPieceMergeAck, PayloadWriter().I32(result).Take());
}

} // namespace

void RegisterPieceHandlers(HandlerTable& table)
{
    table[kMsgPieceMergeReq] = {OnPieceMergeReq, true};
}

} // namespace devserver
