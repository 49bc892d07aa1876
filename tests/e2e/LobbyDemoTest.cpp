// The channel lobby as players use it together: two real clients, each
// under a virtual X server of its own, log in through the login form to one
// development server that plays its demo world, enter the first channel and
// meet there. They create rooms, open and locked, and join each other's,
// chat both ways, whisper, trip the flood check, speak through the
// loudspeaker and try the quick join, by mouse and keyboard alone; what
// each sees is compared with pictures of the panes and boxes.
#include "tests/e2e/LobbySelScript.h"

namespace {

using namespace e2e;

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
constexpr int kSeatColumnX = 4, kSeatColumnY = 52;

// One player's client, with its own X server, folders and installation.
class Client {
public:
    Client(const std::filesystem::path& dir, std::string account) : m_dir(dir), m_account(std::move(account))
    {
        m_env = ClientEnv(dir / "home");
        CopyInstall(dir / "game");
    }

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

    // Through the login form and the server selection into the first channel
    // of the first group.
    bool EnterLobby()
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
        if (!Shows([&] { return P().Shot(kServerPaneX, kPaneY, kServerPaneW, kPaneH); }, "lobbysel_servers.png", 30s))
            return false;
        std::this_thread::sleep_for(500ms);
        P().Click(ServerX(), ServerY(0));
        P().DoubleClick(ChannelX(), ChannelY(0));
        return true;
    }

    Player& P() { return *m_player; }
    std::string Log() { return ReadFileBytes(m_dir / "client.txt"); }
    platform::Image Chat() { return P().Shot(kChatX, kChatY, kChatW, kChatH); }
    // The whole text of a box, which the lobby's longer notices fill.
    platform::Image Box() { return P().Shot(256, 244, 288, 96); }
    platform::Image Cell(int i) { return P().Shot(kCellX - 232, kCellY0 + kCellStep * i - 26, 480, 52); }
    // The room's buttons of the top bar, the same in every room.
    platform::Image RoomButtons() { return P().Shot(484, 7, 306, 34); }
    // The name band under a dancer seat's portrait (seats 0 to 2).
    platform::Image SeatNames(int seat) { return P().Shot(kSeatColumnX + 6, kSeatColumnY + 4 + 114 * seat + 84, 108, 30); }

    void Stop() { m_process.Kill(); }

private:
    std::filesystem::path m_dir;
    std::string m_account;
    std::vector<std::string> m_env;
    std::unique_ptr<PrivateXServer> m_x;
    std::unique_ptr<Player> m_player;
    ChildProcess m_process;
};

class LobbyDemoTest : public TempDirTest {
protected:
    // The server on the demo world, then a client for each account, logged
    // in one after the other and brought into the lobby. False when they
    // cannot run here (no Xvfb) or a client failed on the way, which is
    // reported.
    bool Meet(const std::vector<std::string>& accounts)
    {
        const std::string port = FreePort();
        if (port.empty())
            return false;
        const auto install = BuiltProgram("install");
        if (!m_server.Start({BuiltProgram("tools/devserver/devserver").string(), "--port", port, "--install",
                             (install / "install.cfg").string(), "--world", (install / "world.txt").string()},
                            Dir(), ClientEnv(Dir() / "server-home"), Dir() / "server.txt"))
            return false;
        if (!Within(5s, [&] { return ReadFileBytes(Dir() / "server.txt").find("listening on") != std::string::npos; }))
            return false;
        for (const std::string& account : accounts) {
            m_clients.push_back(std::make_unique<Client>(Dir() / account, account));
            if (!m_clients.back()->Start(port))
                return false;
        }
        // Once the clients run, not reaching the lobby is the client's fault.
        for (auto& c : m_clients)
            if (!c->EnterLobby()) {
                ADD_FAILURE() << "did not reach the server selection: " << Logs();
                return false;
            }
        return true;
    }

    void TearDown() override
    {
        for (auto& c : m_clients)
            c->Stop();
        m_server.Kill();
        TempDirTest::TearDown();
    }

    Client& C(std::size_t i) { return *m_clients.at(i); }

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

    // The box showing `picture` closed by the button at x, y; a moment more
    // for its closing to end.
    void CloseBox(Client& c, const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        c.P().Click(x, y);
        ASSERT_TRUE(Within(10s, [&] { return !LooksLike(c.Box(), picture, false, IsPetal); }));
        std::this_thread::sleep_for(500ms);
    }

    // By the create-room button, the name and password typed and OK; the
    // creator lands in the room.
    void CreateRoom(Client& c, const std::string& name, const std::string& password)
    {
        c.P().Click(kCreateRoomX, kRoomButtonsY);
        ASSERT_TRUE(Shows([&] { return c.P().Shot(230, 200, 340, 200); }, "lobbydemo_create_dialog.png"));
        c.P().Click(kCreateNameX, kCreateNameY);
        c.P().Type(name);
        if (!password.empty()) {
            c.P().Click(kCreateNameX, kCreatePasswordY);
            c.P().Type(password);
        }
        c.P().Click(kCreateOkX, kCreateOkY);
        ASSERT_TRUE(Shows([&] { return c.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    }

    // By the room's leave button: the wait box, then the lobby.
    void LeaveRoom(Client& c)
    {
        c.P().Click(kLeaveRoomX, kLeaveRoomY);
        ASSERT_TRUE(Within(30s, [&] { return !LooksLike(c.RoomButtons(), "lobbydemo_room_buttons.png", false); }))
            << Logs();
    }

    // Five steps down the room list: the waiting rooms' second page.
    void ScrollToLastPage(Client& c)
    {
        for (int i = 0; i < 5; ++i)
            c.P().Click(kRoomScrollDownX, kRoomScrollDownY);
    }

    // A double click on the last cell's locked room and its password typed.
    void EnterPassword(Client& c, const std::string& password)
    {
        c.P().DoubleClick(kCellX, CellY(4));
        ASSERT_TRUE(Shows([&] { return c.P().Shot(250, 225, 300, 150); }, "lobbydemo_password_dialog.png"));
        c.P().Click(kPasswordX, kPasswordY);
        c.P().Type(password);
        c.P().Click(kPasswordOkX, kPasswordOkY);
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
    // icons.
    void QuickJoin(Client& c, int icon)
    {
        c.P().Click(kQuickJoinX, kRoomButtonsY);
        ASSERT_TRUE(Shows([&] { return c.P().Shot(210, 155, 380, 290); }, "lobbydemo_quick_join.png"));
        c.P().DoubleClick(QuickIconX(icon), kQuickIconY);
    }

    ChildProcess m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
};

// Both start with their boxes answered: sally's prize for her online time,
// dancer's new mail, lily's level prize.
TEST_F(LobbyDemoTest, ARoomCreatedByOneIsSeenAndJoinedByTheOther)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "party", ""));
    // The new room takes the first free number, 12, the last of the waiting
    // rooms: a page down it shows in the last cell, one dancer of six.
    ScrollToLastPage(dancer);
    EXPECT_TRUE(Shows([&] { return dancer.Cell(4); }, "lobbydemo_cell_party.png"));
    dancer.P().DoubleClick(kCellX, CellY(4));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();

    // The room's leave button leads back to the lobby, which asks about the
    // mail again; the room goes on with dancer alone.
    ASSERT_NO_FATAL_FAILURE(LeaveRoom(sally));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_new_mail.png"));
    ScrollToLastPage(sally);
    EXPECT_TRUE(Shows([&] { return sally.Cell(4); }, "lobbydemo_cell_party_dancer.png"));
}

TEST_F(LobbyDemoTest, ALockedRoomRefusesAWrongPasswordAndOpensToTheRightOne)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "secret", "4321"));
    ScrollToLastPage(dancer);
    // The cell carries the lock.
    EXPECT_TRUE(Shows([&] { return dancer.Cell(4); }, "lobbydemo_cell_secret.png"));
    ASSERT_NO_FATAL_FAILURE(EnterPassword(dancer, "1234"));
    EXPECT_TRUE(Shows([&] { return dancer.Box(); }, "lobbydemo_box_wrong_password.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(dancer, "lobbydemo_box_wrong_password.png"));
    ASSERT_NO_FATAL_FAILURE(EnterPassword(dancer, "4321"));
    EXPECT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

TEST_F(LobbyDemoTest, ChatGoesBothWaysWhispersAndHoldsBackARepeatedLine)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    Say(sally, "hello");
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_hello.png"));
    // A click on sally's line readies a whisper to her.
    dancer.P().Click(100, kChatY + 8);
    Say(dancer, "hi", false);
    EXPECT_TRUE(Shows([&] { return sally.Chat(); }, "lobbydemo_chat_sally_whisper.png"));
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_whisper.png"));
    // Nobody of that name is in the channel.
    std::this_thread::sleep_for(1100ms);
    ClearEdit(dancer);
    Say(dancer, "[nobody] hi");
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_absent.png"));

    // The same line twice within three seconds: the second is held back
    // with a warning, and sally hears it once.
    std::this_thread::sleep_for(1100ms);
    ClearEdit(dancer);
    Say(dancer, "again");
    Say(dancer, "again");
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_flood.png"));
    EXPECT_TRUE(Shows([&] { return sally.Chat(); }, "lobbydemo_chat_sally_again.png"));
    // Two seconds on the line is still alone: a second one would stay. A
    // petal drifting over the text can spoil one shot, so a few are taken.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(Shows([&] { return sally.Chat(); }, "lobbydemo_chat_sally_again.png", 5s));
}

TEST_F(LobbyDemoTest, TheLastLoudspeakerTurnsTheButtonOffAndTheQuickJoinFindsARoomOrSaysThereIsNone)
{
    if (!Meet({"lily", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& lily = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(lily, "lobbydemo_box_level_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));

    EXPECT_TRUE(Shows([&] { return Speaker(lily); }, "lobbydemo_speaker_on.png"));
    lily.P().Click(kChatEditX, kChatEditY);
    lily.P().Type("hey");
    lily.P().Click(kSpeakerX, kSpeakerY);
    EXPECT_TRUE(Shows([&] { return dancer.Chat(); }, "lobbydemo_chat_dancer_speaker.png"));
    EXPECT_TRUE(Shows([&] { return Speaker(lily); }, "lobbydemo_speaker_off.png"));

    // Men against women: the one such room is locked.
    ASSERT_NO_FATAL_FAILURE(QuickJoin(lily, 2));
    EXPECT_TRUE(Shows([&] { return lily.Box(); }, "lobbydemo_box_no_room.png", 30s)) << Logs();
    ASSERT_NO_FATAL_FAILURE(CloseBox(lily, "lobbydemo_box_no_room.png"));
    // Couples: the diamond couples' room has seats.
    ASSERT_NO_FATAL_FAILURE(QuickJoin(lily, 3));
    EXPECT_TRUE(Shows([&] { return lily.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
}

TEST_F(LobbyDemoTest, TwoDancersMeetInTheRoomGetReadyAndTheHostStarts)
{
    if (!Meet({"sally", "dancer"}))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    Client& sally = C(0);
    Client& dancer = C(1);
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(sally, "lobbydemo_box_online_prize.png"));
    ASSERT_NO_FATAL_FAILURE(AnswerEntryBox(dancer, "lobbydemo_box_new_mail.png"));
    ASSERT_NO_FATAL_FAILURE(CreateRoom(sally, "party", ""));
    ScrollToLastPage(dancer);
    dancer.P().DoubleClick(kCellX, CellY(4));
    ASSERT_TRUE(Shows([&] { return dancer.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();

    // The host sees the second dancer take the second seat; the dancer gets
    // ready, without which the server refuses the host's start.
    EXPECT_TRUE(Shows([&] { return sally.SeatNames(1); }, "roomdemo_seat_dancer.png", 30s)) << Logs();
    dancer.P().Click(kReadyStartX, kReadyStartY);
    std::this_thread::sleep_for(1s);

    // The host's start takes both to the song, which until song play is
    // built tells what the room handed over; its box leads back to the room.
    sally.P().Click(kReadyStartX, kReadyStartY);
    EXPECT_TRUE(Shows([&] { return sally.P().Shot(200, 200, 400, 200); }, "roomdemo_song_box.png", 30s)) << Logs();
    EXPECT_TRUE(Shows([&] { return dancer.P().Shot(200, 200, 400, 200); }, "roomdemo_song_box.png", 30s))
        << Logs();
    sally.P().Click(kBoxButtonX, kBoxButtonY);
    EXPECT_TRUE(Shows([&] { return sally.RoomButtons(); }, "lobbydemo_room_buttons.png", 30s)) << Logs();
    EXPECT_TRUE(Shows([&] { return sally.SeatNames(1); }, "roomdemo_seat_dancer.png", 30s)) << Logs();
}

} // namespace
