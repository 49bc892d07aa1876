// Chat of the lobby-type screens: lobby chat to the channel's lobby, a
// whisper to one player of the channel, family chat to the family's
// players online, and loudspeakers to everyone on the server, each spending
// one of the sender's loudspeakers. Every line goes out under the nickname
// of the session's own account, whatever the request carries, and the
// sender hears his own line as the others do: the client shows only what
// comes back. Lines the client would not have sent (empty, too long, too
// many too fast) go nowhere.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include "platform/Gbk.h"

namespace devserver {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kRefused = 1;
constexpr std::size_t kNicknameBytes = 16;
constexpr std::size_t kFamilyNameBytes = 259;
// The chat line of the client holds 259 bytes.
constexpr std::size_t kChatTextBytes = 259;
// Twice the pace the client's own flood check lets through: a line a
// second at most.
constexpr std::size_t kChatBurst = 10;
constexpr auto kChatWindow = std::chrono::milliseconds(5000);

// The sessions of the sender's channel that stand in its lobby. A player in
// a room does not hear the lobby: his room has a chat of its own.
std::vector<Session*> LobbyOf(Context& ctx)
{
    std::vector<Session*> out;
    for (Session* s : Route(ctx.server.Sessions(), ctx.session, To::Channel))
        if (s->room < 0)
            out.push_back(s);
    return out;
}

void OnLobbyChatReq(Context& ctx, PayloadReader& in)
{
    const std::string text = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgLobbyChatReq, in))
        return;
    if (!ctx.session.inChannel || ctx.session.room >= 0 || !MayChat(ctx, text))
        return;
    const Bytes line = PayloadWriter().Text(NicknameOf(ctx), kNicknameBytes).Text(text).Take();
    SendEach(ctx, LobbyOf(ctx), kMsgLobbyChatAck, line);
}

// The target is a player of the sender's channel, in its lobby or in a
// room, found by nickname without regard to the case of Latin letters, as
// the client finds players; the sender is told whether the line reached him.
void OnWhisperReq(Context& ctx, PayloadReader& in)
{
    const std::string target = in.Text(kPayloadLimit);
    const std::string text = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgWhisperReq, in))
        return;
    if (!MayChat(ctx, text))
        return;
    Session* to = nullptr;
    std::string nickname = target;
    const std::string wanted = gbk::ToLowerAscii(target);
    for (Session* s : Route(ctx.server.Sessions(), ctx.session, To::Channel)) {
        const Account* a = ctx.world.FindAccount(s->account);
        if (a != nullptr && gbk::ToLowerAscii(a->nickname) == wanted) {
            to = s;
            nickname = a->nickname;
        }
    }
    const Bytes result =
        PayloadWriter().I32(to != nullptr ? kOk : kRefused).Text(nickname, kNicknameBytes).Text(text).Take();
    if (to != nullptr)
        ctx.server.Send(*to, To::Sender, kMsgWhisperAck,
                        PayloadWriter().Text(NicknameOf(ctx), kNicknameBytes).Text(text).Take());
    ctx.Reply(kMsgWhisperResultAck, result);
}

// Only to the sender's own family, which the request names as the client
// knows it; a line for any other family goes nowhere.
void OnFamilyChatReq(Context& ctx, PayloadReader& in)
{
    const std::string family = in.Text(kPayloadLimit);
    const std::string text = in.Text(kPayloadLimit);
    if (!ctx.Finish(kMsgFamilyChatReq, in))
        return;
    const Family* own = ctx.world.FamilyOf(ctx.session.account);
    if (own == nullptr || own->name != family || !MayChat(ctx, text))
        return;
    std::vector<Session*> members;
    for (Session* s : ctx.server.Sessions())
        if (!s->account.empty() && ctx.world.FamilyOf(s->account) == own)
            members.push_back(s);
    const Bytes line =
        PayloadWriter().Text(own->name, kFamilyNameBytes).Text(NicknameOf(ctx), kNicknameBytes).Text(text).Take();
    SendEach(ctx, members, kMsgFamilyChatAck, line);
}

// The owner's item of `code` with one left at least, the one in use first.
Item* Held(World& world, const std::string& owner, std::int32_t code)
{
    Item* best = nullptr;
    for (Item& item : world.items)
        if (item.owner == owner && item.code == code && item.amount >= 1 &&
            (best == nullptr || (item.active && !best->active)))
            best = &item;
    return best;
}

// One of the item is used up; an item whose last one goes leaves the bag.
void Spend(World& world, Item& item)
{
    if (--item.amount == 0)
        std::erase_if(world.items, [&](const Item& i) { return &i == &item; });
}

// A loudspeaker goes to everyone logged in, its sender too, whose client
// counts down its loudspeakers and message styles when it hears its own.
// The style is the one the sender asked for when he holds it, and spent
// with the loudspeaker as his client spends it; a style he does not hold
// goes out as the default one, which is nobody's to spend.
void Loudspeaker(Context& ctx, PayloadReader& in, std::uint16_t request, std::uint16_t answer, std::int32_t speaker)
{
    std::int32_t style = in.I32();
    const std::string text = in.Text(kPayloadLimit);
    if (!ctx.Finish(request, in))
        return;
    const std::string sender = NicknameOf(ctx);
    Item* loudspeaker = Held(ctx.world, ctx.session.account, speaker);
    if (loudspeaker == nullptr || !MayChat(ctx, text)) {
        ctx.Reply(answer,
                  PayloadWriter().I32(kRefused).Text(sender, kNicknameBytes).I32(style).Text(text, kChatTextBytes).Take());
        return;
    }
    Item* styled = style > kDefaultStyle && style <= kLastStyle ? Held(ctx.world, ctx.session.account, style) : nullptr;
    if (styled == nullptr)
        style = kDefaultStyle;
    // The style first: spending the loudspeaker may move the items.
    if (styled != nullptr)
        Spend(ctx.world, *styled);
    loudspeaker = Held(ctx.world, ctx.session.account, speaker);
    Spend(ctx.world, *loudspeaker);
    ctx.Send(To::Everyone, answer, PayloadWriter().I32(kOk).Text(sender, kNicknameBytes).I32(style).Text(text).Take());
}

void OnSmallSpeakerReq(Context& ctx, PayloadReader& in)
{
    Loudspeaker(ctx, in, kMsgSmallSpeakerReq, kMsgSmallSpeakerAck, kSmallSpeaker);
}

void OnBigSpeakerReq(Context& ctx, PayloadReader& in)
{
    Loudspeaker(ctx, in, kMsgBigSpeakerReq, kMsgBigSpeakerAck, kBigSpeaker);
}

} // namespace

bool MayChat(Context& ctx, const std::string& text)
{
    if (text.empty() || text.size() > kChatTextBytes)
        return false;
    const auto now = ctx.settings.Now();
    auto& times = ctx.session.chatTimes;
    while (!times.empty() && now - times.front() >= kChatWindow)
        times.pop_front();
    if (times.size() >= kChatBurst)
        return false;
    times.push_back(now);
    return true;
}

void RegisterChatHandlers(HandlerTable& table)
{
    table[kMsgLobbyChatReq] = {OnLobbyChatReq, true};
    table[kMsgWhisperReq] = {OnWhisperReq, true};
    table[kMsgFamilyChatReq] = {OnFamilyChatReq, true};
    table[kMsgSmallSpeakerReq] = {OnSmallSpeakerReq, true};
    table[kMsgBigSpeakerReq] = {OnBigSpeakerReq, true};
}

} // namespace devserver
