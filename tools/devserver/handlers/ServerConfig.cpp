// The server configuration file, handed out in pieces of message 2072.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

#include <algorithm>

namespace devserver {

namespace {

constexpr std::int32_t kNothingFollows = 0;
constexpr std::int32_t kLastPiece = 1;
constexpr std::int32_t kMorePieces = 2;
constexpr std::size_t kPieceBytes = 4096;

// The client's value (the one its stored file holds) is not compared: the
// whole file goes out every time, so a client always ends with this one.
void OnServerConfigReq(Context& ctx, PayloadReader& in)
{
    in.U32();
    if (!ctx.Finish(kMsgServerConfigReq, in))
        return;
    for (const Bytes& piece : ServerConfigPieces(ctx.settings.configFile, kPieceBytes))
        ctx.Reply(kMsgServerConfigAck, piece);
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
