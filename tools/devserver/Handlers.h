/*
 * What a message handler sees: the world, the session whose message it
 * handles, and one send function that reaches the sender, the sender's
 * room or channel, or every logged-in client. Handlers are registered in a
 * table by message id, one file per message family; the server looks a
 * message up there, checks that its session may send it, and closes the
 * session of a client whose request does not read.
 */
#pragma once

#include "tools/devserver/Payload.h"
#include "tools/devserver/Settings.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace devserver {

// One client's place in the world, as the handlers keep it.
struct Session {
    int id = 0;
    bool keyed = false;         // the client's 2068 has arrived: it encrypts from now on
    std::string account;        // empty until a login is accepted
    bool inChannel = false;
    bool bannersShown = false;  // the world's banners go once a session, at its first channel
    std::uint16_t group = 0;
    std::uint16_t channel = 0;
    std::int32_t room = -1;     // negative: in no room
    std::uint8_t inputMode = 1; // 1 keyboard, 0 dance mat
    ActorState actor;           // standing at the origin until the client walks
    std::deque<std::chrono::steady_clock::time_point> chatTimes;  // the lines it said lately
    std::chrono::steady_clock::time_point loggedIn{};  // when its login was accepted
    // The desktop companion logs in as kind 1 where the game sends 0; its
    // online time counts from its channel entry and then from each report.
    bool companion = false;
    std::chrono::steady_clock::time_point onlineSince{};

    std::string Label() const;
};

enum class To { Sender, Room, Channel, Everyone };

// The sessions that a message from `from` addressed to `to` reaches:
// the sender alone; the logged-in sessions in the sender's room or
// channel (the sender included); or every logged-in session. A sender in
// no room or channel reaches nobody there.
std::vector<Session*> Route(const std::vector<Session*>& sessions, const Session& from, To to);

class ServerApi {
public:
    virtual void Send(const Session& from, To to, std::uint16_t id, const Bytes& payload) = 0;
    virtual void Close(Session& session, const std::string& reason) = 0;
    virtual std::vector<Session*> Sessions() = 0;

protected:
    ~ServerApi() = default;
};

struct Context {
    World& world;
    const ServerSettings& settings;
    ServerApi& server;
    Session& session;

    void Reply(std::uint16_t id, const Bytes& payload) { server.Send(session, To::Sender, id, payload); }
    void Send(To to, std::uint16_t id, const Bytes& payload) { server.Send(session, to, id, payload); }
    // True when the request read whole; otherwise the session is closed
    // with the reason and the handler must stop.
    bool Finish(std::uint16_t id, const PayloadReader& in);
};

struct Handler {
    void (*run)(Context&, PayloadReader&) = nullptr;
    bool needsLogin = true;
};

using HandlerTable = std::map<std::uint16_t, Handler>;

// Every family's handlers.
HandlerTable BuildHandlerTable();

void RegisterSessionHandlers(HandlerTable& table);
void RegisterLoginHandlers(HandlerTable& table);
void RegisterNewPlayerHandlers(HandlerTable& table);
void RegisterChannelHandlers(HandlerTable& table);
void RegisterPlayerHandlers(HandlerTable& table);
void RegisterItemHandlers(HandlerTable& table);
void RegisterFamilyHandlers(HandlerTable& table);
void RegisterMailHandlers(HandlerTable& table);
void RegisterMarriageHandlers(HandlerTable& table);
void RegisterRoomHandlers(HandlerTable& table);
void RegisterRoomPlayHandlers(HandlerTable& table);
void RegisterSongPlayHandlers(HandlerTable& table);
void RegisterResultHandlers(HandlerTable& table);
void RegisterPlaylistHandlers(HandlerTable& table);
void RegisterOptionHandlers(HandlerTable& table);
void RegisterServerConfigHandlers(HandlerTable& table);
void RegisterNoticeHandlers(HandlerTable& table);
void RegisterLobbyHandlers(HandlerTable& table);
void RegisterChatHandlers(HandlerTable& table);
void RegisterCatalogueHandlers(HandlerTable& table);
void RegisterShopHandlers(HandlerTable& table);
void RegisterProfileHandlers(HandlerTable& table);
void RegisterPieceHandlers(HandlerTable& table);
void RegisterRadarHandlers(HandlerTable& table);
void RegisterMatchHandlers(HandlerTable& table);
void RegisterLotteryHandlers(HandlerTable& table);
void RegisterHouseHandlers(HandlerTable& table);
void RegisterOnlineTimeHandlers(HandlerTable& table);
void RegisterJukeboxHandlers(HandlerTable& table);

// Pushes of the notice family: the bulletin after a game's login or once a
// companion has its server configuration, the world's banners to a player
// entering a channel.
void PushBulletin(Context& ctx);
void PushBanners(Context& ctx);

// A session leaves the world: its channel place and its account's presence.
void LeaveWorld(Context& ctx);

// A session leaves its channel, if it is in one, and its room there first:
// the channel's count goes down and its other users hear of it.
void LeaveChannel(Context& ctx);

// Whether a chat line of any kind may go out: not empty, not longer than
// a chat line, and not one too many for the sender's recent lines, which
// it then counts.
bool MayChat(Context& ctx, const std::string& text);

// The other users of the session's channel hear that its player came in,
// or that he went into a room or back to the lobby.
void TellArrival(Context& ctx);
void TellPlace(Context& ctx);

// A session leaves its room, if it is in one: its seat is freed, the others
// there hear of it and the channel sees the room change or go.
void LeaveRoom(Context& ctx);

// The life of the world's rooms between the clients' messages: their
// walkers take their next step when it is due, seen by whoever is there.
void AnimateRooms(World& world, const ServerSettings& settings, ServerApi& server);

// The players the world seated dance the songs started in their rooms as
// their clients would, each step when it is due.
void PlayRobots(World& world, const ServerSettings& settings, ServerApi& server);

// The results of every song that owes them go out: its first result
// window asked 10 s ago, or the last dancer it waited for has gone.
void SendDueResults(World& world, const ServerSettings& settings, ServerApi& server);

// The match begins when its time has come, and is over once no match
// room holds a player with a client: the players it found no seat for are
// sent back from the match lobby.
void RunMatch(World& world, const ServerSettings& settings, ServerApi& server);

// The ids that came without a handler to take them, each logged once: a
// client may use a screen whose messages the server does not serve yet,
// and its player must not be cut off for that nor the log flooded.
using UnservedIds = std::set<std::uint16_t>;

// Runs the frame's handler for the context's session. It closes the session
// when the frame comes plain though the session encrypts, or when it needs
// a login the session lacks; an id no handler takes is logged the first
// time `unserved` meets it and otherwise ignored.
void Dispatch(const HandlerTable& table, Context& ctx, const Frame& frame, UnservedIds& unserved);

// The configuration file as the payloads of 2072 pieces of at most
// `pieceBytes` file bytes each; one "nothing follows" piece for no file.
std::vector<Bytes> ServerConfigPieces(const Bytes& file, std::size_t pieceBytes);

// The ids a client always sends in plain, even after the key exchange.
bool IsPlainId(std::uint16_t id);

} // namespace devserver
