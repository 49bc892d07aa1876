/*
 * Works out which sessions a message reaches and takes each incoming frame to its handler. The
 * families' handlers are gathered in one map by message id; Dispatch checks the frame's form,
 * looks the id up there, checks the login and then runs the handler on a reader over the payload.
 * A handler can then have Finish check that the request was read exactly to its end.
 */
#include "tools/devserver/Handlers.h"

#include "tools/devserver/MessageIds.h"

#include <algorithm>
#include <cstdio>

namespace devserver {

std::string Session::Label() const
{
    std::string label = "session " + std::to_string(id);
    if (!account.empty())
        label += " (" + account + ")";
    return label;
}

std::vector<Session*> Route(const std::vector<Session*>& sessions, const Session& from, To to)
{
    std::vector<Session*> out;
    for (Session* s : sessions) {
        bool reached = false;
        switch (to) {
        case To::Sender:
            // Compares addresses, so `from` must be the listed session itself and not a copy. No
            // account is asked for, so a client can be answered before its login.
            reached = s == &from;
            break;
        case To::Room:
            // Without the test for a room of 0 or more, a sender in the lobby would match everyone
            // else there, since all of them hold -1.
            reached = !s->account.empty() && from.inChannel && from.room >= 0 && s->inChannel &&
                      s->group == from.group && s->channel == from.channel && s->room == from.room;
            break;
        case To::Channel:
            reached = !s->account.empty() && from.inChannel && s->inChannel && s->group == from.group &&
                      s->channel == from.channel;
            break;
        case To::Everyone:
            reached = !s->account.empty();
            break;
        }
        if (reached)
            out.push_back(s);
    }
    return out;
}

bool Context::Finish(std::uint16_t id, const PayloadReader& in)
{
    if (!in.Ok()) {
        server.Close(session, "message " + std::to_string(id) + " does not read: " + in.Error());
        return false;
    }
    if (!in.AtEnd()) {
        server.Close(session, "message " + std::to_string(id) + " has " + std::to_string(in.Remaining()) +
                                  " bytes beyond its fields");
        return false;
    }
    return true;
}

// The map holds one handler for an id, so two families cannot both serve the same one.
HandlerTable BuildHandlerTable()
{
    HandlerTable table;
    RegisterSessionHandlers(table);
    RegisterLoginHandlers(table);
    RegisterNewPlayerHandlers(table);
    RegisterChannelHandlers(table);
    RegisterPlayerHandlers(table);
    RegisterItemHandlers(table);
    RegisterFamilyHandlers(table);
    RegisterMailHandlers(table);
    RegisterMarriageHandlers(table);
    RegisterRoomHandlers(table);
    RegisterRoomPlayHandlers(table);
    RegisterSongPlayHandlers(table);
    RegisterResultHandlers(table);
    RegisterPlaylistHandlers(table);
    RegisterOptionHandlers(table);
    RegisterServerConfigHandlers(table);
    RegisterNoticeHandlers(table);
    RegisterLobbyHandlers(table);
    RegisterChatHandlers(table);
    RegisterCatalogueHandlers(table);
    RegisterShopHandlers(table);
    RegisterProfileHandlers(table);
    RegisterPieceHandlers(table);
    RegisterRadarHandlers(table);
    RegisterMatchHandlers(table);
    RegisterLotteryHandlers(table);
    RegisterHouseHandlers(table);
    RegisterOnlineTimeHandlers(table);
    RegisterJukeboxHandlers(table);
    return table;
}

void Dispatch(const HandlerTable& table, Context& ctx, const Frame& frame, UnservedIds& unserved)
{
    const std::string id = std::to_string(frame.id);
    // This comes before the lookup, so a plain frame can close a keyed session even when its id is
    // not served.
    if (ctx.session.keyed && !frame.encrypted && !IsPlainId(frame.id) && frame.id != kMsgKeyAnswer) {
        ctx.server.Close(ctx.session, "message " + id + " arrived plain after the key exchange");
        return;
    }
    const auto it = table.find(frame.id);
    if (it == table.end()) {
        // The insert succeeds only for an id not met before. RunDemo keeps one set for all its
        // clients, so a second client sending the same id adds no line.
        if (unserved.insert(frame.id).second) {
            const std::string line = ctx.session.Label() + " sent message " + id + ", which is not served: ignored";
            if (ctx.settings.log)
                ctx.settings.log(line);
            else
                std::fprintf(stderr, "devserver: %s\n", line.c_str());
        }
        return;
    }
    if (it->second.needsLogin && ctx.session.account.empty()) {
        ctx.server.Close(ctx.session, "message " + id + " before a login");
        return;
    }
    PayloadReader in(frame.payload);
    it->second.run(ctx, in);
}

bool IsPlainId(std::uint16_t id)
{
    // The ids are not in order, so the search has to be a linear one.
    static constexpr std::uint16_t kPlain[] = {1000, 1007, 1002, 1009, 1004, 10001, 2041,
                                               2039, 2066, 1011, 1013, 1015, 1006};
    return std::find(std::begin(kPlain), std::end(kPlain), id) != std::end(kPlain);
}

} // namespace devserver
