// The desktop companion's jukebox: each song it plays costs the account one
// happy ticket, and the answer carries the keyboard chart's header, which
// the companion checks its own copy of the chart against and times the
// dance from. The song is named by its place in the song list's keyboard
// group, the song numbers the server configuration offers.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/RoomRecords.h"

namespace devserver {

namespace {

// 3805.
constexpr std::int32_t kPlaying = 0, kNoTicket = 1, kUnknownSong = 2;
// Only the low 24 bits of the request name the song; the companion sets
// the bit above them.
constexpr std::uint32_t kSongBits = 0xFFFFFF;

// A song the server has no charts for cannot be played, whatever the
// player holds; a known one is paid for before it is answered.
void OnJukeboxPlayReq(Context& ctx, PayloadReader& in)
{
    const std::uint32_t song = in.U32() & kSongBits;
    if (!ctx.Finish(kMsgJukeboxPlayReq, in))
        return;
    const Bytes* headers = HeadersOf(ctx, song);
    Account* player = ctx.world.FindAccount(ctx.session.account);
    if (headers == nullptr || player == nullptr) {
        ctx.Reply(kMsgJukeboxPlayAck, PayloadWriter().I32(kUnknownSong).Take());
        return;
    }
    if (player->tickets == 0) {
        ctx.Reply(kMsgJukeboxPlayAck, PayloadWriter().I32(kNoTicket).Take());
        return;
    }
    player->tickets -= 1;
    // The pair holds the dance mat's header, then the keyboard's.
    const Bytes keyboard(headers->begin() + static_cast<std::ptrdiff_t>(kChartHeaderSize), headers->end());
    ctx.Reply(kMsgJukeboxPlayAck, PayloadWriter().I32(kPlaying).U32(song).Fixed(keyboard, kChartHeaderSize).Take());
}

} // namespace

void RegisterJukeboxHandlers(HandlerTable& table)
{
    table[kMsgJukeboxPlayReq] = {OnJukeboxPlayReq, true};
}

} // namespace devserver
