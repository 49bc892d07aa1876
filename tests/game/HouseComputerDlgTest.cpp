// The house computer built from the sample installation's layout, clicked
// and typed into as a player does, with the server's answers given as
// frames written here: the opening requests; the details loaded, saved and
// loaded again with either state of the switches and an age past a byte;
// the experience bar at the ends of the level table; the record's texts;
// the history graph; the statistics in parts with the song pages and the
// mode and difficulty switches; an empty pool; and the pages as the player
// sees them.
#include "State/HouseComputerDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/GameConfig.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ProfileMsg.h"
#include "game/RoomState.h"
#include "game/SongMgr.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

// The frame of `id` around the payload, its size counted here.
Bytes Wire(std::uint16_t id, const Bytes& payload = {})
{
    const std::size_t size = payload.size() + 4;
    Bytes f = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(id), std::uint8_t(id >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

Bytes Text(const std::string& text)
{
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What a test chooses of the local player's profile; the rest is fixed.
struct SProfileFields {
    std::uint32_t level = 12, experience = 20000;
    std::uint32_t wins = 0, draws = 0, losses = 0;
    std::uint32_t perfect = 0, cool = 0, bad = 0, miss = 0;
    std::uint8_t bills = 1, invites = 0, open = 1;
    std::uint8_t age = 23;
    std::string city = "Rivertown", qq = "12345678", constellation = "Leo";
};

// PlayerProfileAck for "Momo" in the order the server sends its fields.
Payload ProfileAnswer(const SProfileFields& f)
{
    Payload p;
    p.i32(0).str("Momo").u8(0).str("").u8(0);
    p.u32(f.level).u32(f.experience).u32(3000).u32(40).u32(17).u32(0).u32(5); // level .. insignia
    p.u8(1).u32(0).u32(f.wins).u32(f.draws).u32(f.losses);
    p.u32(f.perfect).u32(f.cool).u32(f.bad).u32(f.miss);
    p.u32(88).u8(0).u32(0);
    p.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFFFFu).u16(0);
    for (int i = 0; i < 4 + 11; ++i)
        p.u32(0x7FFFFFFF);
    p.str(G("星光舞团")).u16(7).u8(0).u32(1234).u8(1).str("");
    p.u32(0).u32(0).u8(f.bills).u8(f.invites).u8(f.open);
    p.str("1 Quay Road").u8(f.age).str(f.city).str(f.qq).str(f.constellation).str("my own words");
    p.u32(0);
    for (int i = 0; i < 8; ++i)
        p.u32(0);
    p.u32(0).u32(0).u32(0);
    return p;
}

// One record of PlayStatAck.
struct SStat {
    std::uint32_t song;
    std::int32_t perfect, cool, bad, miss, shown;
};

Payload StatPart(std::uint8_t mode, std::uint8_t level, bool more, const std::vector<SStat>& records)
{
    Payload p;
    p.u8(mode).u8(level).i32(std::int32_t(records.size())).u8(more ? 1 : 0);
    for (const SStat& r : records)
        p.u32(r.song).i32(r.perfect).i32(r.cool).i32(r.bad).i32(r.miss).i32(-1).i32(r.shown);
    return p;
}

std::string SongTitle(int i) { return "Song " + std::to_string(100 + i); }

class HouseComputerDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("MyHouseDlg\\");
        room.serverIndex = 2;
        room.keyboardMode = 1;
        // Thirty songs in the keyboard list; the group plays 23 of them.
        for (int i = 0; i < 30; ++i) {
            SongEntry entry;
            const std::string title = SongTitle(i);
            std::copy(title.begin(), title.end(), entry.values3.begin() + 56);
            songs.keyboardSongs.push_back(entry);
        }
        for (int i = 0; i < 23; ++i)
            pool.push_back(i + 3);
        config.m_songGroups[0][2] = pool;
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    SUserInfo& Local() { return *players.GetLocalPlayer(); }

    // Opened as the house opens it, its first requests checked and
    // forgotten.
    void OpenDialog()
    {
        dialog = std::make_unique<CHouseComputerDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2037, Text("Momo")), Wire(7006)}));
        ASSERT_EQ(net.replies, (std::vector<bool>{true, true}));
        Forget();
    }
    void Forget()
    {
        net.sent.clear();
        net.replies.clear();
    }
    void Give(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    // The history answered (which asks for the statistics) and forgotten.
    void GiveHistory(std::initializer_list<std::uint8_t> bytes = {2, 1, 4, 0xFF, 3, 1, 2, 5})
    {
        Payload p;
        p.i32(0);
        std::size_t n = 0;
        for (const std::uint8_t b : bytes) {
            p.u8(b);
            ++n;
        }
        for (; n < 10; ++n)
            p.u8(0);
        Give(p, 7007);
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    void TypeInto(const std::string& name, const std::string& utf8)
    {
        CCtlBase* box = ui->FindControl(name);
        ASSERT_NE(box, nullptr) << name;
        const D3DXVECTOR2 at = box->LocalToScreen(D3DXVECTOR2(8, float(box->m_rect.bottom - box->m_rect.top) / 2));
        Type(int(at.x), int(at.y), utf8);
    }
    bool Checked(const std::string& name)
    {
        auto* b = dynamic_cast<CCtl3StateButton*>(ui->FindControl(name));
        return b && b->IsTicked();
    }
    bool Enabled(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && !control->IsDisabled();
    }
    std::string Cell(int row, int column)
    {
        auto* l = dynamic_cast<CCtlReportList*>(ui->FindControl("MusicList"));
        std::string text = "(none)";
        if (l)
            l->GetCellText(row, column, text);
        return text;
    }
    TextureHandle CellPicture(int row, int column)
    {
        auto* l = dynamic_cast<CCtlReportList*>(ui->FindControl("MusicList"));
        const CCtlListCtrl::Row* r = l ? l->FindRow(row) : nullptr;
        return r && std::size_t(column) < r->cells.size() ? r->cells[std::size_t(column)].picture : 0;
    }
    CCtlReportList* List() { return dynamic_cast<CCtlReportList*>(ui->FindControl("MusicList")); }
    std::int32_t Number(const std::string& name)
    {
        auto* n = dynamic_cast<CCtlNumLabel*>(ui->FindControl(name));
        return n ? n->GetShown() : -1;
    }
    std::int32_t Bar()
    {
        auto* bar = dynamic_cast<CCtlProgressBar*>(ui->FindControl("ExpProgress"));
        return bar ? bar->GetPos() : -1;
    }
    std::string BoxShown() { return ui->IsMessageBoxShown() ? ui->GetMessageBoxText() : "(no box)"; }
    std::string TakeBox()
    {
        const std::string text = BoxShown();
        if (ui->IsMessageBoxShown())
            PressBoxOf(dialog.get(), CMessageBoxDlg::kClose);
        return text;
    }
    std::vector<std::uint8_t> GraphValues()
    {
        CCtlLineGraph* graph = dialog->GetGraph();
        return graph ? std::vector<std::uint8_t>(graph->m_values, graph->m_values + CCtlLineGraph::kValues)
                     : std::vector<std::uint8_t>{};
    }
    // The request for the statistics of one mode and difficulty.
    static Bytes StatRequest(std::uint8_t mode, std::uint8_t level) { return Wire(7004, {mode, level}); }

    CGameConfig config;
    CRoomState room;
    CSongMgr songs;
    std::vector<std::int32_t> pool;
    std::unique_ptr<CHouseComputerDlg> dialog;
};

TEST_F(HouseComputerDlgTest, TheDetailsSaveAsTheyLoadedWithEitherStateOfTheSwitches)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_TRUE(Shown("UserInfoWin"));
    EXPECT_FALSE(Shown("StatisticWin"));
    EXPECT_FALSE(Shown("MusicListWin"));
    EXPECT_FALSE(Shown("Exp"));

    // Bills accepted, invitations refused, details open.
    Give(ProfileAnswer({}), 2038);
    EXPECT_TRUE(Checked("ReceiveBill"));
    EXPECT_FALSE(Checked("ReceiveInvite"));
    EXPECT_TRUE(Checked("OpenDetail"));
    EXPECT_EQ(BoxText("AgeEdit"), "23");
    EXPECT_EQ(BoxText("CityEdit"), "Rivertown");
    EXPECT_EQ(BoxText("QqEdit"), "12345678");
    EXPECT_EQ(BoxText("ConstellationEdit"), "Leo");
    EXPECT_EQ(Label("NickName"), "Momo");
    EXPECT_EQ(Label("Family"), G("星光舞团"));
    EXPECT_EQ(Label("Level"), "12");
    EXPECT_EQ(Label("MoneyG"), "3000");
    EXPECT_EQ(Label("MoneyM"), "40");
    EXPECT_EQ(Label("Honor"), "17");
    EXPECT_EQ(Label("Insignia"), "5");

    // Saved untouched: the same switches, the age byte and the three texts,
    // without the private text.
    const Bytes texts = Join({Text("Rivertown"), Text("12345678"), Text("Leo")});
    ClickOn("SubmitButton");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2043, Join({{0x01, 0x00, 0x01, 0x17}, texts}))}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    Forget();

    // Both switches turned: bills refused, invitations accepted.
    ClickOn("ReceiveBill");
    ClickOn("ReceiveInvite");
    ClickOn("SubmitButton");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2043, Join({{0x00, 0x01, 0x01, 0x17}, texts}))}));
    Forget();

    // What was saved, loaded again, shows as it was saved.
    SProfileFields saved;
    saved.bills = 0;
    saved.invites = 1;
    saved.open = 0;
    Give(ProfileAnswer(saved), 2038);
    EXPECT_FALSE(Checked("ReceiveBill"));
    EXPECT_TRUE(Checked("ReceiveInvite"));
    EXPECT_FALSE(Checked("OpenDetail"));
    ClickOn("SubmitButton");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2043, Join({{0x00, 0x01, 0x00, 0x17}, texts}))}));
    Forget();

    // An age past a byte is saved as 255, and the box says so.
    dialog_ui::SetBoxText(dynamic_cast<CCtlEdit*>(ui->FindControl("AgeEdit")), "");
    TypeInto("AgeEdit", "300");
    ClickOn("SubmitButton");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2043, Join({{0x00, 0x01, 0x00, 0xFF}, texts}))}));
    EXPECT_EQ(BoxText("AgeEdit"), "255");
    Forget();

    Give(Payload().i32(0), 2044);
    EXPECT_EQ(TakeBox(), G("个人信息保存成功"));
    Give(Payload().i32(3), 2044);
    EXPECT_EQ(TakeBox(), G("个人信息保存失败，请检查输入是否正确"));
    // A short answer opens nothing.
    Give(Payload().u16(0), 2044);
    EXPECT_EQ(BoxShown(), "(no box)");

    ClickOn("CloseButton1");
    RunUntilClosed(*dialog);
}

TEST_F(HouseComputerDlgTest, TheExperienceBarIsEmptyWhereNoThresholdLiesAhead)
{
    const struct {
        const char* name;
        std::uint32_t level, experience;
        std::int32_t position;
    } cases[] = {
        {"level 0, two equal thresholds", 0, 0, 0},
        {"level 0 with experience", 0, 150, 0},
        {"exactly at level 2", 2, 200, 0},
        {"one short of level 3", 2, 599, 99},
        {"half of level 2", 2, 400, 50},
        {"below the level's threshold", 5, 100, 0},
        {"at level 150", 150, 16880600, 0},
        {"one short of the top", 150, 17280599, 99},
        {"the top level", 151, 17280600, 0},
        {"the top level, far past it", 151, 0xFFFFFFF0u, 0},
        {"past the table", 4000000000u, 5, 0},
    };
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    for (const auto& c : cases) {
        SProfileFields f;
        f.level = c.level;
        f.experience = c.experience;
        Give(ProfileAnswer(f), 2038);
        EXPECT_EQ(Bar(), c.position) << c.name;
        EXPECT_EQ(Label("Level"), std::to_string(c.level)) << c.name;
    }
}

TEST_F(HouseComputerDlgTest, TheRecordsTexts)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // No game, no judgement and no ranking.
    Give(ProfileAnswer({}), 2038);
    EXPECT_EQ(Label("Performance"), G("0胜 0平 0负"));
    EXPECT_EQ(Label("Rank"), G("排行榜外"));
    EXPECT_EQ(Label("WinRate1"), "0.00%");
    EXPECT_EQ(Label("WinRate2"), G("跳舞毯 0.00%"));
    for (const char* rate : {"HitRate", "CoolRate", "BadRate", "MissRate", "PerfectRate"})
        EXPECT_EQ(Label(rate), "0.00%") << rate;
    EXPECT_EQ(Label("FamilyOffer"), "1234");

    // The ranking and the privity are the player's own record's.
    Local().leaderboardRank = 7;
    Local().privity = 321;
    SProfileFields f;
    f.wins = 3;
    f.draws = 1;
    f.losses = 4;
    f.perfect = 60;
    f.cool = 20;
    f.bad = 15;
    f.miss = 5;
    Give(ProfileAnswer(f), 2038);
    EXPECT_EQ(Label("Performance"), G("3胜 1平 4负"));
    EXPECT_EQ(Label("Rank"), "7");
    EXPECT_EQ(Label("Privity"), "321");
    EXPECT_EQ(Label("WinRate1"), G("键盘 37.50%"));
    EXPECT_EQ(Label("WinRate2"), G("跳舞毯 0.00%"));
    EXPECT_EQ(Label("HitRate"), "80.00%");
    EXPECT_EQ(Label("PerfectRate"), "60.00%");
    EXPECT_EQ(Label("CoolRate"), "20.00%");
    EXPECT_EQ(Label("BadRate"), "15.00%");
    EXPECT_EQ(Label("MissRate"), "5.00%");
}

TEST_F(HouseComputerDlgTest, TheHistoryFillsTheGraphAndAsksForTheStatistics)
{
    Local().inputKind = 0;
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_TRUE(Checked("ModeBlanket"));
    EXPECT_FALSE(Checked("ModeKeyboard"));
    EXPECT_TRUE(Checked("LevelEasy"));
    ASSERT_NE(dialog->GetGraph(), nullptr);

    // The last byte first, 0xFF as 6, the zeros dropped.
    GiveHistory({3, 0, 0xFF, 1});
    EXPECT_EQ(GraphValues(), (std::vector<std::uint8_t>{1, 6, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{StatRequest(0, 0)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    Forget();

    // A failed answer leaves the graph and still asks; one cut short does
    // neither.
    Give(Payload().i32(1), 7007);
    EXPECT_EQ(GraphValues(), (std::vector<std::uint8_t>{1, 6, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{StatRequest(0, 0)}));
    Forget();
    Give(Payload().i32(0).u8(1).u8(2), 7007);
    EXPECT_EQ(GraphValues(), (std::vector<std::uint8_t>{1, 6, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(SentFrames().empty());

    // All ten.
    GiveHistory({1, 2, 3, 4, 5, 6, 0xFF, 5, 4, 3});
    EXPECT_EQ(GraphValues(), (std::vector<std::uint8_t>{3, 4, 5, 6, 6, 5, 4, 3, 2, 1}));
}

TEST_F(HouseComputerDlgTest, StatisticsComeInPartsAndFillThePoolsRows)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ASSERT_EQ(List()->GetRowCount(), 23);
    EXPECT_EQ(Cell(0, 0), SongTitle(3));
    EXPECT_EQ(Cell(0, 2), SongTitle(3));
    EXPECT_EQ(Cell(22, 2), SongTitle(25));
    GiveHistory();
    ASSERT_EQ(SentFrames(), (std::vector<Bytes>{StatRequest(1, 0)}));
    Forget();
    const TextureHandle grade = pictures->GetPic("MyHouseDlg\\HouseComputerDlg58.an");
    const TextureHandle empty = pictures->GetPic("MyHouseDlg\\Empty.an");
    ASSERT_NE(grade, 0u);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(CellPicture(0, 6), empty);

    // Song 5 (row 2) without a fault; song 7 (row 4) named with high bits;
    // a record of song 0 skipped; song 29, not the group's, skipped.
    Give(StatPart(1, 0, true,
                  {{5, 90, 10, 0, 0, 412}, {0x5A000007u, 9999, 0, 0, 1, 3}, {0, 1, 1, 1, 1, 1}, {29, 5, 5, 5, 5, 5}}),
         7005);
    EXPECT_EQ(dialog->GetPlayedSongs(), 2);
    EXPECT_EQ(Cell(2, 3), "   90  10   0   0");
    EXPECT_EQ(Cell(2, 4), "100.00%");
    EXPECT_EQ(Cell(2, 5), "412");
    EXPECT_EQ(Cell(2, 6), "");
    EXPECT_EQ(CellPicture(2, 6), grade);
    EXPECT_EQ(Cell(4, 4), " 99.99%");
    EXPECT_EQ(Cell(4, 6), "A+");
    EXPECT_EQ(CellPicture(4, 6), 0u);
    EXPECT_EQ(Label("SongRate"), "");

    // Another mode's part is not this one's.
    Give(StatPart(0, 0, false, {{6, 1, 0, 0, 0, 1}}), 7005);
    EXPECT_EQ(Cell(3, 3), "");

    // The last part: 9.99% is an F; a sum of 0 reads 0.00%.
    Give(StatPart(1, 0, false, {{12, 999, 0, 0, 9001, 1}, {13, 0, 0, 0, 0, 0}}), 7005);
    EXPECT_EQ(Cell(9, 4), "  9.99%");
    EXPECT_EQ(Cell(9, 6), "F");
    EXPECT_EQ(Cell(10, 4), "0.00%");
    EXPECT_EQ(Cell(10, 6), "F");
    EXPECT_EQ(Label("TotalSong"), "23");
    EXPECT_EQ(Label("SongRate"), "17.39%");
    EXPECT_EQ(dialog->GetPlayedSongs(), 0);

    // The same mode again asks for nothing; another difficulty and another
    // mode each clear the rows and ask.
    ClickOn("MusicListButton");
    EXPECT_TRUE(Shown("MusicListWin"));
    EXPECT_FALSE(Shown("UserInfoWin"));
    ClickOn("ModeKeyboard");
    EXPECT_TRUE(Checked("ModeKeyboard"));
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("LevelHard");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{StatRequest(1, 2)}));
    EXPECT_TRUE(Checked("LevelHard"));
    EXPECT_FALSE(Checked("LevelEasy"));
    EXPECT_EQ(Cell(2, 3), "");
    EXPECT_EQ(Cell(9, 6), "");
    EXPECT_EQ(CellPicture(2, 6), empty);
    EXPECT_EQ(Label("SongRate"), "");
    Forget();
    ClickOn("LevelHard");
    EXPECT_TRUE(Checked("LevelHard"));
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("ModeBlanket");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{StatRequest(0, 2)}));
    EXPECT_TRUE(Checked("ModeBlanket"));
    EXPECT_FALSE(Checked("ModeKeyboard"));
    // An answer to the earlier request comes too late to show.
    Give(StatPart(1, 2, false, {{5, 1, 0, 0, 0, 1}}), 7005);
    EXPECT_EQ(Cell(2, 3), "");
}

TEST_F(HouseComputerDlgTest, TheSongPagesWrapAround)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    ClickOn("MusicListButton");
    EXPECT_EQ(Number("MusicPage"), 1);
    EXPECT_EQ(Number("AllMusicPage"), 3);
    const struct {
        const char* button;
        std::int32_t page;
    } steps[] = {{"MusicPageDown", 2}, {"MusicPageDown", 3}, {"MusicPageDown", 1},
                 {"MusicPageUp", 3},   {"MusicPageUp", 2},   {"MusicPageUp", 1}};
    for (const auto& s : steps) {
        ClickOn(s.button);
        EXPECT_EQ(dialog->GetMusicPage(), s.page) << s.button;
        EXPECT_EQ(Number("MusicPage"), s.page) << s.button;
        // The last page ends with the last row: the list scrolls no further.
        EXPECT_EQ(List()->GetTopIndex(), std::min((s.page - 1) * 10, 13)) << s.button;
    }
}

TEST_F(HouseComputerDlgTest, AnEmptyPoolHasNoPagesAndNoShare)
{
    config.m_songGroups[0][2].clear();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(List()->GetRowCount(), 0);
    EXPECT_EQ(Number("MusicPage"), 0);
    EXPECT_EQ(Number("AllMusicPage"), 0);
    EXPECT_FALSE(Enabled("MusicPageUp"));
    EXPECT_FALSE(Enabled("MusicPageDown"));
    GiveHistory();
    Give(StatPart(1, 0, false, {{5, 1, 0, 0, 0, 1}}), 7005);
    EXPECT_EQ(Label("TotalSong"), "0");
    EXPECT_EQ(Label("SongRate"), "0.00%");
    ClickOn("MusicListButton");
    ClickOn("MusicPageDown");
    EXPECT_EQ(dialog->GetMusicPage(), 0);
}

TEST_F(HouseComputerDlgTest, ThePagesAsThePlayerSeesThem)
{
    Local().leaderboardRank = 42;
    Local().privity = 88;
    // Dressed as the lobby leaves the local record.
    Local().SetDefaultDress();
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    SProfileFields f;
    f.level = 12;
    f.experience = 21400; // 44% of the way from 19800 to 23400
    f.wins = 31;
    f.draws = 4;
    f.losses = 17;
    f.perfect = 5120;
    f.cool = 2210;
    f.bad = 640;
    f.miss = 230;
    Give(ProfileAnswer(f), 2038);
    GiveHistory({2, 1, 4, 0xFF, 3, 1, 2, 5});
    Forget();
    Give(StatPart(1, 0, false,
                  {{3, 412, 0, 0, 0, 9},
                   {4, 380, 41, 5, 2, 7},
                   {6, 250, 70, 40, 30, 4},
                   {8, 120, 90, 80, 70, 2},
                   {11, 20, 30, 90, 160, 1}}),
         7005);
    for (int i = 0; i < 10; ++i)
        Frame(50, dialog.get());
    const auto page = [this] { return render_test::Crop(DrawScreen(), 80, 52, 640, 496); };
    EXPECT_TRUE(render_test::MatchesReference(page(), "dlg_house_computer_info.png", 8));
    ClickOn("StatisticButton");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(page(), "dlg_house_computer_record.png", 8));
    ClickOn("MusicListButton");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(page(), "dlg_house_computer_songs.png", 8));
}

} // namespace
