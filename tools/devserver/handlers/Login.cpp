// Login and the web-page step that follows it.
#include "tools/devserver/Handlers.h"
#include "tools/devserver/MessageIds.h"

namespace devserver {

namespace {

constexpr std::int32_t kLoginOk = 0;
constexpr std::int32_t kLoginWrongPassword = -2;
constexpr std::int32_t kLoginAlreadyOnline = -3;
constexpr std::int32_t kLoginBanned = -4;
constexpr std::int32_t kLoginClientTooOld = -5;
constexpr std::uint8_t kCompanionClient = 1;

// The client's edit boxes and its settings hold at most these.
constexpr std::size_t kAccountBytes = 20;
constexpr std::size_t kPasswordBytes = 32;

bool InUseElsewhere(Context& ctx, const std::string& account)
{
    for (const Session* s : ctx.server.Sessions())
        if (s != &ctx.session && s->account == account)
            return true;
    return false;
}

std::int32_t Judge(Context& ctx, const Account* account, const std::string& password, Version client)
{
    if (account == nullptr || account->password != password)
        return kLoginWrongPassword;
    if (account->state == Account::State::Banned)
        return kLoginBanned;
    if (account->state == Account::State::Online || InUseElsewhere(ctx, account->name))
        return kLoginAlreadyOnline;
    if (client < ctx.world.server.oldestClient)
        return kLoginClientTooOld;
    return kLoginOk;
}

void OnLoginReq(Context& ctx, PayloadReader& in)
{
    const std::string name = in.Text(kAccountBytes);
    const std::string password = in.Text(kPasswordBytes);
    Version client;
    client.major = in.U16();
    client.minor = in.U16();
    // The game and the desktop companion log in alike; the kind tells them
    // apart for what follows the login.
    const std::uint8_t kind = in.U8();
    if (!ctx.Finish(kMsgLoginReq, in))
        return;

    // A new attempt on the same connection (after a refused version, say)
    // first gives up the account it held.
    if (!ctx.session.account.empty() && ctx.session.account != name) {
        LeaveWorld(ctx);
    }
    Account* account = ctx.world.FindAccount(name);
    const std::int32_t result = Judge(ctx, account, password, client);
    PayloadWriter out;
    out.I32(result);
    if (result != kLoginOk) {
        ctx.Reply(kMsgLoginAck, out.Take());
        return;
    }
    const Version answer = account->answerVersion.value_or(ctx.world.server.version);
    out.U16(answer.major).U16(answer.minor);
    out.Text(ctx.world.server.answerText, 15);
    out.U8(account->openOptions ? 1 : 0);
    out.U8(account->hasCharacter ? 1 : 0);
    out.Text(account->nickname, 16);
    out.U8(account->sex);
    ctx.session.account = account->name;
    ctx.session.loggedIn = ctx.settings.Now();
    ctx.session.companion = kind == kCompanionClient;
    ctx.Reply(kMsgLoginAck, out.Take());
    // The companion's bulletin strip waits until its figure is up, which
    // its server configuration completes.
    if (!ctx.session.companion)
        PushBulletin(ctx);
}

void OnWebPageReq(Context& ctx, PayloadReader& in)
{
    if (!ctx.Finish(kMsgWebPageReq, in))
        return;
    ctx.Reply(kMsgWebPageAck, PayloadWriter().U8(ctx.world.server.stageVariant).Take());
}

} // namespace

void RegisterLoginHandlers(HandlerTable& table)
{
    table[kMsgLoginReq] = {OnLoginReq, false};
    table[kMsgWebPageReq] = {OnWebPageReq, true};
}

} // namespace devserver
