// The server configuration file, handed out in pieces of message 2072.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

#include <algorithm>
#include <optional>

namespace devserver {

namespace {

constexpr std::int32_t kNothingFollows = 0;
constexpr std::int32_t kLastPiece = 1;
constexpr std::int32_t kMorePieces = 2;
constexpr std::size_t kPieceBytes = 4096;

// The client names the version its stored file holds. A world that gives
// its file's version sends nothing to a client that has it already; one
// that gives none sends the whole file every time, so that a client always
// ends with this one. A companion's bulletin follows, now that its figure
// is up.
void OnServerConfigReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t held = in.U32();
    if (!ctx.Finish(kMsgServerConfigReq, in))
        return;
    const std::optional<std::uint32_t>& current = ctx.world.server.configVersion;
    if (current && *current == held)
        ctx.Reply(kMsgServerConfigAck, ServerConfigPieces({}, kPieceBytes).front());
    else
        for (const Bytes& piece : ServerConfigPieces(ctx.settings.configFile, kPieceBytes))
            ctx.Reply(kMsgServerConfigAck, piece);
    if (ctx.session.companion)
        PushBulletin(ctx);
}

} // namespace

std::vector<Bytes> ServerConfigPieces(const Bytes& file, std::size_t pieceBytes)
{
    if (file.empty())
        return {PayloadWriter().I32(kNothingFollows).Take()};
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < file.size(); at += pieceBytes) {
        const std::size_t length = std::min(pieceBytes, file.size() - at);
        PayloadWriter out;
        out.I32(at + length >= file.size() ? kLastPiece : kMorePieces);
        if (at == 0)
            out.U32(static_cast<std::uint32_t>(file.size()));
        out.U32(static_cast<std::uint32_t>(length));
        out.Fixed(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                        file.begin() + static_cast<std::ptrdiff_t>(at + length)),
                  length);
        pieces.push_back(out.Take());
    }
    return pieces;
}

void RegisterServerConfigHandlers(HandlerTable& table)
{
    table[kMsgServerConfigReq] = {OnServerConfigReq, true};
}

} // namespace devserver
