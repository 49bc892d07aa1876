// The channel lobby of the sample installation with a full channel: all 200
// room slots taken (every fifth a diamond room, every third playing), the
// all-rooms view in use, and each of the three chat panes holding its 50
// rows, the first pane shown. One frame is the client's: the UI
// manager's and the screen's updates, the background, panel and main
// passes and the fade, ending in glFinish so that what the software
// rasteriser leaves for later is not hidden in the next frame; pass_cpu_ms
// is the main thread's CPU time in it without the clear, the present and
// the wait. The player has no record yet, so no avatar is drawn. The second
// benchmark is a new room announced on the full list: read, sorted into the
// list, and the five cells shown again.
#include "State/StateLobby.h"

#include "2DControl/CtlBase.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/QelUIMgr.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/ThreadCpu.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kRoomListAck = 2003, kRoomAddBC = 2006, kUserListAck = 2011, kChannelEnterAck = 2026,
                        kChannelLeaveAck = 2027;

Payload Room(std::uint32_t number, std::uint8_t state, std::uint8_t ring, std::uint32_t order)
{
    Payload p;
    p.u32(number).u8(state).str(gbk::FromUtf8("舞蹈房间") + std::to_string(number)).u8(ring).u32(order);
    p.u8(number % 4 == 0).u8(number % 2).u8(std::uint8_t(number % 7)).u8(0);
    p.u8(std::uint8_t(1 + number % 6)).u8(std::uint8_t(number % 3)).u8(6).u32(0).u8(std::uint8_t(number % 3));
    return p.u8(0).u8(0).u8(0);
}

struct Lobby {
    bench_support::InstalledDevice device;
    std::optional<CFrameTimer> frame;
    std::optional<CUIPicMgr> pictures;
    std::optional<CFontMgr> fonts;
    std::optional<CQelUIMgr> ui;
    std::optional<CGameConfig> config;
    std::optional<CRoomState> room;
    std::optional<CPlayerMgr> players;
    std::optional<CItemSlotList> items;
    std::optional<CMailList> mail;
    std::optional<RecordingNet> net;
    std::optional<CStateMgr> states;
    CStateLobby* lobby = nullptr;
    std::uint64_t passNs = 0;
    bool ok = false;

    Lobby()
    {
        if (!device.ok)
            return;
        device.r2d->SetBatching(false);
        frame.emplace();
        frame->Update();
        pictures.emplace();
        // Loaded at start-up in the client; the lobby's own at its entry.
        for (const char* folder : {"logindlg\\", "lobbydlg\\", "expressions\\", "tips\\"})
            pictures->LoadPics(folder);
        fonts.emplace();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        ui.emplace();
        ui->Initialize();
        config.emplace();
        room.emplace();
        players.emplace();
        items.emplace();
        mail.emplace();
        net.emplace();
        net->SetConnected(true);
        states.emplace();
        states->ChangeState(3);
        for (int i = 0; i < 1000 && !lobby; ++i) {
            Frame();
            IState* current = states->GetCurrentState();
            if (current && current->GetPhase() == IState::kRunning)
                lobby = dynamic_cast<CStateLobby*>(current);
        }
        if (!lobby)
            return;
        // The full channel: a diamond room in every fifth slot, every third
        // playing.
        Payload list;
        list.u32(CRoomList::kRoomCount).u8(0);
        for (std::uint32_t n = 0; n < CRoomList::kRoomCount; ++n) {
            const Payload r = Room(n, n % 3 == 0 ? 2 : 1, n % 5 == 0 ? 2 : 0, n);
            list.bytes.insert(list.bytes.end(), r.bytes.begin(), r.bytes.end());
        }
        Receive(kRoomListAck, list);
        if (CCtlBase* all = ui->FindControl("showallroom"))
            all->GetClickList().Fire3(1, all, 0);
        for (int pane = 0; pane < CScreenChat::kPaneCount; ++pane)
            for (int row = 0; row < CScreenChat::kMaxRows; ++row)
                lobby->GetChat().AddChatLine(CScreenChat::EPane(pane),
                                             gbk::FromUtf8("舞者") + std::to_string(row) +
                                                 gbk::FromUtf8("：今晚一起跳舞吧，房间已经开好了"),
                                             0xFFFFFFFF);
        // The panes' opening fades and the entry's wait box are over.
        ui->CloseTopDialog();
        for (int i = 0; i < 100; ++i)
            Frame();
        passNs = 0;
        ok = lobby->GetRoomList().IsComplete();
    }
    ~Lobby()
    {
        states.reset();
        net.reset();
        mail.reset();
        items.reset();
        players.reset();
        room.reset();
        config.reset();
        if (ui)
            ui->Shutdown();
        ui.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        frame.reset();
    }

    void Receive(std::uint16_t id, const Payload& payload)
    {
        CMsg message = payload.Msg(id);
        states->OnMessage(message);
    }

    void Frame()
    {
        frame->Tick();
        std::uint64_t start = bench_support::ThreadCpuNs();
        ui->Update();
        states->Update();
        std::uint64_t pass = bench_support::ThreadCpuNs() - start;
        device.render->BeginScene();
        device.render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f);
        start = bench_support::ThreadCpuNs();
        ui->RenderBackground();
        ui->RenderPanels();
        states->Render();
        ui->Render();
        ui->RenderFade();
        passNs += pass + (bench_support::ThreadCpuNs() - start);
        device.render->EndScene();
        device.render->SwapBuffers();
        glFinish();
    }
};

Lobby* Shared()
{
    static Lobby lobby;
    return lobby.ok ? &lobby : nullptr;
}

void BM_LobbyFrame(benchmark::State& state)
{
    Lobby* lobby = Shared();
    if (!lobby) {
        state.SkipWithError("no display, device, font or sample installation");
        return;
    }
    const std::uint64_t before = lobby->passNs;
    for (auto _ : state)
        lobby->Frame();
    state.counters["pass_cpu_ms"] = double(lobby->passNs - before) / 1e6 / double(state.iterations());
}

void BM_LobbyRoomAdded(benchmark::State& state)
{
    Lobby* lobby = Shared();
    if (!lobby) {
        state.SkipWithError("no display, device, font or sample installation");
        return;
    }
    // A diamond room of a changing order comes in a changing slot, so that
    // every message moves a room through the sorted list.
    std::vector<CMsg> added;
    for (std::uint32_t n = 0; n < CRoomList::kRoomCount; ++n)
        added.push_back(Room((n * 37) % CRoomList::kRoomCount, 1, 2, n * 7919u).Msg(kRoomAddBC));
    std::size_t next = 0;
    for (auto _ : state) {
        lobby->states->OnMessage(added[next]);
        next = (next + 1) % added.size();
    }
}

// The channel's players in user-list answers of at most 250 (a frame holds
// 8 KB): read by the player manager and, after the last, listed in
// "AllUserList"; both emptied again outside the timing, the local player
// kept.
Payload UserList(std::uint32_t first, std::uint32_t count, bool more)
{
    Payload p;
    p.u32(count).u8(more ? 1 : 0);
    for (std::uint32_t n = first; n < first + count; ++n)
        p.str(gbk::FromUtf8("舞者") + std::to_string(n)).u32(n % 90).u8(n % 2).u8(n % 3 == 0 ? 0 : 1)
            .i32(n % 4 == 0 ? std::int32_t(n % 200) : -1).i32(0x7FFFFFFF);
    return p;
}

std::vector<CMsg> UserListPieces(std::uint32_t players)
{
    constexpr std::uint32_t kPiece = 250;
    std::vector<CMsg> pieces;
    for (std::uint32_t first = 0; first < players; first += kPiece) {
        const std::uint32_t count = std::min(kPiece, players - first);
        pieces.push_back(UserList(first, count, first + count < players).Msg(kUserListAck));
    }
    return pieces;
}

void ResetUsers(Lobby& lobby)
{
    lobby.players->Clear();
    SUserInfo me;
    me.nickname = "Dancer";
    lobby.players->AddPlayer(me, true, true);
    if (CCtlReportList* list = lobby.lobby->GetUserLists().GetList(CUserLists::kAllUsers))
        list->Clear();
}

void BM_LobbyUserListFilled(benchmark::State& state)
{
    Lobby* lobby = Shared();
    if (!lobby) {
        state.SkipWithError("no display, device, font or sample installation");
        return;
    }
    const std::vector<CMsg> pieces = UserListPieces(std::uint32_t(state.range(0)));
    std::vector<CMsg> messages;
    std::int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetUsers(*lobby);
        messages = pieces;
        state.ResumeTiming();
        for (CMsg& message : messages)
            lobby->states->OnMessage(message);
        rows = lobby->lobby->GetUserLists().GetList(CUserLists::kAllUsers)->GetRowCount();
    }
    state.counters["rows"] = double(rows);
}

// The player manager's share of the same: the pieces read into its records
// alone.
void BM_PlayerMgrUserListRead(benchmark::State& state)
{
    Lobby* lobby = Shared();
    if (!lobby) {
        state.SkipWithError("no display, device, font or sample installation");
        return;
    }
    const std::vector<CMsg> pieces = UserListPieces(std::uint32_t(state.range(0)));
    std::vector<CMsg> messages;
    for (auto _ : state) {
        state.PauseTiming();
        ResetUsers(*lobby);
        messages = pieces;
        state.ResumeTiming();
        for (CMsg& message : messages)
            lobby->players->OnMessage(message);
    }
    ResetUsers(*lobby);
}

// One player entering the full channel, placed in entering order (every
// third on a dance mat, placed near the top), and leaving again outside
// the timing.
void BM_LobbyUserEntered(benchmark::State& state)
{
    Lobby* lobby = Shared();
    if (!lobby) {
        state.SkipWithError("no display, device, font or sample installation");
        return;
    }
    ResetUsers(*lobby);
    for (CMsg& piece : UserListPieces(500))
        lobby->states->OnMessage(piece);
    std::vector<CMsg> entering, leaving;
    for (std::uint32_t n = 0; n < 30; ++n) {
        const std::string name = "Guest" + std::to_string(n);
        entering.push_back(Payload().str(name).u32(n).u8(n % 2).u8(n % 3 == 0 ? 0 : 1).i32(0x7FFFFFFF)
                               .Msg(kChannelEnterAck));
        leaving.push_back(Payload().str(name).Msg(kChannelLeaveAck));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        entering[next].Clear();
        lobby->states->OnMessage(entering[next]);
        state.PauseTiming();
        leaving[next].Clear();
        lobby->states->OnMessage(leaving[next]);
        next = (next + 1) % entering.size();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_LobbyUserListFilled)->Arg(500)->ArgName("players")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PlayerMgrUserListRead)->Arg(500)->ArgName("players")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_LobbyUserEntered)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_LobbyFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LobbyRoomAdded)->Unit(benchmark::kMicrosecond)->Repetitions(5);
