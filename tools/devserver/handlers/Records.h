/*
 * What several families write about one player: the look he wears and the
 * family he belongs to, taken from the world's items and families.
 */
#pragma once

#include "tools/devserver/Handlers.h"

#include <array>

namespace devserver {

// A frame's payload with room for its header and the cipher's padding.
constexpr std::size_t kPayloadLimit = 8000;

struct Look {
    std::array<std::int32_t, kAvatarSlots> codes;  // the worn item per avatar slot; kNoItem: none
    std::array<std::int16_t, kAvatarSlots> slots;  // its bag slot; -1: none
};

inline Look LookOf(const World& world, const std::string& account)
{
    Look look;
    look.codes.fill(kNoItem);
    look.slots.fill(-1);
    for (const Item& item : world.items)
        if (item.owner == account && item.worn >= 0 && look.slots[static_cast<std::size_t>(item.worn)] < 0) {
            look.codes[static_cast<std::size_t>(item.worn)] = item.code;
            look.slots[static_cast<std::size_t>(item.worn)] = static_cast<std::int16_t>(item.slot);
        }
    return look;
}

// The shape the character was made with; men are drawn broader than women.
inline std::int32_t BodyShape(const Account& account)
{
    if (account.bodyShape != 0)
        return account.bodyShape;
    return account.sex == 1 ? 110 : 90;
}

// The base items that the records carry, of hair, coat, trousers and shoes;
// the face and the hands are always the defaults of the sex.
inline void WriteBaseLook(PayloadWriter& out, const Account& account)
{
    static constexpr std::size_t kRecordSlots[] = {1, 2, 3, 5};
    for (const std::size_t slot : kRecordSlots)
        out.I32(account.baseLook[slot]);
}

// The logged-in sessions that a message to `to` reaches, the context's own
// left out.
inline std::vector<Session*> Others(Context& ctx, To to)
{
    std::vector<Session*> out = Route(ctx.server.Sessions(), ctx.session, to);
    std::erase(out, &ctx.session);
    return out;
}

inline void SendEach(Context& ctx, const std::vector<Session*>& to, std::uint16_t id, const Bytes& payload)
{
    for (Session* s : to)
        ctx.server.Send(*s, To::Sender, id, payload);
}

// The nickname the session plays under; empty before a login.
inline std::string NicknameOf(Context& ctx)
{
    const Account* a = ctx.world.FindAccount(ctx.session.account);
    return a != nullptr ? a->nickname : std::string();
}

// The live session that plays `account`, if any.
inline Session* SessionOf(Context& ctx, const std::string& account)
{
    for (Session* s : ctx.server.Sessions())
        if (s->account == account)
            return s;
    return nullptr;
}

} // namespace devserver
