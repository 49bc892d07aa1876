// A new player: the character an account makes on its first visit, from
// the few looks a new character may have, and the tutorials it passes.
#include "tools/devserver/MessageIds.h"
#include "tools/devserver/handlers/Records.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace devserver {

namespace {

// What the character answer carries: the client closes its dialog on any
// answer, so the result is for the log and for other clients.
constexpr std::uint8_t kMade = 0;
constexpr std::uint8_t kNotOffered = 1;   // a value the new-character choices do not hold
constexpr std::uint8_t kMadeAlready = 2;  // the account has its character

constexpr std::uint8_t kTutorials = 4;

// The choices of one sex: three skin colours and body shapes, two items of
// each garment; the face and the hands are not chosen.
struct NewLook {
    const char* sex;
    std::array<std::uint8_t, 3> skins;
    std::array<std::uint8_t, 3> bodies;
    std::array<std::int32_t, 2> hair, top, trousers, shoes;
    std::int32_t face, hands;
};

constexpr NewLook kWomanLook{"a woman's", {0, 2, 3}, {80, 90, 100}, {900008, 900017}, {900009, 900018},
                             {900010, 900019}, {900012, 900020}, 900007, 900011};
constexpr NewLook kManLook{"a man's", {0, 2, 3}, {100, 110, 120}, {900002, 900013}, {900003, 900014},
                           {900004, 900015}, {900006, 900016}, 900001, 900005};

void Log(Context& ctx, const std::string& line)
{
    const std::string text = ctx.session.Label() + ": " + line;
    if (ctx.settings.log)
        ctx.settings.log(text);
    else
        std::fprintf(stderr, "devserver: %s\n", text.c_str());
}

template <typename T, std::size_t N>
bool Holds(const std::array<T, N>& choices, std::int64_t value)
{
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// Empty when every value is one the sex's choices offer, else the first
// that is not.
std::string Unoffered(const NewLook& look, std::uint8_t skin, std::uint8_t body,
                      const std::array<std::int32_t, 4>& items)
{
    const std::string of = std::string(" is not ") + look.sex;
    if (!Holds(look.skins, skin))
        return "skin colour " + std::to_string(skin) + of;
    if (!Holds(look.bodies, body))
        return "body shape " + std::to_string(body) + of;
    const std::array<std::int32_t, 2> rows[] = {look.hair, look.top, look.trousers, look.shoes};
    static const char* const kRowNames[] = {"hair", "top", "trousers", "shoes"};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!Holds(rows[i], items[i]))
            return std::string(kRowNames[i]) + " " + std::to_string(items[i]) + of;
    return {};
}

void OnCreateAvatarReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t skin = in.U8();
    const std::uint8_t body = in.U8();
    std::array<std::int32_t, 4> items{};  // hair, top, trousers, shoes
    for (std::int32_t& item : items)
        item = in.I32();
    if (!ctx.Finish(kMsgCreateAvatarReq, in))
        return;
    Account* account = ctx.world.FindAccount(ctx.session.account);
    if (account == nullptr)
        return;
    const auto answer = [&](std::uint8_t result) { ctx.Reply(kMsgCreateAvatarAck, PayloadWriter().U8(result).Take()); };
    if (account->hasCharacter) {
        Log(ctx, "character refused: the account has made its character already");
        answer(kMadeAlready);
        return;
    }
    const NewLook& look = account->sex == 1 ? kManLook : kWomanLook;
    const std::string unoffered = Unoffered(look, skin, body, items);
    if (!unoffered.empty()) {
        Log(ctx, "character refused: " + unoffered);
        answer(kNotOffered);
        return;
    }
    account->skin = skin;
    account->bodyShape = body;
    account->baseLook = {look.face, items[0], items[1], items[2], look.hands, items[3]};
    account->hasCharacter = true;
    Log(ctx, "made its character: skin colour " + std::to_string(skin) + ", body shape " + std::to_string(body) +
                 ", items " + std::to_string(items[0]) + " " + std::to_string(items[1]) + " " +
                 std::to_string(items[2]) + " " + std::to_string(items[3]));
    answer(kMade);
}

// A tutorial passed, named by its number 1 to 4; the count of tutorials
// passed only grows.
void OnTeachingEndReq(Context& ctx, PayloadReader& in)
{
    const std::uint8_t passed = in.U8();
    if (!ctx.Finish(kMsgTeachingEndReq, in))
        return;
    if (passed < 1 || passed > kTutorials) {
        Log(ctx, "tutorial " + std::to_string(passed) + " passed, which is no tutorial: ignored");
        return;
    }
    Account* account = ctx.world.FindAccount(ctx.session.account);
    if (account == nullptr)
        return;
    account->tutorial = std::max(account->tutorial, passed);
    ctx.Reply(kMsgTeachingEndAck, {});
}

} // namespace

void RegisterNewPlayerHandlers(HandlerTable& table)
{
    table[kMsgCreateAvatarReq] = {OnCreateAvatarReq, true};
    table[kMsgTeachingEndReq] = {OnTeachingEndReq, true};
}

} // namespace devserver
