/*
 * The demo world as players meet in it: real clients, each under a virtual
 * X server of its own with its own folders and installation, logged in
 * through the login form to one development server playing its demo world,
 * and the places of the lobby and the room they click. The lobby's and the
 * room's end-to-end tests share it.
 */
#pragma once

#include "tests/e2e/LobbySelScript.h"
#include "tests/e2e/NoteScript.h"

#include <algorithm>

namespace e2e {

// The lobby's places, in window coordinates.
constexpr int kCreateRoomX = 66, kQuickJoinX = 168, kRoomButtonsY = 78;
constexpr int kCellX = 250, kCellY0 = 126, kCellStep = 56;
constexpr int kRoomScrollDownX = 513, kRoomScrollDownY = 367;
constexpr int kChatX = 18, kChatY = 428, kChatW = 504, kChatH = 128;
constexpr int kChatEditX = 188, kChatEditY = 574;
constexpr int kSpeakerX = 460, kSpeakerY = 574;
// The create-room dialog's name and password, and its OK.
constexpr int kCreateNameX = 437, kCreateNameY = 258, kCreatePasswordY = 296;
constexpr int kCreateOkX = 334, kCreateOkY = 373;
// The password dialog's field and OK.
constexpr int kPasswordX = 400, kPasswordY = 299, kPasswordOkX = 340, kPasswordOkY = 346;
// The quick join's first four mode icons.
inline int QuickIconX(int icon) { return 295 + 70 * icon; }
constexpr int kQuickIconY = 263;
// The Yes/No box's No.
constexpr int kBoxNoX = 456, kBoxNoY = 367;
// The room's leave button, its ready or start button, and its first seat
// column (the dancer seats 0 to 2).
constexpr int kLeaveRoomX = 754, kLeaveRoomY = 24;
constexpr int kReadyStartX = 740, kReadyStartY = 550;
// The room's first two team buttons (A and B).
constexpr int kTeamAX = 522, kTeamBX = 572, kTeamY = 544;
// The song's result window: OK and the replay's save button.
constexpr int kResultOkX = 664, kResultOkY = 469, kSaveReplayX = 548, kSaveReplayY = 525;
constexpr int kSeatColumnX = 4, kSeatColumnY = 52;
constexpr int kSeatColumnX2 = 676;
// The room's "旁观" button, where an onlooker finds "参加游戏".
constexpr int kLookPlayX = 548, kLookPlayY = 576;

// One player's client, with its own X server, folders and installation.
class Client {
public:
    Client(const std::filesystem::path& dir, std::string account) : m_dir(dir), m_account(std::move(account))
    {
        m_env = ClientEnv(dir / "home");
        m_env.push_back("TARNWICK_TEST_NOTE_LOG=" + (dir / "note.txt").string());
        CopyInstall(dir / "game");
        // The rooms name their songs from the song list, and the songs play
        // their music and charts.
        std::filesystem::create_directories(dir / "game" / "music");
        std::filesystem::copy(BuiltProgram("install") / "music", dir / "game" / "music",
                              std::filesystem::copy_options::recursive);
    }

    // Plays on the virtual mat, which takes its buttons from MatFile(), and
    // chooses the mat at the server selection; before Start.
    void UseMat()
    {
        m_onMat = true;
        WriteFileBytes(MatFile(), "");
        m_env.push_back("TARNWICK_TEST_VIRTUAL_MAT=" + MatFile().string());
    }
    // A "NAME=value" for the client's environment; before Start.
    void AddEnv(const std::string& variable) { m_env.push_back(variable); }
    std::filesystem::path MatFile() const { return m_dir / "mat.txt"; }
    std::filesystem::path NoteLogFile() const { return m_dir / "note.txt"; }
    const std::filesystem::path& Dir() const { return m_dir; }

    bool Start(const std::string& port)
    {
        m_x = std::make_unique<PrivateXServer>();
        if (m_x->Name().empty())
            return false;
        auto env = m_env;
        env.push_back("TARNWICK_TEST_SKIP_WEB_PAGE=1");
        env.push_back("DISPLAY=" + m_x->Name());
        if (!m_process.Start({BuiltProgram("Tarnwick/Tarnwick").string(), "127.0.0.1", port, "0"}, m_dir / "game",
                             env, m_dir / "client.txt"))
            return false;
        m_player = std::make_unique<Player>(m_x->Name());
        return m_player->Ok() && m_player->FindWindow(20s);
    }

    // Through the login form, the password the account's name.
    bool LogIn()
    {
        if (!Within(30s, [&] { return LoginFormShown(P()); }))
            return false;
        std::this_thread::sleep_for(1500ms);
        P().Focus();
        P().Click(kUserX, kUserY);
        P().Type(m_account);
        P().Key(XK_Tab);
        P().Type(m_account);
        P().Key(XK_Return);
        return true;
    }

    // Through the login form and the server selection into a channel (0:
    // the first) of the group (0: the first).
    bool EnterLobby(int group = 0, int channel = 0) { return LogIn() && EnterChannel(group, channel); }

    // From the server selection, once it comes, into a channel of the group.
    bool EnterChannel(int group = 0, int channel = 0)
    {
        if (!Shows([&] { return P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); }, "lobbysel_servers.png", 30s))
            return false;
        std::this_thread::sleep_for(500ms);
        if (m_onMat) {
            P().Click(kMatX, kModeY);
            if (!Shows([&] { return P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); },
                       "lobbysel_servers_mat.png", 30s))
                return false;
        }
        return IntoChannel(P(), group, channel);
    }

    Player& P() { return *m_player; }
    std::string Log() { return ReadFileBytes(m_dir / "client.txt"); }
    platform::Image Chat() { return P().Shot(kChatX, kChatY, kChatW, kChatH); }
    // The whole text of a box, which the lobby's longer notices fill.
    platform::Image Box() { return P().Shot(256, 244, 288, 96); }
    platform::Image Cell(int i) { return P().Shot(kCellX - 232, kCellY0 + kCellStep * i - 26, 480, 52); }
    // The room's buttons of the top bar, the same in every room.
    platform::Image RoomButtons() { return P().Shot(484, 7, 306, 34); }
    // The name band under a dancer seat's portrait, seats 0 to 2 in the
    // left column and 3 to 5 in the right.
    platform::Image SeatNames(int seat)
    {
        return P().Shot(SeatCardX(seat), SeatCardY(seat) + 84, 108, 30);
    }
    // The name band alone, inside its seat's card: the card's rounded
    // corners and the gaps between the cards let the stage behind show.
    platform::Image SeatBand(int seat) { return P().Shot(SeatCardX(seat) + 4, SeatCardY(seat) + 86, 100, 23); }
    // A dancer seat's card, the portrait, its marks and the name band,
    // inside its rounded corners.
    platform::Image SeatCard(int seat) { return P().Shot(SeatCardX(seat) + 4, SeatCardY(seat) + 4, 100, 104); }
    static int SeatCardX(int seat) { return (seat < 3 ? kSeatColumnX : kSeatColumnX2) + 6; }
    static int SeatCardY(int seat) { return kSeatColumnY + 4 + 114 * (seat % 3); }
    // The middle of a dancer seat's portrait.
    static int PortraitX(int seat) { return SeatCardX(seat) + 54; }
    static int PortraitY(int seat) { return SeatCardY(seat) + 44; }

    // The room's look-on and dance button, "旁观" or "参加游戏", with the
    // pointer moved off it first: the button that takes the clicked one's
    // place is lit by a pointer that has not moved since.
    platform::Image LookPlay()
    {
        static int nudge = 0;
        P().MoveTo(400, 200 + (nudge ^= 1));
        return P().Shot(kLookPlayX - 46, kLookPlayY - 12, 92, 24);
    }
    // A click on it, and the pointer off it again.
    void ClickLookPlay()
    {
        P().Click(kLookPlayX, kLookPlayY);
        P().MoveTo(400, 200);
    }

    void Stop() { m_process.Kill(); }

    // The client closed and started again on the folders its first run
    // left, with `env` added, at its login form.
    bool Restart(const std::string& port, const std::vector<std::string>& env)
    {
        m_process.Kill();
        // The window's connection goes before its X server does.
        m_player.reset();
        m_x.reset();
        m_env.insert(m_env.end(), env.begin(), env.end());
        return Start(port);
    }

private:
    std::filesystem::path m_dir;
    std::string m_account;
    std::vector<std::string> m_env;
    bool m_onMat = false;
    std::unique_ptr<PrivateXServer> m_x;
    std::unique_ptr<Player> m_player;
    ChildProcess m_process;
};

// Whether the log's chart clock has left the count-in and runs.
inline bool ClockRuns(const NoteLog& log) { return log.clock.size() > 3 && log.clock.back().second > -150.0; }

// Waits until `c`'s chart clock runs; the log, or what it held at the limit.
inline NoteLog ChartClock(Client& c, std::chrono::seconds limit)
{
    NoteLog log;
    Within(limit, [&] {
        log = ReadLog(c.NoteLogFile());
        return ClockRuns(log);
    });
    return log;
}

// Once the dancer's chart clock runs, his first `hits` notes pressed on the
// virtual mat on their beat, each for a perfect; no key after them.
inline void HitFirstNotesOnTheMat(Client& dancer, std::size_t hits)
{
    const NoteLog noteLog = ChartClock(dancer, 90s);
    ASSERT_TRUE(ClockRuns(noteLog)) << "the chart clock did not run";
    float bpm = 0;
    const auto notes = ReadRoomNotes(dancer.Dir() / "game" / "music" / noteLog.chart,
                                     BuiltProgram("tools/devserver/charts"), false, bpm);
    ASSERT_GT(notes.size(), hits + 30) << noteLog.chart;
    const std::vector<Step> steps(hits, Step{0, CNewNote::kPerfect});
    const double ticksPerMs = TicksPerMs(bpm);
    const auto button = [&](int lane, bool down) {
        std::ofstream out(dancer.MatFile(), std::ios::app);
        out << lane << (down ? " 1\n" : " 0\n");
    };
    PlaySteps(notes, steps, TickZero(noteLog, ticksPerMs), ticksPerMs, [&](int lane) { button(lane, true); },
              [&](int lane) { button(lane, false); });
}

// Once the dancer's chart clock runs (within 90 s), every note of his chart
// due before `untilMs` pressed on the virtual mat on its beat, each for a
// perfect, from a thread of its own while the case goes on; the last step
// is waited for when this goes. Started() tells whether the clock ran.
class MatSteps {
public:
    MatSteps(Client& dancer, double untilMs)
    {
        const NoteLog noteLog = ChartClock(dancer, 90s);
        if (noteLog.clock.empty())
            return;
        float bpm = 0;
        m_notes = ReadRoomNotes(dancer.Dir() / "game" / "music" / noteLog.chart,
                                BuiltProgram("tools/devserver/charts"), false, bpm);
        const double ticksPerMs = TicksPerMs(bpm);
        const double zero = TickZero(noteLog, ticksPerMs);
        std::vector<Step> steps;
        for (const Note& n : m_notes)
            if (n.tick / ticksPerMs < untilMs)
                steps.push_back({0, CNewNote::kPerfect});
        const std::filesystem::path mat = dancer.MatFile();
        m_thread = std::thread([this, mat, steps = std::move(steps), zero, ticksPerMs] {
            PlaySteps(m_notes, steps, zero, ticksPerMs,
                      [&](int lane) { std::ofstream(mat, std::ios::app) << lane << " 1\n"; },
                      [&](int lane) { std::ofstream(mat, std::ios::app) << lane << " 0\n"; });
        });
    }
    ~MatSteps()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    MatSteps(const MatSteps&) = delete;
    MatSteps& operator=(const MatSteps&) = delete;
    bool Started() const { return m_thread.joinable(); }

private:
    std::vector<Note> m_notes;
    std::thread m_thread;
};

// The client's whole window kept as "<prefix>_<account>_<name>.png" where
// TARNWICK_KEEP_ACTUAL names a folder, for looking at.
inline void KeepWindow(Client& c, const std::string& prefix, const std::string& name)
{
    if (const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL"))
        render_test::SavePng(
            (std::filesystem::path(keep) / (prefix + "_" + c.Dir().filename().string() + "_" + name + ".png")).string(),
            c.P().Shot());
}

// The lines of the server's trace that begin with `prefix` ("to session 2
// (dancer): 4034 01"), counted.
inline int Traced(const std::string& log, const std::string& prefix)
{
    int n = 0;
    for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        n += at == 0 || log[at - 1] == '\n';
    return n;
}

// The song screen's panels and the result window are glass over the stage,
// whose dancers and lights move behind them: only the reference's bright
// pixels, its text and digits, are compared.
inline bool BesideText(std::uint32_t want, std::uint32_t)
{
    const std::uint32_t r = want >> 16 & 0xFF, g = want >> 8 & 0xFF, b = want & 0xFF;
    return std::max({r, g, b}) < 230;
}

// The result window's rows (0 the first) and the banner under them.
inline platform::Image ResultRow(Client& c, int row) { return c.P().Shot(72, 128 + 51 * row, 656, 46); }
inline platform::Image ResultBanner(Client& c) { return c.P().Shot(280, 336, 240, 80); }
// The name in a row: too small a part of the row to be missed in it.
inline platform::Image ResultName(Client& c, int row) { return c.P().Shot(130, 140 + 51 * row, 72, 20); }

class DemoWorldTest : public TempDirTest {
protected:
    // The server on the demo world, then a client for each account, logged
    // in one after the other and brought into the lobby. False when they
    // cannot run here (no Xvfb) or a client failed on the way, which is
    // reported.
    // The server traces the frames of the `traced` ids ("4033,4034"; none
    // when empty), the accounts of `onMat` play on the virtual mat, and the
    // clients enter the lobby of `group`.
    bool Meet(const std::vector<std::string>& accounts, int group = 0, const std::string& traced = {},
              const std::vector<std::string>& onMat = {})
    {
        if (!StartServer(traced))
            return false;
        for (const std::string& account : accounts)
            if (!AddClient(account, std::find(onMat.begin(), onMat.end(), account) != onMat.end()))
                return false;
        // Once the clients run, not reaching the lobby is the client's fault.
        for (auto& c : m_clients)
            if (!c->EnterLobby(group)) {
                ADD_FAILURE() << "did not enter the lobby: " << Logs();
                return false;
            }
        return true;
    }

    // The server on the demo world (or on `world`), tracing the frames of
    // the `traced` ids, with the options `more` after the others.
    bool StartServer(const std::string& traced = {}, const std::filesystem::path& world = {},
                     const std::vector<std::string>& more = {})
    {
        m_port = FreePort();
        if (m_port.empty())
            return false;
        const auto install = BuiltProgram("install");
        std::vector<std::string> command = {BuiltProgram("tools/devserver/devserver").string(), "--port", m_port,
                                            "--install", (install / "install.cfg").string(), "--world",
                                            (world.empty() ? install / "world.txt" : world).string()};
        if (!traced.empty())
            command.insert(command.end(), {"--trace", traced});
        command.insert(command.end(), more.begin(), more.end());
        if (!m_server.Start(command, Dir(), ClientEnv(Dir() / "server-home"), Dir() / "server.txt"))
            return false;
        return Within(5s, [&] { return ReadFileBytes(Dir() / "server.txt").find("listening on") != std::string::npos; });
    }
    // A client of the account started against the server, in a folder of
    // its own (`folder`, the account's name when empty), with `env` added
    // to its environment, at its login form.
    bool AddClient(const std::string& account, bool onMat = false, const std::string& folder = {},
                   const std::vector<std::string>& env = {})
    {
        m_clients.push_back(std::make_unique<Client>(Dir() / (folder.empty() ? account : folder), account));
        if (onMat)
            m_clients.back()->UseMat();
        for (const std::string& variable : env)
            m_clients.back()->AddEnv(variable);
        return m_clients.back()->Start(m_port);
    }

    void TearDown() override
    {
        for (auto& c : m_clients)
            c->Stop();
        m_server.Kill();
        TempDirTest::TearDown();
    }

    Client& C(std::size_t i) { return *m_clients.at(i); }
    std::string ServerLog() { return ReadFileBytes(Dir() / "server.txt"); }

    std::string Logs()
    {
        std::string out = ReadFileBytes(Dir() / "server.txt");
        for (auto& c : m_clients)
            out += c->Log();
        return out;
    }

    static int CellY(int cell) { return kCellY0 + kCellStep * cell; }
    static platform::Image Speaker(Client& c) { return c.P().Shot(398, 562, 124, 24); }

    // The box each account finds on entering the lobby, answered No.
    void AnswerEntryBox(Client& c, const std::string& picture)
    {
        ASSERT_TRUE(Shows([&] { return c.Box(); }, picture, 40s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(c, picture, kBoxNoX, kBoxNoY));
    }

    // The box showing `picture` closed by the button at x, y, clicked again
    // while the box shows: it takes no click until it has opened. A moment
    // more for its closing to end.
    void CloseBox(Client& c, const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(GoneAfter([&] { c.P().Click(x, y); }, [&] { return c.Box(); }, picture, 5s, 3)) << Logs();
        std::this_thread::sleep_for(500ms);
    }

    // The box showing `picture`, answered by the button at x, y.
    void Answer(Client& c, const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return c.Box(); }, picture, 30s)) << Logs();
        ASSERT_NO_FATAL_FAILURE(CloseBox(c, picture, x, y));
    }
    // A click into the field at x, y, then `text` typed.
    static void Type(Client& c, int x, int y, const std::string& text)
    {
        c.P().Click(x, y);
        c.P().Type(text);
    }

    // A field of a dialog just opened given `text`: the dialog takes no
    // input until it has opened, which a loaded machine can draw a frame or
    // two before it is done, so the text is typed again, the field emptied
    // first, until the field (as `field` shoots it) shows more than before,
    // or, where `shown` names its picture, shows the whole text: a pane that
    // has opened can still drop the first of the keys.
    static void TypeInto(Client& c, int x, int y, const std::string& text,
                         const std::function<platform::Image()>& field, const std::string& shown = {})
    {
        const auto empty = field().pixels;
        for (int attempt = 0; attempt < 3; ++attempt) {
            c.P().Click(x, y);
            c.P().Key(XK_End);
            for (int i = 0; i < 10; ++i)
                c.P().Key(XK_BackSpace);
            c.P().Type(text);
            if (shown.empty() ? Within(3s, [&] { return field().pixels != empty; }) : bool(Shows(field, shown, 3s)))
                return;
        }
    }

    // By the create-room button, the name and password typed and OK; the
    // creator lands in the room. The button opens one dialog, and none
    // before the room list has come.
    void CreateRoom(Client& c, const std::string& name, const std::string& password)
    {
        const auto dialog = [&] { return c.P().Shot(230, 200, 340, 200); };
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kCreateRoomX, kRoomButtonsY); }, dialog,
                               "lobbydemo_create_dialog.png", 5s, 3))
            << Logs();
        TypeInto(c, kCreateNameX, kCreateNameY, name,
                 [&] { return c.P().Shot(kCreateNameX - 100, kCreateNameY - 8, 200, 16); });
        if (!password.empty())
            TypeInto(c, kCreateNameX, kCreatePasswordY, password,
                     [&] { return c.P().Shot(kCreateNameX - 100, kCreatePasswordY - 8, 200, 16); });
        c.P().Click(kCreateOkX, kCreateOkY);
        ASSERT_TRUE(Shows([&] { return c.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    }

    // The song's result window left by its OK button once the results
    // have enabled it; the screen goes back to the room.
    void LeaveResultWindow(Client& c, std::chrono::seconds limit)
    {
        c.P().MoveTo(400, 200);
        const auto ok = [&] { return c.P().Shot(kResultOkX - 52, kResultOkY - 15, 104, 30); };
        ASSERT_TRUE(Shows(ok, "songend_ok_button.png", limit)) << Logs();
        // Clicked again while it shows, the pointer moved off it so that it
        // is not lit: the window leaves once.
        ASSERT_TRUE(GoneAfter(
            [&] {
                c.P().Click(kResultOkX, kResultOkY);
                c.P().MoveTo(400, 200);
            },
            ok, "songend_ok_button.png", 10s, 3))
            << Logs();
    }

    // By the room's leave button: the wait box, then the lobby. The button
    // is clicked again while the room's other buttons stand, the pointer
    // moved off it: the room asks once to leave. The leave button itself is
    // left out, since a loaded client can draw it lit by the pointer a frame
    // after the click, which looked like a room gone while the click had
    // been dropped.
    void LeaveRoom(Client& c)
    {
        c.P().MoveTo(400, 200);
        ASSERT_TRUE(Shows([&] { return c.RoomButtons(); }, "lobbydemo_room_buttons.png")) << Logs();
        const auto others = [&] { return c.P().Shot(484, 7, 230, 34); };
        const platform::Image room = others();
        ASSERT_TRUE(Retried(
            [&] {
                c.P().Click(kLeaveRoomX, kLeaveRoomY);
                c.P().MoveTo(400, 200);
            },
            [&] { return PixelsOff(room, others(), IsPetal) * 100 > room.pixels.size(); }, 15s, 2))
            << "the room still stands: " << Logs();
    }

    // Five steps down the room list: the waiting rooms' second page.
    void ScrollToLastPage(Client& c)
    {
        for (int i = 0; i < 5; ++i)
            c.P().Click(kRoomScrollDownX, kRoomScrollDownY);
    }

    // The last cell a page down, the last of the waiting rooms, shows
    // `cell`. A room may reach the list after the scroll, and a list not yet
    // come scrolls less: then another scroll finds it, at the list's end as
    // the first.
    ::testing::AssertionResult LastCellShows(Client& c, const std::string& cell)
    {
        return ShowsAfter([&] { ScrollToLastPage(c); }, [&] { return c.Cell(4); }, cell, 10s, 3);
    }

    // A double click on the last cell, which its room shows, until the room
    // shows: the lobby asks once to join.
    void JoinLastCell(Client& c)
    {
        ASSERT_TRUE(ShowsAfter([&] { c.P().DoubleClick(kCellX, CellY(4)); }, [&] { return c.RoomButtons(); },
                               "lobbydemo_room_buttons.png", 10s, 3))
            << Logs();
    }

    // Into the room "party" another player has just made, the last of the
    // waiting rooms, by a double click on its cell (as `cell` shows it) a
    // page down.
    void JoinNewRoom(Client& c, const std::string& cell = "lobbydemo_cell_party.png")
    {
        ASSERT_TRUE(LastCellShows(c, cell)) << Logs();
        ASSERT_NO_FATAL_FAILURE(JoinLastCell(c));
    }

    // A double click on the last cell's locked room and its password typed;
    // the lobby opens one password dialog.
    void EnterPassword(Client& c, const std::string& password)
    {
        ASSERT_TRUE(ShowsAfter([&] { c.P().DoubleClick(kCellX, CellY(4)); },
                               [&] { return c.P().Shot(250, 225, 300, 150); }, "lobbydemo_password_dialog.png", 5s, 3))
            << Logs();
        TypeInto(c, kPasswordX, kPasswordY, password,
                 [&] { return c.P().Shot(kPasswordX - 100, kPasswordY - 8, 200, 16); });
        // OK again while the dialog still stands as it was typed into: a
        // loaded client can drop a click that comes with the typing's last
        // frames. Its going changes most of its place, the caret only a few.
        const auto dialog = [&] { return c.P().Shot(250, 225, 300, 150); };
        const platform::Image typed = dialog();
        ASSERT_TRUE(Retried([&] { c.P().Click(kPasswordOkX, kPasswordOkY); },
                            [&] { return PixelsOff(typed, dialog()) > typed.pixels.size() / 4; }, 5s, 3))
            << Logs();
    }

    // A line typed into the chat field and sent with Enter; `click` first
    // puts the caret into the field.
    void Say(Client& c, const std::string& line, bool click = true)
    {
        if (click)
            c.P().Click(kChatEditX, kChatEditY);
        c.P().Type(line);
        c.P().Key(XK_Return);
    }

    // Empties the chat field that a whisper left ready for the same player.
    void ClearEdit(Client& c)
    {
        c.P().Click(kChatEditX, kChatEditY);
        c.P().Key(XK_End);
        for (int i = 0; i < 12; ++i)
            c.P().Key(XK_BackSpace);
    }

    // The quick join's dialog, a double click on one of its first four mode
    // icons. The button opens one dialog, and the double click is sent
    // again while the dialog stands, the pointer moved off the icon it
    // lights. A loaded client can read the two presses a long frame apart
    // as two clicks, which only choose the icon, and a chosen icon stays
    // lit: the dialog has gone once most of its place has changed, not
    // once it no longer looks quite as it opened.
    void QuickJoin(Client& c, int icon)
    {
        const auto dialog = [&] { return c.P().Shot(210, 155, 380, 290); };
        ASSERT_TRUE(ShowsAfter([&] { c.P().Click(kQuickJoinX, kRoomButtonsY); }, dialog, "lobbydemo_quick_join.png",
                               5s, 3))
            << Logs();
        const platform::Image open = dialog();
        ASSERT_TRUE(Retried(
            [&] {
                c.P().DoubleClick(QuickIconX(icon), kQuickIconY);
                c.P().MoveTo(400, 560);
            },
            [&] { return PixelsOff(open, dialog(), IsPetal) * 2 > open.pixels.size(); }, 5s, 3))
            << "the quick join's dialog still stands: " << Logs();
    }

    // sally's room "party", and dancer in it on the second seat.
    void MeetInARoom()
    {
        Client& sally = C(0);
        Client& dancer = C(1);
        ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
        ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
        ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "party", ""));
        ASSERT_NO_FATAL_FAILURE(JoinNewRoom(dancer));
        ASSERT_TRUE(Shows([&] { return sally.SeatBand(1); }, "roomdemo_band_dancer.png", 30s)) << Logs();
        ASSERT_TRUE(Shows([&] { return dancer.SeatBand(1); }, "roomdemo_band_dancer_own.png", 30s)) << Logs();
    }

    // dancer (the second client) presses "旁观" and sally (the first)
    // starts the room's song; once the server has told both its end, both
    // result windows show her row alone, "<prefix>_row_sally_alone.png",
    // and her name in it, "<prefix>_name_sally.png".
    void DancerLooksOnSallysSongToItsEnd(std::chrono::seconds songLimit, const std::string& prefix)
    {
        Client& sally = C(0);
        Client& dancer = C(1);
        ASSERT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_look_button.png", 30s)) << Logs();
        dancer.ClickLookPlay();
        ASSERT_TRUE(Shows([&] { return dancer.LookPlay(); }, "roomdemo_play_button.png", 30s)) << Logs();
        sally.P().Click(kReadyStartX, kReadyStartY);
        ASSERT_TRUE(Within(songLimit, [&] {
            const std::string log = ServerLog();
            return Traced(log, "to session 1 (sally): 4018") > 0 && Traced(log, "to session 2 (dancer): 4018") > 0;
        })) << Logs();
        std::this_thread::sleep_for(1s);
        for (Client* c : {&sally, &dancer}) {
            EXPECT_TRUE(Eventually([&] { return ResultRow(*c, 0); }, prefix + "_row_sally_alone.png", 20s,
                                   BesideText))
                << Logs();
            EXPECT_TRUE(Eventually([&] { return ResultName(*c, 0); }, prefix + "_name_sally.png", 5s, BesideText))
                << Logs();
        }
    }

    // Until a line of the trace begins with `prefix`.
    bool TracedWithin(std::chrono::milliseconds limit, const std::string& prefix)
    {
        return Within(limit, [&] { return Traced(ServerLog(), prefix) > 0; });
    }
    // The server traced a frame `way` ("from" or "to") the account's
    // session, whatever its number, that begins with `frame` ("5018 06000000").
    ::testing::AssertionResult Traces(const std::string& way, const std::string& account, const std::string& frame)
    {
        if (Within(15s, [&] { return TracedCount(way, account, frame) > 0; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not traced: " << way << " (" << account << "): " << frame;
    }
    // How many frames `way` the account's session, whatever its number, the
    // server has traced so far that begin with `frame`.
    int TracedCount(const std::string& way, const std::string& account, const std::string& frame)
    {
        const std::string tail = " (" + account + "): " + frame;
        int n = 0;
        std::istringstream lines(ServerLog());
        for (std::string line; std::getline(lines, line);)
            n += line.rfind(way + " session ", 0) == 0 && line.find(tail) != std::string::npos;
        return n;
    }

    ChildProcess m_server;
    std::string m_port;
    std::vector<std::unique_ptr<Client>> m_clients;
};

} // namespace e2e
