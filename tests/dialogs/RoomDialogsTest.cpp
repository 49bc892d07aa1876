// The room's dialogs: the messages of the song choice and the room name,
// byte for byte as the server reads them, and the answers as the server
// writes them; both dialogs built from the sample installation's layouts
// and used by mouse and keys as the host uses them, over a song group of
// the test's own, and the song choice's pictures and preview over the
// sample installation's songs.
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "System/GameConfig.h"
#include "dialogs/DialogMsg.h"
#include "dialogs/MusicSelDlg.h"
#include "dialogs/RoomNameEditDlg.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "platform/PathResolver.h"
#include "sound/SysMusic.h"

#include "tests/dialogs/LobbyDialogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A received frame of `id` carrying `payload`, its read position at the
// first payload byte as the network handler hands it on.
CMsg Received(std::uint16_t id, const Bytes& payload)
{
    CMsg message;
    message.ID(id);
    if (!payload.empty())
        message.WriteData(const_cast<std::uint8_t*>(payload.data()), int(payload.size()));
    message.Clear();
    return message;
}

} // namespace

TEST(RoomDialogMsgTest, RequestsAreWrittenAsTheServerReadsThem)
{
    const auto write = [](auto writer) {
        CMsg message;
        writer(message);
        return RecordingNet::Frame(message);
    };
    const struct {
        const char* what;
        Bytes frame;
        Bytes expected;
    } cases[] = {
        {"room name, GBK with its NUL", write([](CMsg& m) { dialog_msg::WriteRoomNameReq(m, "\xC4\xE3" "A"); }),
         {0x08, 0x00, 0xB8, 0x0B, 0xC4, 0xE3, 'A', 0x00}},
        {"play-list add: song 5 tagged", write([](CMsg& m) { dialog_msg::WritePlaylistAddReq(m, 5); }),
         {0x08, 0x00, 0xC7, 0x0B, 0x05, 0x00, 0x00, 0x01}},
        {"play-list delete: song 0x1234 tagged", write([](CMsg& m) { dialog_msg::WritePlaylistDelReq(m, 0x1234); }),
         {0x08, 0x00, 0xC9, 0x0B, 0x34, 0x12, 0x00, 0x01}},
        {"formation 2 chosen", write([](CMsg& m) { dialog_msg::WriteRoomOptionReq(m, 2, false); }),
         {0x08, 0x00, 0xD1, 0x0B, 0x04, 0x00, 0x00, 0x00}},
        {"formation 1 drawn at random", write([](CMsg& m) { dialog_msg::WriteRoomOptionReq(m, 1, true); }),
         {0x08, 0x00, 0xD1, 0x0B, 0x03, 0x00, 0x00, 0x00}},
        {"mode: couples, tilted", write([](CMsg& m) { dialog_msg::WriteModeChangeReq(m, 2, 1, 0); }),
         {0x08, 0x00, 0xA6, 0x0F, 0x02, 0x01, 0x00, 0x00}},
        {"mode: ShowTime rule after the zero byte", write([](CMsg& m) { dialog_msg::WriteModeChangeReq(m, 0, 0, 1); }),
         {0x08, 0x00, 0xA6, 0x0F, 0x00, 0x00, 0x00, 0x01}},
        {"ten onlookers", write([](CMsg& m) { dialog_msg::WriteLookerLimitReq(m, 10); }),
         {0x08, 0x00, 0xD3, 0x0B, 0x0A, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.frame, c.expected);
    }
}

TEST(RoomDialogMsgTest, SongListAnswerKeepsTheLow24BitsOfEachValue)
{
    const struct {
        const char* what;
        Bytes payload;
        bool read;
        std::vector<std::int32_t> songs;
    } cases[] = {
        {"two tagged values", {0x02, 0, 0, 0, 0x07, 0, 0, 0x01, 0x10, 0x27, 0, 0x01}, true, {7, 10000}},
        {"any top byte is dropped", {0x01, 0, 0, 0, 0x03, 0, 0, 0xFF}, true, {3}},
        {"empty list", {0, 0, 0, 0}, true, {}},
        {"a count larger than the frame stops at its end", {0x05, 0, 0, 0, 0x09, 0, 0, 0x01, 0x0A, 0}, true, {9}},
        {"a negative count gives nothing", {0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0, 0, 0x01}, true, {}},
        {"no count at all", {0x01, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMsg message = Received(kMsgSongListAck, c.payload);
        std::vector<std::int32_t> songs = {99};
        EXPECT_EQ(dialog_msg::ReadSongListAck(message, songs), c.read);
        EXPECT_EQ(songs, c.songs);
    }
    CMsg result = Received(kMsgPlaylistAddAck, {0xFE, 0xFF, 0xFF, 0xFF});
    std::int32_t value = 0;
    EXPECT_TRUE(dialog_msg::ReadPlaylistResult(result, value));
    EXPECT_EQ(value, -2);
    CMsg shortResult = Received(kMsgPlaylistDelAck, {0x00});
    EXPECT_FALSE(dialog_msg::ReadPlaylistResult(shortResult, value));
}

namespace {

// A song list entry of the test's group: "Song NN" by "Maker NN", its
// preview "pNN.ogg", levels NN % 5 + 1, + 4 and + 8 and a length of
// NN + 60 seconds at every difficulty.
SongEntry TestSong(int index)
{
    SongEntry entry;
    const int n = index + 1;
    const std::string title = "Song " + std::string(n < 10 ? "0" : "") + std::to_string(n);
    const std::string maker = "Maker " + std::to_string(n);
    const std::string preview = "p" + std::to_string(n) + ".ogg";
    std::memcpy(entry.caption.data(), title.data(), title.size());
    std::memcpy(entry.caption.data() + 40, maker.data(), maker.size());
    std::memcpy(entry.previewName.data(), preview.data(), preview.size());
    entry.group = 1;
    entry.songId = 10001 + index;
    for (std::size_t d = 0; d < 3; ++d) {
        entry.level[d] = std::int16_t(n % 5 + 1 + 4 * int(d));
        entry.noteCount[d] = 100 * n + int(d);
        entry.length[d] = n + 60;
    }
    return entry;
}

// The frame as the server reads it: the size, the id, the payload.
Bytes Wire(std::uint16_t id, const Bytes& payload)
{
    const std::size_t size = 4 + payload.size();
    Bytes frame;
    frame.reserve(size);
    for (std::size_t v : {size, size >> 8, std::size_t(id), std::size_t(id) >> 8})
        frame.push_back(std::uint8_t(v));
    for (std::uint8_t b : payload)
        frame.push_back(b);
    return frame;
}

// A frame of `id` carrying one NUL-terminated GBK text.
Bytes TextFrame(std::uint16_t id, const char* utf8)
{
    const std::string text = gbk::FromUtf8(utf8);
    Bytes payload(text.begin(), text.end());
    payload.push_back(0);
    return Wire(id, payload);
}

} // namespace

// A room in server group 0 whose host is the local player. The group plays
// songs 0 to 9 of a twelve-song keyboard list (song 11 is in no group),
// offers scenes 3, 0 and 7 and allows every difficulty unless a test says
// otherwise. Song 2 is new, song 4 hot, song 6 recommended, song 3 new and
// hot; song 11 is new but outside the group.
class RoomDialogTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("RoomDlg\\");
        for (int k = 0; k < 12; ++k) {
            SongEntry entry = TestSong(k);
            entry.markNew = k == 2 || k == 3 || k == 11;
            entry.markHot = k == 4 || k == 3;
            entry.markRecommended = k == 6;
            songs.allSongs.push_back(entry);
            songs.keyboardSongs.push_back(entry);
        }
        songs.RebuildMarkLists();
        for (int k = 0; k < 10; ++k)
            config.m_songGroups[0][0].push_back(k);
        config.m_songGroups[2][0] = {3, 0, 7};
        config.m_groupFlags[0] = {1, 1, 1};
        room.keyboardMode = 1;
        room.localSeat = room.hostSeat = 0;
        room.musicId = 9;
        room.sceneId = 0;
        std::srand(7);
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }

    // The song choice opened as the room opens it, and the play list the
    // server answers with.
    void OpenSongChoice(const Bytes& playList = {0, 0, 0, 0})
    {
        dialog = std::make_unique<CMusicSelDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_FALSE(net.sent.empty());
        EXPECT_EQ(RecordingNet::Frame(net.sent[0]), Wire(3019, {})) << "the play list is asked for at once";
        net.sent.clear();
        net.replies.clear();
        Answer(kMsgSongListAck, playList);
    }
    void Answer(std::uint16_t id, const Bytes& payload)
    {
        CMsg message = Received(id, payload);
        dialog->OnMessage(message);
        DrawScreen();
    }
    CCtlBase* Control(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The middle of the control on the screen.
    struct Spot {
        int x = 0, y = 0;
    };
    Spot Centre(const std::string& name)
    {
        CCtlBase* control = Control(name);
        if (!control)
            return {};
        const D3DXVECTOR2 origin = control->LocalToScreen(D3DXVECTOR2(0, 0));
        return {int(origin.x) + (control->m_rect.right - control->m_rect.left) / 2,
                int(origin.y) + (control->m_rect.bottom - control->m_rect.top) / 2};
    }
    void Press(const std::string& name, std::uint32_t press)
    {
        const Spot at = Centre(name);
        const int x = at.x, y = at.y;
        // The pointer moves over the control before it is pressed: a box
        // just enabled takes no notice of the first event it sees.
        Send(kMove, x - 1, y);
        Send(kMove, x, y);
        Send(press, x, y);
        if (press == kLeftPress)
            Send(kLeftRelease, x, y);
        Frame(20, dialog.get());
    }
    void ClickOn(const std::string& name) { Press(name, kLeftPress); }
    void RightClickOn(const std::string& name) { Press(name, kRightPress); }
    std::string LabelText(const std::string& name)
    {
        CCtlBase* control = Control(name);
        CCtlLabel* label = control ? control->GetTextLabel() : nullptr;
        return label ? gbk::ToUtf8(label->GetText()) : "(no label)";
    }
    bool Shown(const std::string& name)
    {
        CCtlBase* control = Control(name);
        return control && control->IsVisible();
    }
    bool Enabled(const std::string& name)
    {
        CCtlBase* control = Control(name);
        return control && !control->IsDisabled();
    }
    bool Checked(const std::string& name)
    {
        auto* box = dynamic_cast<CCtl3StateButton*>(Control(name));
        return box && box->IsTicked();
    }
    // The rows' titles as shown, empty rows included.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int k = 0; k < CMusicSelDlg::kRows; ++k)
            rows.push_back(LabelText("musicSel_" + std::to_string(k)));
        return rows;
    }
    // The one game-mode (or formation) picture shown, 0 for none or more.
    int ShownPicture(const char* prefix, int count)
    {
        int shown = 0;
        for (int k = 1; k <= count; ++k)
            if (Shown(prefix + std::to_string(k)))
                shown = shown == 0 ? k : -1;
        return shown < 0 ? 0 : shown;
    }

    static constexpr std::uint32_t kRightPress = 2;
    CGameConfig config;
    CRoomState room;
    CSongMgr songs;
    std::unique_ptr<CMusicSelDlg> dialog;
};

TEST_F(RoomDialogTest, TheSongChoiceOpensOnTheRoomsSongAndSettings)
{
    room.roomMode = 2;
    room.subMode = 1;
    room.roomOption = 2;
    room.sceneId = 7;
    room.seatStates[6] = room.seatStates[15] = CRoomState::kSeatClosed;
    room.seatStates[7] = CRoomState::kSeatRemoved;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    EXPECT_EQ(ShownPicture("teammode", 7), 7) << "couples, tilted";
    EXPECT_EQ(ShownPicture("formation", 4), 3);
    EXPECT_EQ(LabelText("scenename"), "极地花园");
    EXPECT_EQ(LabelText("lookernum"), "8") << "the two seats the host closed admit nobody";
    // The group's last song heads the first page; the room's song 9 is it.
    EXPECT_EQ(LabelText("PageInfo"), "01 / 02");
    EXPECT_EQ(Rows(), (std::vector<std::string>{" Song 10", " Song 09", " Song 08", " Song 07", " Song 06", " Song 05",
                                                 " Song 04", " Song 03", " Song 02"}));
    EXPECT_TRUE(Checked("musicSel_0"));
    EXPECT_TRUE(Shown("restore_0"));
    EXPECT_FALSE(Shown("restore_1"));
    EXPECT_EQ(LabelText("musiclev_0"), "01");
    EXPECT_EQ(LabelText("musictime_0"), "01′10″");
    EXPECT_EQ(LabelText("music_producer"), "Maker 10");
    EXPECT_EQ(LabelText("music_note"), "1000");
    EXPECT_EQ(LabelText("music_time"), "01 分10 秒");
    EXPECT_TRUE(Checked("easy"));
    // One mark a row: new before hot before recommended.
    const struct {
        int row;
        bool isNew, hot, recommended;
    } marks[] = {{3, false, false, true}, {5, false, true, false}, {6, true, false, false}, {7, true, false, false},
                 {0, false, false, false}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.row);
        const std::string row = std::to_string(m.row);
        EXPECT_EQ(Shown("new" + row), m.isNew);
        EXPECT_EQ(Shown("hot" + row), m.hot);
        EXPECT_EQ(Shown("recommend" + row), m.recommended);
    }
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(RoomDialogTest, OkSendsEverySettingAndTheChosenSong)
{
    room.speedIndex = 6;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    for (int k = 0; k < 5; ++k)
        ClickOn("teammodenext");
    EXPECT_EQ(ShownPicture("teammode", 7), 6) << "ShowTime";
    ClickOn("dancemodenext");
    ClickOn("dancemodenext");
    ClickOn("scenepre"); // from scene 0 (second in the list) to scene 3
    ClickOn("lookernumnext"); // 10 wraps to 0
    ClickOn("musicSel_2");
    for (int k = 0; k < CMusicSelDlg::kRows; ++k)
        EXPECT_EQ(Checked("musicSel_" + std::to_string(k)), k == 2) << k;
    ClickOn("normal");
    EXPECT_EQ(LabelText("musiclev_2"), "08");
    ClickOn("ok");
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{
                                Wire(3025, {0x04, 0, 0, 0}),          // formation 2, chosen
                                Wire(4002, {0x03, 0, 0, 0, 0x00}),    // scene 3, not random
                                Wire(4006, {0x00, 0x00, 0x00, 0x01}), // ShowTime
                                Wire(3027, {0x00, 0, 0, 0}),          // no onlookers
                                Wire(4000, {0x07, 0, 0, 0x01, 0x01, 0x03, 0xFF, 0, 0, 0}),
                            }));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, true, true, false, true}));
    // The room keeps the plain song index and the speed of a chosen song.
    EXPECT_EQ(room.musicId, 7u);
    EXPECT_EQ(room.difficulty, 1);
    EXPECT_EQ(room.speedIndex, 3);
    EXPECT_EQ(room.modeRule, 1);
    EXPECT_EQ(room.gameModeIndex, 5);
    EXPECT_EQ(room.rememberedTab, 0);
    EXPECT_EQ(room.rememberedRow, 2);
}

TEST_F(RoomDialogTest, ALocallyChosenSpeedIsKept)
{
    room.speedIndex = 6;
    room.speedSetLocally = 1;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    ClickOn("ok");
    EXPECT_EQ(room.speedIndex, 6);
    ASSERT_FALSE(net.sent.empty());
    EXPECT_EQ(SentFrames().back(), Wire(4000, {0x09, 0, 0, 0x01, 0x00, 0x03, 0xFF, 0, 0, 0}))
        << "the request carries the chosen song's speed all the same";
}

TEST_F(RoomDialogTest, SettingsStepRoundTheirRanges)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    // Game modes: 0 back to 6, then forward round to 0 again.
    ClickOn("teammodepre");
    EXPECT_EQ(dialog->GetGameMode(), 6);
    for (int expected : {0, 1, 2, 3, 4, 5, 6, 0}) {
        ClickOn("teammodenext");
        EXPECT_EQ(dialog->GetGameMode(), expected);
        EXPECT_EQ(ShownPicture("teammode", 7), expected + 1);
    }
    // Onlookers: 10 on to 0, 0 back to 10.
    ClickOn("lookernumnext");
    EXPECT_EQ(LabelText("lookernum"), "0");
    ClickOn("lookernumpre");
    EXPECT_EQ(LabelText("lookernum"), "10");
    // Formations: 0 back to "random", which draws one of the three.
    ClickOn("dancemodepre");
    EXPECT_EQ(ShownPicture("formation", 4), 4);
    EXPECT_TRUE(dialog->IsRandomFormation());
    EXPECT_GE(dialog->GetFormation(), 0);
    EXPECT_LE(dialog->GetFormation(), 2);
    ClickOn("dancemodenext");
    EXPECT_EQ(ShownPicture("formation", 4), 1);
    EXPECT_FALSE(dialog->IsRandomFormation());
    // Scenes: 0, 7, "random", 3, 0 going forward.
    const struct {
        std::int32_t scene;
        bool random;
        const char* name;
    } scenes[] = {{7, false, "极地花园"}, {-1, true, "随机场景"}, {3, false, "舞台"}, {0, false, "步行街"}};
    for (const auto& s : scenes) {
        ClickOn("scenenext");
        SCOPED_TRACE(s.name);
        EXPECT_EQ(dialog->IsRandomScene(), s.random);
        EXPECT_EQ(LabelText("scenename"), s.name);
        if (!s.random) {
            EXPECT_EQ(dialog->GetSceneId(), s.scene);
        } else {
            EXPECT_TRUE(dialog->GetSceneId() == 3 || dialog->GetSceneId() == 0 || dialog->GetSceneId() == 7)
                << "without rarer scenes the draw is from the group's scenes";
        }
    }
}

TEST_F(RoomDialogTest, ABusyRoomDrawsItsRandomSceneFromTheRarerScenesMoreOften)
{
    // The rarer scene 18 is drawn when a draw of 0 to 99 is at most the
    // room's weight: 5 for couples, 5 for a tilted sub-mode, 10 for rule 2
    // and 2 for each of six dancers make 32 here; an empty plain room
    // weighs nothing, whatever mode the dialog has pending.
    config.m_songGroups[3][0] = {18};
    SUserInfo dancer;
    const struct {
        const char* what;
        bool busy;
        int fewest, most; // of 300 draws
    } rooms[] = {{"an empty plain room", false, 0, 12}, {"a full couples room", true, 60, 140}};
    for (const auto& r : rooms) {
        SCOPED_TRACE(r.what);
        room.roomMode = r.busy ? 2 : 0;
        room.subMode = r.busy ? 1 : 0;
        room.modeRule = r.busy ? 2 : 0;
        for (int seat = 0; seat < CRoomState::kDancerSeats; ++seat)
            room.seats[std::size_t(seat)] = r.busy ? &dancer : nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
        if (!r.busy)
            ClickOn("teammodenext");
        // Scene 0 is the second of the group's three; two steps on is
        // "random", and every step back onto it draws again.
        ClickOn("scenenext");
        int rare = 0;
        for (int draw = 0; draw < 300; ++draw) {
            ClickOn("scenenext");
            ASSERT_TRUE(dialog->IsRandomScene());
            rare += dialog->GetSceneId() == 18;
            ClickOn("scenepre");
            ASSERT_FALSE(dialog->IsRandomScene());
        }
        EXPECT_GE(rare, r.fewest);
        EXPECT_LE(rare, r.most);
        dialog.reset();
    }
    room.seats.fill(nullptr);
}

TEST_F(RoomDialogTest, TenSongsMakeTwoPagesAndThePageButtonsStopAtTheEnds)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    ClickOn("btleft");
    EXPECT_EQ(LabelText("PageInfo"), "01 / 02") << "no page before the first";
    ClickOn("btright");
    EXPECT_EQ(LabelText("PageInfo"), "02 / 02");
    EXPECT_EQ(Rows(), (std::vector<std::string>{" Song 01", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(Enabled("musicSel_0"));
    EXPECT_FALSE(Enabled("musicSel_1"));
    ClickOn("btright");
    EXPECT_EQ(LabelText("PageInfo"), "02 / 02") << "no page after the last";
    ClickOn("musicSel_0");
    EXPECT_EQ(dialog->GetSelectedEntry(), 0);
    EXPECT_EQ(LabelText("music_producer"), "Maker 1");
    ClickOn("btleft");
    EXPECT_EQ(LabelText("PageInfo"), "01 / 02");
    EXPECT_EQ(LabelText("musicSel_0"), " Song 10");
}

TEST_F(RoomDialogTest, TheWheelMovesTheSelectionOverEnabledRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    const Spot list = Centre("winmusicwhell");
    Send(kMove, list.x, list.y);
    const struct {
        int notches; // positive upward
        int row;     // checked afterwards
    } steps[] = {{-1, 1}, {-3, 4}, {1, 3}, {-9, 3}, {4, 3}, {3, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.notches);
        Wheel(step.notches);
        Frame(20, dialog.get());
        EXPECT_TRUE(Checked("musicSel_" + std::to_string(step.row)));
        EXPECT_EQ(dialog->GetRow(), step.row);
    }
    // On the last page only row 0 holds a song: the wheel finds no other.
    ClickOn("btright");
    Send(kMove, list.x, list.y);
    ClickOn("musicSel_0");
    Send(kMove, list.x, list.y);
    Wheel(-2);
    Frame(20, dialog.get());
    EXPECT_TRUE(Checked("musicSel_0"));
    EXPECT_EQ(dialog->GetSelectedEntry(), 0);
}

TEST_F(RoomDialogTest, LeavingTheMenVersusWomenModeGoesBackToTheSongChosenBefore)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    ClickOn("btright");
    ClickOn("musictype_0"); // the same tab: nothing changes
    EXPECT_EQ(LabelText("PageInfo"), "02 / 02");
    ClickOn("btleft");
    ClickOn("musicSel_5");
    ClickOn("teammodenext");
    EXPECT_EQ(dialog->GetGameMode(), 1);
    EXPECT_TRUE(Checked("musictype_1"));
    EXPECT_FALSE(Enabled("musictype_0"));
    EXPECT_EQ(LabelText("musicSel_2"), " 随机难度 Hard");
    EXPECT_EQ(room.pkRememberedTab, 0);
    EXPECT_EQ(room.pkRememberedPosition, 5);
    ClickOn("teammodepre");
    EXPECT_EQ(dialog->GetGameMode(), 0);
    EXPECT_TRUE(Checked("musictype_0"));
    EXPECT_FALSE(Checked("musictype_1"));
    EXPECT_TRUE(Checked("musicSel_5"));
    EXPECT_EQ(LabelText("music_producer"), "Maker 5");
    EXPECT_EQ(Rows()[0], " Song 10");
}

TEST_F(RoomDialogTest, TabsShowTheirListsLastEntryFirst)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice({0x02, 0, 0, 0, 0x05, 0, 0, 0x01, 0x0B, 0, 0, 0x01}));
    const struct {
        const char* tab;
        std::vector<std::string> rows;
        const char* page;
    } tabs[] = {
        // Song 11 of the play list is in no group and is not shown.
        {"musictype_2", {" Song 06", "", "", "", "", "", "", "", ""}, "01 / 01"},
        // Song 11 is new but outside the group.
        {"musictype_3", {" Song 04", " Song 03", "", "", "", "", "", "", ""}, "01 / 01"},
        {"musictype_4", {" Song 05", " Song 04", "", "", "", "", "", "", ""}, "01 / 01"},
        {"musictype_5", {" Song 07", "", "", "", "", "", "", "", ""}, "01 / 01"},
        {"musictype_1",
         {" 随机难度 1-5", " 随机难度 1-9", " 随机难度 5-9", " 随机难度 1-17", " 随机难度 5-17", " 随机难度 9-17", "", "", ""},
         "01 / 01"},
        {"musictype_0", {" Song 10", " Song 09", " Song 08", " Song 07", " Song 06", " Song 05", " Song 04",
                         " Song 03", " Song 02"}, "01 / 02"},
    };
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        ClickOn(t.tab);
        EXPECT_TRUE(Checked(t.tab));
        EXPECT_EQ(Rows(), t.rows);
        EXPECT_EQ(LabelText("PageInfo"), t.page);
        EXPECT_TRUE(Checked("musicSel_0")) << "a new tab starts at its first row";
    }
    EXPECT_EQ(dialog->GetPlayList(), (std::vector<std::int32_t>{5}));
}

TEST_F(RoomDialogTest, TheRandomTabSendsNoSongOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    ClickOn("musictype_1");
    ClickOn("musicSel_3");
    EXPECT_EQ(LabelText("music_producer"), "随机");
    ClickOn("ok");
    const std::vector<Bytes> frames = SentFrames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[1], Wire(4002, {0x00, 0, 0, 0, 0x00}));
    // The room state draws the song for class 3 (levels 1 to 17) and sends
    // the random form of the request.
    ASSERT_EQ(frames[4].size(), 4u + 7u);
    EXPECT_EQ(frames[4][2] | frames[4][3] << 8, 4000);
    EXPECT_EQ(frames[4][7], 0x01) << "the song's top byte";
    EXPECT_EQ(frames[4][10], 0x03) << "the difficulty class";
    EXPECT_EQ(room.difficultyClass, 3);
    EXPECT_EQ(room.rememberedTab, 1);
}

TEST_F(RoomDialogTest, TheMenVersusWomenModeOffersOnlyRandomSongs)
{
    room.roomMode = 1;
    room.rememberedRow = 4;
    room.difficultyClass = 4;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    for (int k = 0; k < CMusicSelDlg::kTabs; ++k)
        EXPECT_EQ(Enabled("musictype_" + std::to_string(k)), k == 1) << k;
    EXPECT_TRUE(Checked("musictype_1"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{" 随机难度 Easy", " 随机难度 Normal", " 随机难度 Hard", "", "", "", "",
                                                 "", ""}));
    EXPECT_TRUE(Checked("musicSel_0")) << "a remembered class of 3 or more opens at row 0";
    // Leaving the mode brings the tabs back.
    ClickOn("teammodenext");
    EXPECT_EQ(dialog->GetGameMode(), 2);
    EXPECT_TRUE(Enabled("musictype_0"));
    EXPECT_TRUE(Checked("musictype_0"));
    EXPECT_EQ(LabelText("musicSel_0"), " Song 10");
}

TEST_F(RoomDialogTest, InTheMenVersusWomenModeTheTabsOutOfReachLookOutOfReach)
{
    // The same tabs drawn at rest, then turned off by the mode; the cursor
    // stays on the mode's arrow, away from the tabs.
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    const Spot arrow = Centre("teammodenext");
    Send(kMove, arrow.x, arrow.y);
    Frame(20, dialog.get());
    const platform::Image atRest = DrawScreen();
    ClickOn("teammodenext");
    ASSERT_EQ(dialog->GetGameMode(), 1);
    Frame(20, dialog.get());
    const platform::Image off = DrawScreen();
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(off, 50, 80, 700, 440), "dlg_music_pk.png", 8));

    // Each tab out of reach is clearly dimmer, face and word together, than
    // the same tab at rest.
    const auto luma = [](std::uint32_t c) {
        return 0.299 * double(c >> 16 & 0xFF) + 0.587 * double(c >> 8 & 0xFF) + 0.114 * double(c & 0xFF);
    };
    for (int k : {2, 3, 4, 5}) {
        const std::string tab = "musictype_" + std::to_string(k);
        SCOPED_TRACE(tab);
        ASSERT_FALSE(Enabled(tab));
        ASSERT_FALSE(Checked(tab));
        CCtlBase* control = Control(tab);
        const D3DXVECTOR2 at = control->LocalToScreen(D3DXVECTOR2(0, 0));
        const int w = control->m_rect.right - control->m_rect.left, h = control->m_rect.bottom - control->m_rect.top;
        double rest = 0, out = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t px = std::uint32_t(int(at.x) + x), py = std::uint32_t(int(at.y) + y);
                rest += luma(atRest.At(px, py));
                out += luma(off.At(px, py));
            }
        EXPECT_LE(out, 0.8 * rest) << "mean brightness " << out / (w * h) << " against " << rest / (w * h);
    }
}

TEST_F(RoomDialogTest, AGroupThatAllowsOnlyEasyOffersOnlyEasy)
{
    config.m_groupFlags[0] = {1, 0, 0};
    room.chosenDifficulty = 2;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    EXPECT_EQ(room.chosenDifficulty, 0) << "a difficulty the group refuses falls back to easy";
    ClickOn("musictype_1");
    EXPECT_EQ(Rows(), (std::vector<std::string>{" 随机难度 1-5", "", "", "", "", "", "", "", ""}));
    for (int k = 1; k < 6; ++k)
        EXPECT_FALSE(Enabled("musicSel_" + std::to_string(k))) << k;
    EXPECT_TRUE(Enabled("easy"));
    EXPECT_FALSE(Enabled("normal"));
    EXPECT_FALSE(Enabled("hard"));
}

TEST_F(RoomDialogTest, ASongOutsideTheGroupOpensTheFirstRowOfTheFirstPage)
{
    room.musicId = 11;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    EXPECT_EQ(LabelText("PageInfo"), "01 / 02");
    EXPECT_EQ(dialog->GetPageStart(), 0);
    EXPECT_EQ(dialog->GetRow(), 0);
    EXPECT_TRUE(Checked("musicSel_0"));
    EXPECT_EQ(LabelText("musicSel_0"), " Song 10");
}

TEST_F(RoomDialogTest, AGroupWithoutSongsOrScenesSendsTheRoomsSettingsAlone)
{
    config.m_songGroups[0][0].clear();
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice({0x01, 0, 0, 0, 0x05, 0, 0, 0x01}));
    EXPECT_EQ(LabelText("PageInfo"), "00 / 00");
    EXPECT_EQ(Rows(), (std::vector<std::string>(9, "")));
    for (int k = 0; k < CMusicSelDlg::kRows; ++k)
        EXPECT_FALSE(Enabled("musicSel_" + std::to_string(k))) << k;
    EXPECT_TRUE(dialog->GetPlayList().empty()) << "song 5 is in no list of the group";
    // Nor has it scenes: the room's scene stays.
    config.m_songGroups[2][0].clear();
    dialog = std::make_unique<CMusicSelDlg>();
    ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    net.sent.clear();
    net.replies.clear();
    EXPECT_FALSE(Enabled("scenenext"));
    EXPECT_FALSE(Enabled("scenepre"));
    EXPECT_EQ(LabelText("scenename"), "步行街");
    ClickOn("ok");
    const std::vector<Bytes> frames = SentFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[1], Wire(4002, {0x00, 0, 0, 0, 0x00}));
    EXPECT_EQ(frames[3], Wire(3027, {0x0A, 0, 0, 0}));
    EXPECT_EQ(room.musicId, 9u);
}

TEST_F(RoomDialogTest, TheLevelDiskIsHiddenForALevelWithoutAFrame)
{
    songs.keyboardSongs[9].level = {0, 40, 3};
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    EXPECT_FALSE(Shown("diffiuclty_disk")) << "level 0";
    ClickOn("normal");
    EXPECT_FALSE(Shown("diffiuclty_disk")) << "a level above the disk's frames";
    ClickOn("hard");
    EXPECT_TRUE(Shown("diffiuclty_disk"));
}

// The song choice over the sample installation's own song list, as the room
// of a channel that plays all its keyboard songs opens it: the room plays
// "Blue Lagoon", the songs' music folder with their previews is the
// installation's, and the sound system runs on a device that plays to
// nowhere.
class SampleSongChoiceTest : public RoomDialogTest {
protected:
    void SetUp() override
    {
        RoomDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::copy(testing_support::BuiltProgram("install") / "music", "music",
                              std::filesystem::copy_options::recursive);
        platform::ClearPathCache();
        ASSERT_TRUE(songs.Load());
        config.m_songGroups[0][0].clear();
        for (std::int32_t k = 0; k < songs.keyboardCount; ++k)
            config.m_songGroups[0][0].push_back(k);
        room.musicId = 2;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        music = std::make_unique<CSysMusic>();
        ASSERT_TRUE(music->Init());
    }
    void TearDown() override
    {
        dialog.reset();
        music.reset();
        RoomDialogTest::TearDown();
    }
    // The screen's pixels over the control `name`.
    platform::Image Over(const platform::Image& screen, const std::string& name)
    {
        CCtlBase* control = Control(name);
        if (!control)
            return {};
        const D3DXVECTOR2 origin = control->LocalToScreen(D3DXVECTOR2(0, 0));
        return render_test::Crop(screen, int(origin.x), int(origin.y), control->m_rect.right - control->m_rect.left,
                                 control->m_rect.bottom - control->m_rect.top);
    }

    ScopedEnv driver{"SDL_AUDIODRIVER"};
    std::unique_ptr<CSysMusic> music;
};

TEST_F(SampleSongChoiceTest, AChosenSongShowsItsIconAndLabelAndPlaysItsPreviewAfterASecond)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    EXPECT_EQ(Rows(), (std::vector<std::string>{" Stutter Step", " Gear Shift", " Blue Lagoon", " Neon Rush",
                                                 " Sunrise Drive", "", "", "", ""}));
    EXPECT_TRUE(Checked("musicSel_2")) << "the room's song";
    EXPECT_TRUE(dialog->IsPreviewPending());
    Frame(600, dialog.get());
    // A new selection starts the wait again: no two previews.
    ClickOn("musicSel_1");
    const platform::Image chosen = DrawScreen();
    // The record's middle is the song's own face, not the bare black
    // record, and the plate beside it carries the title in light letters.
    const platform::Image disk = Over(chosen, "disk");
    ASSERT_EQ(disk.width, 64u);
    double light = 0;
    int counted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = x - 32, dy = y - 32;
            if (dx * dx + dy * dy < 5 * 5 || dx * dx + dy * dy > 26 * 26)
                continue;
            const std::uint32_t p = disk.pixels[std::size_t(y * 64 + x)];
            light += std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF});
            ++counted;
        }
    EXPECT_GT(light / counted, 120.0) << "the record's middle is dark";
    const platform::Image label = Over(chosen, "musicname");
    const auto letters = std::count_if(label.pixels.begin(), label.pixels.end(), [](std::uint32_t p) {
        return std::min({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) > 0xD0;
    });
    EXPECT_GT(letters, 60) << "no title on the label";
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(chosen, 50, 80, 700, 440),
                                              "dlg_music_sample_song.png", 8));

    Frame(600, dialog.get());
    EXPECT_EQ(dialog->GetPreviewsStarted(), 0);
    EXPECT_FALSE(dialog->IsPreviewPlaying());
    Frame(500, dialog.get());
    EXPECT_EQ(dialog->GetPreviewsStarted(), 1);
    EXPECT_FALSE(dialog->IsPreviewPending());
    EXPECT_EQ(dialog->GetPreviewPath(), L"music\\exper\\tw_shift.ogg");
    EXPECT_TRUE(dialog->IsPreviewPlaying()) << "the installation has no preview of the song";
    Frame(1500, dialog.get());
    EXPECT_EQ(dialog->GetPreviewsStarted(), 1);
    EXPECT_TRUE(dialog->IsPreviewPlaying());
    // The random tab plays none.
    ClickOn("musictype_1");
    EXPECT_FALSE(dialog->IsPreviewPlaying());
    Frame(1500, dialog.get());
    EXPECT_EQ(dialog->GetPreviewsStarted(), 1);
    EXPECT_FALSE(dialog->IsPreviewPlaying());
}

TEST_F(RoomDialogTest, ThePlayListIsChangedByTheRowsMenus)
{
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
    // Add song 8 from the group's list.
    RightClickOn("musicSel_1");
    EXPECT_TRUE(Shown("Pop_Add"));
    ClickOn("Pop_AddButton");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(3015, {0x08, 0, 0, 0x01})}));
    net.sent.clear();
    Answer(kMsgPlaylistAddAck, {0x01, 0, 0, 0});
    EXPECT_TRUE(net.sent.empty()) << "a refused change asks for nothing";
    Answer(kMsgPlaylistAddAck, {0, 0, 0, 0});
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(3019, {})}));
    net.sent.clear();
    Answer(kMsgSongListAck, {0x02, 0, 0, 0, 0x03, 0, 0, 0x01, 0x08, 0, 0, 0x01});

    // Remove the second entry of the play list.
    ClickOn("musictype_2");
    EXPECT_EQ(Rows(), (std::vector<std::string>{" Song 04", " Song 09", "", "", "", "", "", "", ""}));
    RightClickOn("musicSel_1");
    EXPECT_TRUE(Shown("Pop_Del"));
    ClickOn("Pop_DelButton");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(3017, {0x08, 0, 0, 0x01})}));
    net.sent.clear();
    Answer(kMsgPlaylistDelAck, {0, 0, 0, 0});
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(3019, {})}));
    Answer(kMsgSongListAck, {0, 0, 0, 0});
    EXPECT_EQ(Rows(), (std::vector<std::string>(9, "")));
    EXPECT_FALSE(Enabled("ok")) << "an empty play list has no song to choose";
    ClickOn("musictype_0");
    EXPECT_TRUE(Enabled("ok"));
}

TEST_F(RoomDialogTest, CancelCloseAndEscapeSendNothing)
{
    for (const char* how : {"cancel", "close", "Escape"}) {
        SCOPED_TRACE(how);
        ASSERT_NO_FATAL_FAILURE(OpenSongChoice());
        ClickOn("teammodenext");
        ClickOn("musicSel_4");
        // The play-list menu left open as the dialog goes.
        RightClickOn("musicSel_5");
        const Spot menu = Centre("Pop_AddButton");
        if (std::string(how) == "Escape")
            Escape();
        else
            ClickOn(how);
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        EXPECT_TRUE(net.sent.empty());
        EXPECT_EQ(room.roomMode, 0);
        EXPECT_EQ(room.musicId, 9u);
        dialog.reset();
        EXPECT_EQ(ui->FindControl("Pop_AddButton"), nullptr) << "no menu outlives the dialog";
        Click(menu.x, menu.y);
        EXPECT_TRUE(net.sent.empty());
    }
}

TEST_F(RoomDialogTest, TheRoomNameIsSentFilteredOrNotAtAll)
{
    room.roomName = "Old name";
    const struct {
        const char* what;
        const char* typed; // UTF-8
        const char* close; // the button, or Escape
        std::vector<Bytes> frames;
    } cases[] = {
        {"a name", "周末舞会", "OK", {TextFrame(3000, "周末舞会")}},
        {"a listed word hidden", "大坏蛋来了", "OK", {TextFrame(3000, "大#@来了")}},
        {"an empty box", "", "OK", {}},
        {"cancel", "周末舞会", "Cancle", {}},
        {"Escape", "周末舞会", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.sent.clear();
        net.replies.clear();
        CRoomNameEditDlg nameDialog;
        ASSERT_NO_FATAL_FAILURE(Open(nameDialog));
        EXPECT_EQ(BoxText("RoomName"), "") << "the box does not start with the room's name";
        if (*c.typed) {
            const Spot box = Centre("RoomName");
            Type(box.x, box.y, c.typed);
        }
        if (c.close)
            ClickOn(c.close);
        else
            Escape();
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(nameDialog));
        EXPECT_EQ(SentFrames(), c.frames);
        if (!c.frames.empty()) {
            EXPECT_EQ(net.replies, std::vector<bool>{true});
        }
    }
}

TEST_F(RoomDialogTest, TheSongChoiceLooksAsDrawn)
{
    // The song choice on a song of the group, at normal, in couples mode
    // with a random formation and the stage; then its random classes.
    room.roomMode = 2;
    room.sceneId = 3;
    room.seatStates[14] = CRoomState::kSeatClosed;
    ASSERT_NO_FATAL_FAILURE(OpenSongChoice({0x01, 0, 0, 0, 0x05, 0, 0, 0x01}));
    ClickOn("musicSel_2");
    ClickOn("normal");
    ClickOn("dancemodepre");
    Frame(20, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 50, 80, 700, 440),
                                              "dlg_music_select.png", 8));
    ClickOn("musictype_1");
    ClickOn("musicSel_4");
    Frame(20, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 50, 80, 700, 440),
                                              "dlg_music_random.png", 8));
}
