// The sample installation's controls screen and bubble pictures as the
// client reads them from the archive: the layout builds its edit boxes with
// their rules, number labels, progress bars and pop-up menu, and a room's
// bubble folder serves every bubble size. The room's layouts hold every
// control and effect their screen and dialogs look up, of the kind they use,
// and the waiting room drawn alone shows its panes around a clear stage. The
// song screen's layout holds what its screen looks up, keeps off the note
// field, has the pictures the screen loads itself, and drawn alone shows
// its gauges and panes around the stage. The prize wheel's layout turns its
// wheel finely enough for the glide to find every sector and slows it over
// whole turns; the photo frame's layout holds its three frames. The new
// player's layouts (the new-character dialog, the tutorial choice with its
// two pages and the tutorial screen) hold what their dialogs and screen look
// up, keep the tutorial screen off the note field, show the figures whole in
// their previews, and drawn alone show their panes; the tutorial's picture
// board has its fourteen frames and its loading picture is there.
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlBubble.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "System/Render2D.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"
#include "System/AnimController.h"
#include "State/TutorialAvatars.h"
#include "platform/Gbk.h"
#include "tests/2DControl/ControlScreenFixture.h"
#include "tests/support/SampleInstallSupport.h"
#include "tests/System/ScreenTest.h"
#include "tests/support/TestSupport.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class SampleLayoutTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        frame.Update();
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
    }
    void TearDown() override
    {
        root.DeleteChildren();
        fonts.Shutdown();
        CloseSampleInstall();
        TempDirTest::TearDown();
    }
    template <typename T>
    T* Find(const char* name)
    {
        return dynamic_cast<T*>(ui.FindControl(name));
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CFontMgr fonts;
    CTextureMgrD3D textures{nullptr};
    CUIPicMgr pictures;
    CQelUIMgr ui;
    CXMLInterfacePharse reader;
    CCtlStatic root;
};

} // namespace

TEST_F(SampleLayoutTest, TheControlsScreenBuildsEveryControl)
{
    pictures.LoadPics("Samples\\");
    SetArcFolder("Datas\\UI.bin");
    const CUIFolderScope folder("Samples\\");
    ASSERT_TRUE(reader.LoadScreen(&root, "Samples\\Controls.xml")) << reader.GetLastError();
    const struct {
        const char* name;
        std::uint32_t flags;
        std::int32_t limit;
    } boxes[] = {{"SampleLine", 0, 40},
                 {"SamplePassword", CCtlEdit::kPassword, 16},
                 {"SampleDigits", CCtlEdit::kDigits, 6},
                 {"SampleLimited", CCtlEdit::kUpperCase, 5},
                 {"SampleNote", 0, 200}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        CCtlEdit* box = Find<CCtlEdit>(b.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetEditFlags(), b.flags);
        EXPECT_EQ(box->GetEditCore()->GetLimit(), b.limit);
        EXPECT_NE(box->GetBackground(), nullptr);
    }
    ASSERT_NE(Find<CCtlNumLabel>("SampleScore"), nullptr);
    EXPECT_EQ(Find<CCtlNumLabel>("SampleScore")->GetShown(), 1234);
    EXPECT_EQ(Find<CCtlNumLabel>("SampleScore")->GetDigitCount(), 6u);
    ASSERT_NE(Find<CCtlProgressBar>("SampleLoading"), nullptr);
    EXPECT_EQ(Find<CCtlProgressBar>("SampleLoading")->m_rect.right, 200);
    ASSERT_NE(Find<CCtlPopMenu>("SampleMenu"), nullptr);
    EXPECT_EQ(Find<CCtlPopMenu>("SampleMenu")->GetChildCount(), 3u);
}

TEST_F(SampleLayoutTest, TheRoomBubbleFolderServesEverySize)
{
    pictures.LoadPics("Bubble2\\");
    auto* bubble = new CCtlBubble;
    bubble->SetFolder("Bubble2\\");
    bubble->GetEdit()->SetLimitText(50);
    const RECT home{0, 0, 171, 111};
    ASSERT_TRUE(bubble->Create(&home, &root, true));
    for (std::int32_t size = 0; size < CCtlBubble::kSizeCount; ++size) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(bubble->PushBubble(size));
        EXPECT_NE(bubble->GetTypingPicture(size)->GetBackground(), nullptr);
    }
    EXPECT_EQ(bubble->GetCount(), 10);
}

namespace {

class SampleLayoutScreenTest : public SampleScreenTest {
protected:
    SampleLayoutScreenTest() : SampleScreenTest("Samples") {}
};

} // namespace

TEST_F(SampleLayoutScreenTest, TheControlsScreenWithTextTypedIn)
{
    // The fixture has loaded the sample folder's pictures.
    ASSERT_NO_FATAL_FAILURE(Load("Samples\\Controls.xml"));
    for (const auto& [name, text] : {std::pair{"SamplePassword", "secret"}, std::pair{"SampleDigits", "2024"},
                                     std::pair{"SampleLimited", "ABCDE"},
                                     std::pair{"SampleNote", "A note longer than its box, scrolled"}})
        dynamic_cast<CCtlEdit*>(ui.FindControl(name))->GetEditCore()->SetText(text);
    auto* line = dynamic_cast<CCtlEdit*>(ui.FindControl("SampleLine"));
    SetFocusEdit(line);
    line->GetEditCore()->OnTextInput("Hello \xC4\xE3\xBA\xC3");
    dynamic_cast<CCtlProgressBar*>(ui.FindControl("SampleLoading"))->SetPos(60);
    Frame(16);
    EXPECT_TRUE(render_test::MatchesReference(Crop(RenderRoot(0xFF000000), 200, 150, 400, 300),
                                              "sample_controls.png", 8));
}

namespace {

// What a control of a room layout must be for its screen's use of it.
enum class Kind { kAny, kLabel, kButton, kCheck, kEdit, kTextList, kScroll, kPopMenu, kProgress, kNumber, kAvtShow };

bool IsKind(CCtlBase* control, Kind kind)
{
    switch (kind) {
    case Kind::kAny: return true;
    case Kind::kLabel: return dynamic_cast<CCtlLabel*>(control) && !dynamic_cast<CCtlButton*>(control);
    case Kind::kButton: return dynamic_cast<CCtlButton*>(control) && !dynamic_cast<CCtl3StateButton*>(control);
    case Kind::kCheck: return dynamic_cast<CCtl3StateButton*>(control) != nullptr;
    case Kind::kEdit: return dynamic_cast<CCtlEdit*>(control) != nullptr;
    case Kind::kTextList: return dynamic_cast<CCtlTextList*>(control) != nullptr;
    case Kind::kScroll: return dynamic_cast<CCtlScrollBar*>(control) != nullptr;
    case Kind::kPopMenu: return dynamic_cast<CCtlPopMenu*>(control) != nullptr;
    case Kind::kProgress: return dynamic_cast<CCtlProgressBar*>(control) != nullptr;
    case Kind::kNumber: return dynamic_cast<CCtlNumLabel*>(control) != nullptr;
    case Kind::kAvtShow: return dynamic_cast<CCtlAvtShow*>(control) != nullptr;
    }
    return false;
}

// Names of one kind; a name with "%d" stands for each number first..last
// in its place.
struct Names {
    Kind kind;
    std::vector<std::string> names;
    int first = 0, last = -1;

    std::vector<std::string> Expanded() const
    {
        std::vector<std::string> out;
        for (const std::string& name : names) {
            const std::size_t at = name.find("%d");
            if (at == std::string::npos) {
                out.push_back(name);
                continue;
            }
            for (int n = first; n <= last; ++n)
                out.push_back(name.substr(0, at) + std::to_string(n) + name.substr(at + 2));
        }
        return out;
    }
};

struct RoomLayout {
    const char* layout;
    std::vector<Names> controls;
    std::vector<std::string> effects;
};

class SampleRoomScreenTest : public SampleScreenTest {
protected:
    SampleRoomScreenTest() : SampleScreenTest("Room") {}

    void Show(const std::string& name, bool shown)
    {
        CCtlBase* control = ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->SetVisible(shown);
    }
    void Text(const char* name, const char* utf8)
    {
        auto* label = Find<CCtlLabel>(name);
        ASSERT_NE(label, nullptr) << name;
        label->SetText(gbk::FromUtf8(utf8));
    }
};

} // namespace

TEST_F(SampleRoomScreenTest, TheRoomLayoutsHoldEveryControlTheirScreensLookUp)
{
    using K = Kind;
    const RoomLayout layouts[] = {
        {"Room\\QelRoom.xml",
         {{K::kAny, {"shortcut"}},
          {K::kLabel, {"wintime", "servername", "channelnum", "roomid", "roomname", "songid", "songname", "songspeed",
                       "songlevel", "hiteftname"}},
          {K::kAny, {"scene%d"}, 0, 18},
          {K::kAny, {"randomscene"}},
          {K::kAny, {"model%d"}, 1, 7},
          {K::kAny, {"hiteft%d"}, 1, 9},
          {K::kCheck, {"teamA", "teamB", "teamC", "teamFreedom", "start"}},
          {K::kButton, {"songpre", "songnext", "eftpre", "eftnext", "expression", "setting", "tools", "invite",
                        "ChatSendButton", "leaveroom", "changeroomname", "songselect", "ready", "look", "play"}},
          {K::kAny, {"AvatarCtl%d", "AvatarView%d"}, 1, 6},
          {K::kLabel, {"AvatarName%d"}, 0, 5},
          {K::kAny,
           {"close%d", "charready%d", "master%d", "paduser%d", "lightha%d", "lighthb%d", "lightla%d", "lightlb%d"},
           0,
           5},
          {K::kEdit, {"ChatEdit"}},
          {K::kTextList, {"ChatList"}}},
         {"tranwin11", "tranwin21", "tranwin31", "tranwin12", "tranwin22", "tranwin32"}},
        {"RoomDlg\\MusicSelDlg.xml",
         {{K::kAny, {"buttondisk", "diffiuclty_disk", "disk", "musicname", "winmusicwhell", "scenebigpic"}},
          {K::kButton, {"close", "cancel", "ok", "btleft", "btright", "teammodepre", "teammodenext", "dancemodepre",
                        "dancemodenext", "scenepre", "scenenext", "lookernumpre", "lookernumnext"}},
          {K::kCheck, {"easy", "normal", "hard"}},
          {K::kLabel, {"music_caption", "music_producer", "music_note", "music_time", "PageInfo", "scenename",
                       "lookernum"}},
          {K::kScroll, {"musicscroll"}},
          {K::kCheck, {"musictype_%d"}, 0, 5},
          {K::kCheck, {"musicSel_%d"}, 0, 8},
          {K::kLabel, {"musiclev_%d", "musictime_%d"}, 0, 8},
          {K::kAny, {"restore_%d", "new%d", "hot%d", "recommend%d"}, 0, 8},
          {K::kAny, {"teammode%d"}, 1, 7},
          {K::kAny, {"formation%d"}, 1, 4}},
         {"Cirwin"}},
        {"RoomDlg\\MusicPop.xml",
         {{K::kPopMenu, {"Pop_Add", "Pop_Del"}}, {K::kButton, {"Pop_AddButton", "Pop_DelButton"}}},
         {}},
        {"RoomDlg\\RoomNameEditDlg.xml", {{K::kButton, {"Cancle", "OK"}}, {K::kEdit, {"RoomName"}}}, {}},
    };
    // The fixture has loaded the room's pictures.
    pictures->LoadPics("RoomDlg\\");
    for (const RoomLayout& layout : layouts) {
        SCOPED_TRACE(layout.layout);
        // The UI manager builds a layout with its own folder's pictures.
        const std::string path = layout.layout;
        const CUIFolderScope folder(path.substr(0, path.find('\\') + 1));
        ASSERT_NO_FATAL_FAILURE(Load(layout.layout));
        for (const Names& names : layout.controls)
            for (const std::string& name : names.Expanded()) {
                SCOPED_TRACE(name);
                CCtlBase* control = ui.FindControl(name);
                ASSERT_NE(control, nullptr);
                EXPECT_TRUE(IsKind(control, names.kind));
            }
        for (const std::string& effect : layout.effects)
            EXPECT_NE(ui.FindEffect(effect), nullptr) << effect;
        root.DeleteChildren();
    }
    // The room's picture lists by team and by difficulty, and the scenes of
    // the settings dialog by scene number.
    for (const auto& [name, frames] : {std::pair{"Room\\Room66.an", 4u}, std::pair{"Room\\master.an", 4u},
                                       std::pair{"Room\\Team.an", 4u}, std::pair{"Room\\Difficult.an", 3u},
                                       std::pair{"RoomDlg\\MusicSelDlgDisk.an", 17u}}) {
        std::vector<TextureHandle> list;
        pictures->GetPic(name, &list);
        EXPECT_EQ(list.size(), frames) << name;
    }
    for (int scene = 1; scene <= 19; ++scene)
        EXPECT_NE(pictures->GetPic("RoomDlg\\Scene" + std::to_string(scene) + ".an"), 0u) << scene;
    EXPECT_NE(pictures->GetPic("RoomDlg\\randomscene.an"), 0u);
    // Every folder the room loads on entry, the emblems its name tags show
    // and the local player's arrow.
    for (const char* folder : {"Emblem\\", "invitedlg\\", "Bubble2\\", "arrow\\"})
        EXPECT_NO_THROW(pictures->LoadPics(folder)) << folder;
    std::vector<TextureHandle> emblems;
    pictures->GetPic("Emblem\\Emblem_Small.an", &emblems);
    EXPECT_GT(emblems.size(), 1u);
    EXPECT_NE(pictures->GetPic("Arrow\\arrow.an"), 0u);
    // One of the four loading pictures is drawn while the room is built.
    SetArcFolder("Datas\\Loading.bin");
    for (int n = 1; n <= 4; ++n) {
        const TextureHandle loading =
            CTextureMgr::GetInstance()->Load("LoadingS_" + std::to_string(n) + ".png", 1, true, false);
        ASSERT_NE(loading, 0u) << n;
        EXPECT_EQ(CTextureMgr::GetInstance()->GetPicWidth(loading), 800u);
        EXPECT_EQ(CTextureMgr::GetInstance()->GetPicHeight(loading), 600u);
    }
    SetArcFolder("Datas\\UI.bin");
}

TEST_F(SampleRoomScreenTest, TheWaitingRoomAroundAClearStage)
{
    ASSERT_NO_FATAL_FAILURE(Load("Room\\QelRoom.xml"));
    // A host on seat 0 with two dancers, seat 3 closed and two seats open,
    // on the stage scene in the many-player mode.
    Text("roomid", "12");
    Text("roomname", "一起来跳舞");
    Text("servername", "一区");
    Text("channelnum", "新手频道");
    Text("songid", "3");
    Text("songname", "Sunrise");
    Text("songspeed", "2.5");
    Text("hiteftname", "随机");
    Show("wintime", false);
    for (int n = 0; n < 19; ++n)
        Show("scene" + std::to_string(n), n == 3);
    Show("randomscene", false);
    for (int n = 1; n <= 7; ++n)
        Show("model" + std::to_string(n), n == 1);
    for (int n = 1; n <= 9; ++n)
        Show("hiteft" + std::to_string(n), n == 1);
    const char* const names[6] = {"Aurora", "Milo", "小雪", "", "", ""};
    for (int seat = 0; seat < 6; ++seat) {
        const std::string n = std::to_string(seat);
        const bool present = seat < 3, host = seat == 0;
        Text(("AvatarName" + n).c_str(), names[seat]);
        Show("AvatarName" + n, present);
        // A dancer's portrait lies under his seat's marks: a scene picture
        // stands in for the figure drawn there.
        const std::string view = "AvatarView" + std::to_string(seat + 1);
        Show(view, present);
        if (auto* portrait = dynamic_cast<CCtlStatic*>(ui.FindControl(view)); portrait && present)
            if (CEftAnimation* frames = portrait->GetBackground()) {
                frames->ReleaseFrames();
                frames->AddFrame(CUIPicMgr::GetInstance()->GetPic("Room\\Scene4.an"));
            }
        Show("close" + n, seat == 3);
        Show("master" + n, host);
        Show("charready" + n, seat == 1);
        Show("paduser" + n, present);
        Show("lightha" + n, host);
        Show("lighthb" + n, host);
        Show("lightla" + n, present && !host);
        Show("lightlb" + n, present && !host);
    }
    Find<CCtl3StateButton>("teamFreedom")->SetTicked(true);
    Show("play", false);
    Show("ready", false);
    // The bar's match clock is the match room's; the room hides it.
    Show("MatchClock", false);
    auto* chat = Find<CCtlTextList>("ChatList");
    for (const char* line : {"Milo 进入房间游戏", "小雪 进入房间游戏", "Aurora:大家好！"})
        chat->AddText(gbk::FromUtf8(line).c_str(), chat->GetFont());
    Frame(16);
    EXPECT_TRUE(render_test::MatchesReference(RenderRoot(0xFF000000), "sample_room.png", 8));
}

namespace {

// The song screen's layout, which lies over the note field: the field is
// 315 pixels wide at the left (from x 0) or in the middle (from x 243) and
// runs the whole height, its targets from y 55 down.
class SampleGameplayScreenTest : public SampleScreenTest {
protected:
    SampleGameplayScreenTest() : SampleScreenTest("GamePlay") {}

    static constexpr float kFieldWidth = 315, kLanesWidth = 4 * 69, kMiddleFieldX = 243, kTargetsTop = 55;

    // The control's place on the 800x600 screen.
    struct Place {
        float left, top, right, bottom;
    };
    Place PlaceOf(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return {};
        float x = 0, y = 0;
        for (CCtlBase* at = control; at; at = at->GetParent()) {
            x += at->m_x;
            y += at->m_y;
        }
        return {x, y, x + float(control->m_rect.right - control->m_rect.left),
                y + float(control->m_rect.bottom - control->m_rect.top)};
    }
    void Show(const std::string& name, bool shown)
    {
        CCtlBase* control = ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->SetVisible(shown);
    }
    void Text(const std::string& name, const char* utf8)
    {
        auto* label = Find<CCtlLabel>(name.c_str());
        ASSERT_NE(label, nullptr) << name;
        label->SetText(gbk::FromUtf8(utf8));
    }
};

} // namespace

TEST_F(SampleGameplayScreenTest, TheSongLayoutHoldsEveryControlTheScreenLooksUp)
{
    using K = Kind;
    ASSERT_NO_FATAL_FAILURE(Load("GamePlay\\QelGamePlay.xml"));
    const std::vector<Names> controls = {
        {K::kLabel, {"nick%d", "score%d"}, 0, 5},
        {K::kProgress, {"hp%d_progress"}, 0, 5},
        {K::kLabel, {"looker%d"}, 0, 9},
        {K::kLabel,
         {"AudiLabel", "lookerTitle", "musicname", "musiclev", "musictime", "CurPlayer1Name", "CurPlayer2Name",
          "MyCurRank", "PlayerCount", "medicine"}},
        {K::kNumber, {"PKscore1_team%d", "PKscore2_team%d"}, 1, 3},
        {K::kProgress,
         {"magic_progress", "lefthp_progress", "righthp_progress", "myhp_progress", "HpEft_Progress",
          "myenergy_progress_g", "myenergy_progress_y", "myenergy_progress_r"}},
        {K::kProgress, {"EnergyProgress%d"}, 1, 3},
        {K::kAny, {"EnergyLevel%d", "EnergyEft%d"}, 1, 3},
        {K::kAny, {"PKFlag%d"}, 1, 4},
        {K::kNumber, {"myscore", "EnergyScore", "EnergyBonus"}},
        {K::kAny,
         {"win1", "win2", "normalgame", "PKgame", "WinMyHp", "MyFullHp", "MyHpBack", "WinMyEnergy", "space",
          "MusicAttr", "Playersandlookers", "winchat2", "ShortCutWin"}},
        {K::kTextList, {"ChatList"}},
        {K::kEdit, {"ChatEdit"}},
        {K::kButton, {"ChatSendButton"}},
    };
    for (const Names& names : controls)
        for (const std::string& name : names.Expanded()) {
            SCOPED_TRACE(name);
            CCtlBase* control = ui.FindControl(name);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(IsKind(control, names.kind));
        }
    for (const char* effect : {"TransPunish1", "TransPunish2", "TransFamilyBattle1", "TransFamilyBattle2",
                               "TransShowTime1", "TransShowTime2", "Cirwin1", "Cirwin2"})
        EXPECT_NE(ui.FindEffect(effect), nullptr) << effect;
    // The life bars reach from the knock-out floor to the full life, the
    // magic gauge to its maximum.
    for (const std::string name :
         {"myhp_progress", "HpEft_Progress", "hp0_progress", "hp5_progress"}) {
        auto* bar = Find<CCtlProgressBar>(name.c_str());
        bar->SetPos(-5000);
        EXPECT_EQ(bar->GetPos(), -150) << name;
        bar->SetPos(5000);
        EXPECT_EQ(bar->GetPos(), 1000) << name;
    }
    Find<CCtlProgressBar>("magic_progress")->SetPos(5000);
    EXPECT_EQ(Find<CCtlProgressBar>("magic_progress")->GetPos(), 400);
    // Eight digits of score: a song of a thousand notes all perfect.
    EXPECT_GE(Find<CCtlNumLabel>("myscore")->GetDigitCount(), 8u);
    for (const char* name : {"myscore", "EnergyScore", "EnergyBonus"})
        EXPECT_GT(Find<CCtlNumLabel>(name)->GetDigitCount(), 0u) << name;
}

TEST_F(SampleGameplayScreenTest, TheSongLayoutKeepsOffTheNoteField)
{
    ASSERT_NO_FATAL_FAILURE(Load("GamePlay\\QelGamePlay.xml"));
    // The side panels stay right of the middle field, the gauges above the
    // targets of either field.
    for (const char* name : {"normalgame", "PKgame", "MyScorePanel", "Playersandlookers", "AudiLabel", "ChatList",
                             "winchat2", "ChatEdit", "ChatSendButton"}) {
        const Place place = PlaceOf(name);
        EXPECT_GE(place.left, kMiddleFieldX + kFieldWidth) << name;
        EXPECT_LE(place.right, 800) << name;
        EXPECT_LE(place.bottom, 600) << name;
    }
    for (const char* name : {"WinMyHp", "WinMyEnergy"})
        EXPECT_LE(PlaceOf(name).bottom, kTargetsTop) << name;
    // The song panel lies left of the middle field, and so does the life
    // gauge, which the screen moves 240 to the right beside a field at the
    // left.
    for (const char* name : {"MusicAttr", "WinMyHp"}) {
        EXPECT_GE(PlaceOf(name).left, 0) << name;
        EXPECT_LE(PlaceOf(name).right, kMiddleFieldX) << name;
    }
    EXPECT_GE(PlaceOf("WinMyHp").left + 240, kLanesWidth);
    EXPECT_LE(PlaceOf("WinMyHp").right + 240, 800);
    // The moves of the slanted field's rooms keep every moved pane on the
    // screen.
    const struct {
        const char* name;
        float dx, dy;
    } moves[] = {{"MusicAttr", 420, 0},  {"Playersandlookers", -550, 0}, {"winchat2", 0, -560},
                 {"ChatSendButton", 0, -560}, {"ChatEdit", 0, -560},       {"ChatList", 5, -320}};
    for (const auto& move : moves) {
        const Place place = PlaceOf(move.name);
        EXPECT_GE(place.left + move.dx, 0) << move.name;
        EXPECT_LE(place.right + move.dx, 800) << move.name;
        EXPECT_GE(place.top + move.dy, 0) << move.name;
        EXPECT_LE(place.bottom + move.dy, 600) << move.name;
    }
    // The banners wait off the screen until their moves bring them in.
    for (const char* name : {"ShowTimeBanner", "FamilyBattleBanner", "PunishBanner"}) {
        const Place place = PlaceOf(name);
        EXPECT_TRUE(place.right <= 0 || place.left >= 800 || place.bottom <= 0 || place.top >= 600) << name;
    }
}

TEST_F(SampleGameplayScreenTest, TheSongScreensPicturesAreWhereTheScreenLoadsThem)
{
    // The frame lists of the play folder, the milestones over the dancers,
    // the knock-out animations by note skin and the empty billboard.
    for (const char* folder : {"PlayingExp\\", "gameover2\\", "gameover5\\", "gameover8\\", "gameover9\\",
                               "gameover10\\", "Arrow\\", "Expressions\\"})
        ASSERT_NO_THROW(pictures->LoadPics(folder)) << folder;
    const auto frames = [&](const std::string& name) {
        std::vector<TextureHandle> list;
        pictures->GetPic(name, &list);
        return list.size();
    };
    for (const char* name : {"GamePlay\\normalmove.an", "GamePlay\\EnergyEft0.an", "GamePlay\\bloodPKTeam1.an",
                             "GamePlay\\bloodPKTeam2.an", "gameover2\\gameover.an", "gameover5\\gameover.an",
                             "gameover8\\gameover.an", "gameover9\\gameover.an", "gameover10\\gameover.an"})
        EXPECT_GT(frames(name), 1u) << name;
    for (const char* name : {"Miss10", "Miss20", "Miss50", "Miss100", "Combo50", "Combo150", "Combo350",
                             "Combo550", "Combo800"})
        EXPECT_GT(frames(std::string("PlayingExp\\") + name + ".an"), 1u) << name;
    EXPECT_EQ(frames("Expressions\\empty.an"), 1u);
    EXPECT_GT(frames("Arrow\\arrow.an"), 0u);
    EXPECT_EQ(frames("GamePlay\\empty.an"), 1u);
    // The song screen plays the knock-out as a texture animation, every
    // frame a picture of its own.
    SetArcFolder("Datas\\UI.bin");
    for (const char* name : {"gameover2\\gameover.an", "gameover5\\gameover.an", "gameover8\\gameover.an",
                             "gameover9\\gameover.an", "gameover10\\gameover.an"}) {
        std::vector<TextureHandle> list;
        CTextureMgr::GetInstance()->LoadAnimation(name, &list, 1, true);
        EXPECT_EQ(list.size(), std::size_t(frames(name))) << name;
        EXPECT_EQ(std::count(list.begin(), list.end(), TextureHandle(0)), 0) << name;
    }
    // The loading pictures of the song, drawn whole on the screen, and the
    // dancers' hand trail.
    SetArcFolder("Datas\\Loading.bin");
    for (int n = 1; n <= 11; ++n) {
        const TextureHandle loading =
            CTextureMgr::GetInstance()->Load("Loading_" + std::to_string(n) + ".png", 1, true, false);
        ASSERT_NE(loading, 0u) << n;
        EXPECT_EQ(CTextureMgr::GetInstance()->GetPicWidth(loading), 800u);
        EXPECT_EQ(CTextureMgr::GetInstance()->GetPicHeight(loading), 600u);
    }
    SetArcFolder("Datas\\3DEft.bin");
    EXPECT_NE(CTextureMgr::GetInstance()->Load("locus\\locus.png", 1, true, false), 0u);
    SetArcFolder("Datas\\UI.bin");
}

TEST_F(SampleGameplayScreenTest, TheWheelAndPhotoFrameLayoutsHoldWhatTheirDialogsLookUp)
{
    for (const char* folder : {"GamePlayDlg\\", "PhotoFrameDlg\\"})
        ASSERT_NO_THROW(pictures->LoadPics(folder)) << folder;
    {
        const CUIFolderScope folder("GamePlayDlg\\");
        ASSERT_NO_FATAL_FAILURE(Load("GamePlayDlg\\TurnPlateDlg.xml"));
        auto* turn = dynamic_cast<CEftCircumgyrate*>(ui.FindEffect("Cirwin"));
        ASSERT_NE(turn, nullptr);
        EXPECT_NE(Find<CCtlStatic>("TurnPlate")->GetBackground(), nullptr);
        // A glide starts to slow down once the wheel passes within 0.1
        // radians of the point it aims at, so a step must be finer than
        // the 0.2 radians of that window; slowing from that step to rest
        // over the glide's 3000 ms covers step x (steps - 1) / 2, which
        // must be whole turns for the wheel to rest where it aimed.
        const float step = turn->GetStep(), steps = 3000.0f / float(turn->GetPeriod());
        EXPECT_LT(step, 0.2f);
        const float turns = step * (steps - 1) / 2 / 6.2831853f;
        EXPECT_NEAR(turns, std::round(turns), 1e-3) << turns;
        root.DeleteChildren();
    }
    const CUIFolderScope folder("PhotoFrameDlg\\");
    ASSERT_NO_FATAL_FAILURE(Load("PhotoFrameDlg\\PhotoFrameDlg.xml"));
    for (const char* name : {"PhotoWin1", "PhotoWin2", "PhotoWin3"}) {
        auto* window = Find<CCtlStatic>(name);
        ASSERT_NE(window, nullptr) << name;
        EXPECT_NE(window->GetBackground(), nullptr) << name;
        EXPECT_EQ(PlaceOf(name).left, 0) << name;
        EXPECT_EQ(PlaceOf(name).top, 0) << name;
        EXPECT_EQ(PlaceOf(name).right, 800) << name;
        EXPECT_EQ(PlaceOf(name).bottom, 600) << name;
    }
}

TEST_F(SampleGameplayScreenTest, TheSongScreenAroundTheStage)
{
    ASSERT_NO_FATAL_FAILURE(Load("GamePlay\\QelGamePlay.xml"));
    // A plain game under the life gauge, four dancers, the local player
    // second, two onlookers, a few lines of chat, the song half played.
    for (const char* hidden : {"win1", "PKgame", "WinMyEnergy", "AudiLabel", "MyFullHp"})
        Show(hidden, false);
    // The life bars fill as the screen sets them up: the own bar from the
    // heart, the marker riding on its end as the screen places it.
    for (const char* name : {"myhp_progress", "lefthp_progress"})
        Find<CCtlProgressBar>(name)->SetFillMode(CCtlProgressBar::kSlideIn);
    for (const char* name : {"HpEft_Progress", "righthp_progress"})
        Find<CCtlProgressBar>(name)->SetFillMode(CCtlProgressBar::kFromRight);
    const int life = 640;
    Find<CCtlProgressBar>("myhp_progress")->SetPos(life);
    const Place bar = PlaceOf("myhp_progress");
    auto* marker = Find<CCtlProgressBar>("HpEft_Progress");
    const float markerWidth = float(marker->m_rect.right - marker->m_rect.left);
    marker->m_x = ui.FindControl("myhp_progress")->m_x + 14 + float(life + 150) * (bar.right - bar.left) / 1150 -
                  markerWidth;
    marker->SetPos(life + int(1150 * 14 / markerWidth));
    const char* const names[4] = {"Aurora", "Milo", "小雪", "Kai"};
    const int scores[4] = {182400, 176250, 90800, 64100};
    const int lives[4] = {900, 640, 300, 120};
    for (int row = 0; row < 6; ++row) {
        const std::string n = std::to_string(row);
        const bool present = row < 4;
        Text("nick" + n, present ? names[row] : "");
        Text("score" + n, present ? std::to_string(scores[row]).c_str() : "");
        Show("hp" + n + "_progress", present);
        Show("RankMark" + n, present);
        Show("RankRow" + n, present);
        if (present)
            Find<CCtlProgressBar>(("hp" + n + "_progress").c_str())->SetPos(lives[row]);
    }
    Find<CCtlLabel>("nick1")->SetTextColour(0xFFFEFF96);
    Text("MyCurRank", "2");
    Text("PlayerCount", "4");
    Find<CCtlNumLabel>("myscore")->SetNumber(176250);
    Find<CCtlProgressBar>("magic_progress")->SetPos(260);
    Text("medicine", "x3");
    Text("looker0", "Nova");
    Text("looker1", "阿杰");
    Text("musicname", "Sunrise");
    Text("musiclev", "3");
    Text("musictime", "1 : 12    2 : 30");
    auto* chat = Find<CCtlTextList>("ChatList");
    for (const char* line : {"Milo:加油！", "小雪:这首好快", "Nova 进入房间观战"})
        chat->AddText(gbk::FromUtf8(line).c_str(), chat->GetFont());
    Frame(16);
    EXPECT_TRUE(render_test::MatchesReference(RenderRoot(0xFF000000), "sample_gameplay.png", 8));
}

namespace {

// The new player's road: the new-character dialog and the tutorial choice,
// which open over the server selection, and the tutorial screen, whose
// layout lies over the note field at the left (315 pixels wide, the whole
// height) beside the tutor.
class SampleNewPlayerLayoutTest : public SampleScreenTest {
protected:
    SampleNewPlayerLayoutTest() : SampleScreenTest("NewPlayerDlg") {}

    static constexpr float kLeftFieldRight = 315;

    void SetUp() override
    {
        SampleScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* folder : {"TeachingDlg\\", "Teaching\\", "arrow\\"})
            ASSERT_NO_THROW(pictures->LoadPics(folder)) << folder;
        ASSERT_TRUE(GetDressTable().Load());
        SetArcFolder("Datas\\UI.bin");
    }
    void TearDown() override
    {
        root.DeleteChildren();
        resources.reset();
        SampleScreenTest::TearDown();
    }
    // The layout built with its own folder's pictures, as the UI manager
    // builds a dialog's.
    void LoadWithFolder(const std::string& layout)
    {
        const CUIFolderScope folder(layout.substr(0, layout.find('\\') + 1));
        ASSERT_NO_FATAL_FAILURE(Load(layout.c_str()));
    }
    RECT PlaceOf(const std::string& name)
    {
        CCtlBase* control = ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        if (!control)
            return {};
        float x = 0, y = 0;
        for (CCtlBase* at = control; at; at = at->GetParent()) {
            x += at->m_x;
            y += at->m_y;
        }
        return {std::int32_t(x), std::int32_t(y), std::int32_t(x) + (control->m_rect.right - control->m_rect.left),
                std::int32_t(y) + (control->m_rect.bottom - control->m_rect.top)};
    }
    bool Inside(const std::string& name, const std::string& page)
    {
        CCtlBase* control = ui.FindControl(name);
        for (CCtlBase* at = control ? control->GetParent() : nullptr; at; at = at->GetParent())
            if (at->GetName() == page)
                return true;
        return false;
    }
    void Text(const std::string& name, const char* utf8)
    {
        auto* label = Find<CCtlLabel>(name.c_str());
        ASSERT_NE(label, nullptr) << name;
        label->SetText(gbk::FromUtf8(utf8));
    }
    // The whole frame with the previews' figures lit as the screens light
    // them.
    platform::Image Shot()
    {
        Frame(16);
        m_render->SetAmbient(160, 160, 160);
        return RenderRoot(0xFF000000);
    }
    // Where the picture with the figures differs from the one without, as
    // seen inside `box`: how many pixels differ, and how many of those lie
    // on the box's outermost two pixels, where a figure cut off by its
    // preview touches. The lowest row that differs gives where its feet are.
    struct Figure {
        int pixels = 0, onEdge = 0, lowest = -1;
    };
    static Figure FigureIn(const platform::Image& with, const platform::Image& without, const RECT& box)
    {
        Figure figure;
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            for (std::int32_t x = box.left; x < box.right; ++x) {
                if ((with.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF) ==
                    (without.At(std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF))
                    continue;
                ++figure.pixels;
                figure.lowest = std::max(figure.lowest, y);
                if (x < box.left + 2 || x >= box.right - 2 || y < box.top + 2 || y >= box.bottom - 2)
                    ++figure.onEdge;
            }
        return figure;
    }

    std::unique_ptr<CResourceMgr> resources = std::make_unique<CResourceMgr>();
};

} // namespace

TEST_F(SampleNewPlayerLayoutTest, TheLayoutsHoldEveryControlTheirDialogsAndScreenLookUp)
{
    using K = Kind;
    const RoomLayout layouts[] = {
        {"NewPlayerDlg\\NewPlayerDlg.xml",
         {{K::kAvtShow, {"Avtar"}},
          {K::kLabel, {"nick"}},
          {K::kLabel, {"Label%d"}, 0, 5},
          {K::kButton, {"left%d", "right%d"}, 0, 5},
          {K::kButton, {"OK"}}},
         {}},
        // A hover area reports the mouse coming and going through its hover
        // list, which buttons fire.
        {"TeachingDlg\\TeachingDlg.xml",
         {{K::kAny, {"WinModeSelect", "WinKeySelect"}},
          {K::kAvtShow, {"Avt%d"}, 0, 3},
          {K::kAny, {"pass%d", "black%d"}, 0, 3},
          {K::kButton, {"Hover%d", "Button%d"}, 0, 3},
          {K::kButton, {"Quit", "prev", "next"}}},
         {}},
        {"Teaching\\QelGamePlay.xml", {{K::kButton, {"left"}}, {K::kLabel, {"musicname", "musiclev", "musictime"}}}, {}},
    };
    for (const RoomLayout& layout : layouts) {
        SCOPED_TRACE(layout.layout);
        ASSERT_NO_FATAL_FAILURE(LoadWithFolder(layout.layout));
        for (const Names& names : layout.controls)
            for (const std::string& name : names.Expanded()) {
                SCOPED_TRACE(name);
                CCtlBase* control = ui.FindControl(name);
                ASSERT_NE(control, nullptr);
                EXPECT_TRUE(IsKind(control, names.kind));
                const RECT place = PlaceOf(name);
                EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= 800 && place.bottom <= 600);
            }
        root.DeleteChildren();
    }

    // The two pages of the tutorial choice lie in the same place, each
    // holding its own controls, so that hiding one hides all of them; the
    // way out belongs to neither and shows on both.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("TeachingDlg\\TeachingDlg.xml"));
    const RECT modes = PlaceOf("WinModeSelect"), keys = PlaceOf("WinKeySelect");
    EXPECT_TRUE(modes.left == keys.left && modes.top == keys.top && modes.right == keys.right &&
                modes.bottom == keys.bottom);
    for (const std::string& name : Names{K::kAny, {"Avt%d", "pass%d", "black%d", "Hover%d", "Button%d"}, 0, 3}.Expanded()) {
        EXPECT_TRUE(Inside(name, "WinModeSelect")) << name;
        EXPECT_FALSE(Inside(name, "WinKeySelect")) << name;
    }
    for (const char* name : {"prev", "next"}) {
        EXPECT_TRUE(Inside(name, "WinKeySelect")) << name;
        EXPECT_FALSE(Inside(name, "WinModeSelect")) << name;
    }
    EXPECT_FALSE(Inside("Quit", "WinModeSelect") || Inside("Quit", "WinKeySelect"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        // The shade covers its whole card, the hover area its preview, and
        // the card's button lies outside the hover area, which would take
        // its clicks.
        const RECT shade = PlaceOf("black" + n), card = PlaceOf("Cell" + n), preview = PlaceOf("Avt" + n),
                   hover = PlaceOf("Hover" + n), button = PlaceOf("Button" + n);
        EXPECT_TRUE(shade.left <= card.left && shade.top <= card.top && shade.right >= card.right &&
                    shade.bottom >= card.bottom);
        EXPECT_TRUE(hover.left == preview.left && hover.top == preview.top && hover.right == preview.right &&
                    hover.bottom == preview.bottom);
        EXPECT_TRUE(button.top >= hover.bottom || button.bottom <= hover.top);
        EXPECT_NE(Find<CCtlStatic>(("black" + n).c_str())->GetBackground(), nullptr);
        EXPECT_NE(Find<CCtlStatic>(("pass" + n).c_str())->GetBackground(), nullptr);
    }
    root.DeleteChildren();

    // The tutorial screen keeps off the note field at the left.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("Teaching\\QelGamePlay.xml"));
    for (const char* name : {"left", "MusicAttr"})
        EXPECT_GE(PlaceOf(name).left, kLeftFieldRight) << name;
    root.DeleteChildren();

    // The picture board's frames: the four tutorials' intros, passed and
    // failed frames, and the one shown while the chart runs; and the
    // tutorial's loading picture, drawn whole on the screen.
    std::vector<TextureHandle> frames;
    pictures->GetPic("Teaching\\Black.an", &frames);
    EXPECT_EQ(frames.size(), 14u);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), TextureHandle(0)), 0);
    SetArcFolder("Datas\\Loading.bin");
    const TextureHandle loading = CTextureMgr::GetInstance()->Load("Loading_9.png", 1, true, false);
    ASSERT_NE(loading, 0u);
    EXPECT_EQ(CTextureMgr::GetInstance()->GetPicWidth(loading), 800u);
    EXPECT_EQ(CTextureMgr::GetInstance()->GetPicHeight(loading), 600u);
    SetArcFolder("Datas\\UI.bin");
}

TEST_F(SampleNewPlayerLayoutTest, TheFiguresStandWholeInTheirPreviews)
{
    // The new dancer as the new-character dialog places him, of either sex
    // in the fullest body, which is the widest, on the well's ring of light
    // 295 pixels down the preview.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("NewPlayerDlg\\NewPlayerDlg.xml"));
    auto* avatar = Find<CCtlAvtShow>("Avtar");
    ASSERT_NE(avatar, nullptr);
    avatar->SetPlacement(D3DXVECTOR3(0, 6, 0), 2.5f);
    const platform::Image empty = Shot();
    for (const int man : {1, 0}) {
        SCOPED_TRACE(man ? "man" : "woman");
        SUserInfo look;
        look.sex = std::uint8_t(man);
        look.bodyShape = man ? 120 : 100;
        look.wornItems.fill(CCtlAvtShow::kNoItem);
        const std::int32_t items[6] = {900001, 900002, 900003, 900004, 900005, 900006};
        for (int slot = 0; slot < 6; ++slot)
            look.wornItems[std::size_t(slot)] = items[slot] + (man ? 0 : 6);
        SetArcFolder("Datas\\Avatar.bin");
        avatar->SetModel(CreateAvatar(look), man != 0);
        SetArcFolder("Datas\\UI.bin");
        const RECT box = PlaceOf("Avtar");
        const Figure figure = FigureIn(Shot(), empty, box);
        EXPECT_GT(figure.pixels, 2000);
        EXPECT_EQ(figure.onEdge, 0);
        EXPECT_NEAR(figure.lowest - box.top, 295, 10);
    }
    root.DeleteChildren();

    // The four tutors as the tutorial choice places them, each in the first
    // pose of its preview's dance, on its card's ring of light. The motions
    // stay with the resource manager until the figures are gone.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("TeachingDlg\\TeachingDlg.xml"));
    const struct {
        D3DXVECTOR3 position;
        float scale;
        const char* motion;
    } previews[4] = {{{-4, 4, 0}, 2.6f, "mdance9001.mot"},
                     {{-12, 4, 0}, 2.6f, "wdance9003.mot"},
                     {{0, 4, 0}, 2.6f, "mdance9000.mot"},
                     {{-25, -3, 0}, 2.3f, "wdance9002.mot"}};
    for (int i = 0; i < 4; ++i)
        Find<CCtlAvtShow>(("Avt" + std::to_string(i)).c_str())->SetPlacement(previews[i].position, previews[i].scale);
    // Nothing lies over the previews, which would hide a figure cut off.
    for (int i = 0; i < 4; ++i)
        for (const char* over : {"pass", "black"})
            Find<CCtlStatic>((over + std::to_string(i)).c_str())->SetVisible(false);
    Find<CCtlStatic>("WinKeySelect")->SetVisible(false);
    const platform::Image cards = Shot();
    CMotion* dances[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto* preview = Find<CCtlAvtShow>(("Avt" + std::to_string(i)).c_str());
        const SUserInfo tutor = TutorialAvatar(i);
        SetArcFolder("Datas\\Avatar.bin");
        preview->SetModel(CreateAvatar(tutor), tutor.sex != 0);
        SetArcFolder("Datas\\Motion.bin");
        if ((dances[i] = resources->LoadMotion(previews[i].motion))) {
            preview->GetModel()->PlayMotion(dances[i], false, false, 0, 0);
            preview->GetModel()->PauseMotion();
        }
        SetArcFolder("Datas\\UI.bin");
    }
    const platform::Image tutors = Shot();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const RECT box = PlaceOf("Avt" + std::to_string(i));
        const Figure figure = FigureIn(tutors, cards, box);
        EXPECT_GT(figure.pixels, 1500);
        // The sample's women's dances start with a hand out past the
        // card's side; the men's stand whole.
        if (TutorialAvatar(i).sex != 0)
            EXPECT_EQ(figure.onEdge, 0);
        EXPECT_NEAR(figure.lowest - PlaceOf("Cell" + std::to_string(i)).top, 278, 10);
    }
}

TEST_F(SampleNewPlayerLayoutTest, TheLayoutsDrawnAlone)
{
    // A man called Momo choosing, his figure not yet built.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("NewPlayerDlg\\NewPlayerDlg.xml"));
    Text("nick", "Momo");
    const char* const choices[6] = {"正常", "正常", "红发", "白色运动短衫", "迷彩休闲裤", "红色鞋子"};
    for (int row = 0; row < 6; ++row)
        Text("Label" + std::to_string(row), choices[row]);
    EXPECT_TRUE(render_test::MatchesReference(Crop(Shot(), 100, 80, 600, 440), "sample_new_player.png", 8));
    root.DeleteChildren();

    // The tutorial choice of a player who has passed the first tutorial:
    // the first stamped, the second open, the last two locked; then its
    // key page.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("TeachingDlg\\TeachingDlg.xml"));
    for (int i = 0; i < 4; ++i) {
        Find<CCtlStatic>(("pass" + std::to_string(i)).c_str())->SetVisible(i < 1);
        Find<CCtlStatic>(("black" + std::to_string(i)).c_str())->SetVisible(i > 1);
        Find<CCtlButton>(("Button" + std::to_string(i)).c_str())->SetEnabled(i <= 1);
    }
    Find<CCtlStatic>("WinKeySelect")->SetVisible(false);
    EXPECT_TRUE(render_test::MatchesReference(Crop(Shot(), 40, 60, 720, 480), "sample_teaching_choice.png", 8));
    Find<CCtlStatic>("WinModeSelect")->SetVisible(false);
    Find<CCtlStatic>("WinKeySelect")->SetVisible(true);
    EXPECT_TRUE(render_test::MatchesReference(Crop(Shot(), 40, 60, 720, 480), "sample_teaching_keys.png", 8));
    root.DeleteChildren();

    // The tutorial screen while the chart runs.
    ASSERT_NO_FATAL_FAILURE(LoadWithFolder("Teaching\\QelGamePlay.xml"));
    Text("musicname", "新手教学");
    Text("musictime", "0 : 42    0 : 00");
    EXPECT_TRUE(render_test::MatchesReference(Crop(Shot(), 400, 400, 400, 200), "sample_teaching_screen.png", 8));
}
