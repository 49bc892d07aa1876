/*
 * Drives the skinned login, notice, bulletin and tray menu windows through their own event
 * handlers and checks positions, answers, painted pixels and the login.dat file. Where a test
 * needs a skin, it writes made-up pictures under the temporary working directory before it builds
 * the dialog, then calls mouse, key, text or timer handlers directly. A modal dialog gives its
 * answer to the DoModal callback only once the event loop is pumped, so such tests act first,
 * pump, then look at the result. Painting goes to an off-screen picture, either probed pixel by
 * pixel or compared with a stored reference.
 */
#include "tests/Twirlet/SkinFixture.h"

#include "Twirlet/BulletinDlg.h"
#include "Twirlet/LoginDialog.h"
#include "Twirlet/MenuEx.h"
#include "Twirlet/NoticeDlg.h"
#include "Twirlet/SkinColors.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"
#include "tests/platform/RenderTestUtil.h"

#include <optional>

namespace {

// The literals here are UTF-8 while the dialogs take GBK. The byte-limit cases rely on "汉" being
// two bytes in GBK, not three as in UTF-8.
std::string Gbk(const char* utf8) { return gbk::FromUtf8(utf8); }

// Built from the source directory because the tests run in a temporary working directory, where
// the references are not found by a relative path.
std::string ReferencePath(const std::string& name)
{
    return testing_support::SourceDir() + "/tests/Twirlet/reference/" + name;
}

// A button picture: a rounded block (its corners transparent) with a
// lighter top line for the hover and a darker one for the press.
std::uint32_t ButtonPixel(int x, int y, int width, int height, std::uint32_t rgb)
{
    // Each corner is a 2 by 2 block: in a 60 by 20 button, x 0, 1, 58, 59 with y 0, 1, 18, 19. It
    // is tested before the frame, or the outermost corner pixels would come out white instead of
    // transparent.
    const bool corner = (x < 2 || x >= width - 2) && (y < 2 || y >= height - 2);
    if (corner)
        return 0;
    // The white frame is the same in each state; the states differ in their fill alone.
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
        return 0xFFFFFFFF;
    return 0xFF000000 | rgb;
}

} // namespace

class SkinDialogsTest : public SkinTest {
protected:
    // Writes the pictures base_0.png to base_<count-1>.png, one for each state of the button.
    void WriteButton(const std::string& base, int count, int width, int height, std::uint32_t rgb)
    {
        for (int i = 0; i < count; ++i) {
            // Each state is lighter by 0x20 a channel: 0x208040 gives 0x208040, 0x40A060 and
            // 0x60C080. A base channel above 0xBF would carry into its neighbour at the third
            // state.
            const std::uint32_t shade = rgb + std::uint32_t(i) * 0x202020;
            WriteSkin(base + "_" + std::to_string(i) + ".png", width, height,
                      [=](int x, int y) { return ButtonPixel(x, y, width, height, shade); });
        }
    }

    // The size and the tick's place matter to the hit tests, so a change here must be matched by
    // the coordinates used there.
    void WriteLoginSkin()
    {
        WriteSkin("UI_Twirl/LoginDlg/Login_Bg.png", 219, 162, [](int x, int y) -> std::uint32_t {
            if (x < 2 || y < 2 || x >= 217 || y >= 160)
                return 0xFF1A3A6A;
            if (y < 30)
                return 0xFF2E6BB0;
            // A 12 by 12 block. The area that takes the press is smaller, 74 to 82 by 112 to 120,
            // which is the size of the 9 by 9 tick picture below.
            if (x >= 73 && x <= 84 && y >= 111 && y <= 122)
                return 0xFFFFFFFF; // the tick's frame
            return 0xFF5FA8E0;
        });
        WriteSkin("UI_Twirl/LoginDlg/Login_Check.png", 9, 9, [](int x, int y) -> std::uint32_t {
            // The two diagonals of the 9 by 9 square, crossing at (4, 4).
            return (x == y || x + y == 8) ? 0xFF108020 : 0xFFFFFFFF;
        });
        WriteButton("UI_Twirl/LoginDlg/Login_OK", 3, 60, 20, 0x208040);
        WriteButton("UI_Twirl/LoginDlg/Login_Cancel", 3, 60, 20, 0x803020);
    }

    void WriteNoticeSkin()
    {
        WriteSkin("UI_Twirl/NoticeDlg/NoticeDlg_Bg.png", 219, 139, [](int x, int y) -> std::uint32_t {
            if (x < 2 || y < 2 || x >= 217 || y >= 137)
                return 0xFF402060;
            return y < 30 ? 0xFF7040A0 : 0xFF5A3088;
        });
        WriteSkin("UI_Twirl/NoticeDlg/NoticeDlg_Check_0.png", 12, 12, [](int x, int y) -> std::uint32_t {
            return x == 0 || y == 0 || x == 11 || y == 11 ? 0xFFFFFFFF : 0xFF301848;
        });
        WriteSkin("UI_Twirl/NoticeDlg/NoticeDlg_Check_1.png", 12, 12, [](int x, int y) -> std::uint32_t {
            if (x == 0 || y == 0 || x == 11 || y == 11)
                return 0xFFFFFFFF;
            // Differs from the unticked picture only in this 6 by 6 block in the middle, so a
            // reference shows which of the two was drawn.
            return x >= 3 && x <= 8 && y >= 3 && y <= 8 ? 0xFFFFE040 : 0xFF301848;
        });
        WriteButton("UI_Twirl/NoticeDlg/NoticeDlg_OK", 3, 56, 20, 0x2080A0);
        WriteButton("UI_Twirl/NoticeDlg/NoticeDlg_Cancel", 3, 56, 20, 0xA04040);
    }

    // Calls the handlers in the order of a real press, with coordinates relative to the window. No
    // event loop runs here, so deferred results are still pending on return.
    static void Click(CSkinWindow& window, int x, int y)
    {
        window.OnMouseMove(x, y);
        window.OnMouseDown(x, y, 1, 1);
        window.OnMouseUp(x, y, 1);
    }
    static void ClickControl(CSkinWindow& window, const CSkinControl& control)
    {
        // Reads the control's current place: a 56 by 20 button at (80, 108) is pressed at (108,
        // 118). The middle also keeps clear of the transparent corners.
        Click(window, control.X() + control.Width() / 2, control.Y() + control.Height() / 2);
    }

    // Paints into a picture of the window's own size, so the look can be compared without reading
    // back the screen.
    static platform::Image Render(CSkinWindow& window)
    {
        auto picture = platform::Picture::Create(window.Width(), window.Height());
        window.Paint(*picture);
        return ToImage(*picture);
    }
};

TEST_F(SkinDialogsTest, TheNoticeAnswersByModeButtonAndTick)
{
    WriteNoticeSkin();
    enum Action { kOk, kCancel, kEscape, kEnter };
    struct Case {
        int mode;
        Action action;
        bool ticked;
        std::optional<int> result; // none: the box stays open
    };
    // OK and Enter answer 1, or 0 once the box is ticked in modes 1 and 3. Escape answers 2 in
    // each mode. Cancel answers 3 in modes 2 and 3, but 2 when ticked in mode 3, and does nothing
    // in modes 0 and 1.
    const Case cases[] = {
        {0, kOk, false, 1},     {0, kEnter, false, 1},  {0, kCancel, false, {}}, {0, kEscape, false, 2},
        {1, kOk, false, 1},     {1, kOk, true, 0},      {1, kEnter, true, 0},    {1, kCancel, true, {}},
        {1, kEscape, true, 2},  {2, kOk, false, 1},     {2, kCancel, false, 3},  {2, kEscape, false, 2},
        {3, kOk, false, 1},     {3, kOk, true, 0},      {3, kCancel, false, 3},  {3, kCancel, true, 2},
        {3, kEscape, false, 2}, {3, kEscape, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " action " << int(c.action) << " ticked "
                                          << c.ticked);
        CNoticeDlg notice(c.mode, "text", nullptr);
        std::optional<int> result;
        notice.DoModal([&result](int r) { result = r; });
        if (c.ticked)
            ClickControl(notice, notice.TickBox());
        // Also shows that a new notice starts unticked, in the cases that do not press the box.
        EXPECT_EQ(notice.TickBox().GetCheck(), c.ticked);
        switch (c.action) {
        case kOk:
            ClickControl(notice, notice.OkButton());
            break;
        case kCancel:
            // Where Cancel stands in modes 2 and 3; outside the window it is
            // never hit in the others.
            Click(notice, 120 + 28, 108 + 10);
            break;
        case kEscape:
            notice.OnKey(true, platform::kVkEscape, 0);
            break;
        case kEnter:
            notice.OnKey(true, platform::kVkReturn, 0);
            break;
        }
        EXPECT_FALSE(result.has_value()); // never under the handler
        if (c.result) {
            // The answer arrives from the loop and not from inside the click or key handler, which
            // lets a callback delete the dialog.
            ASSERT_TRUE(PumpUntil([&result] { return result.has_value(); }));
            EXPECT_EQ(*result, *c.result);
            EXPECT_FALSE(notice.IsVisible());
        } else {
            // An answer that must not come cannot be waited for, so the loop runs a fixed ten
            // rounds of 5 ms before the box is checked to be still open.
            PumpFor(50);
            EXPECT_FALSE(result.has_value());
            EXPECT_TRUE(notice.IsModal());
        }
    }
}

TEST_F(SkinDialogsTest, TheNoticePlacesItsButtonsByMode)
{
    WriteNoticeSkin();
    struct Case {
        int mode;
        int tickX, okX, cancelX;
    };
    // A control that a mode does not use stands at 1000, far outside the 219 by 139 window, where
    // no press reaches it. OK stands at 80 alone and moves to 40 when Cancel joins it at 120.
    const Case cases[] = {{0, 1000, 80, 1000}, {1, 14, 80, 1000}, {2, 1000, 40, 120}, {3, 14, 40, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CNoticeDlg notice(c.mode, "x", nullptr);
        notice.Create("notice", 0, 0);
        EXPECT_EQ(notice.TickBox().X(), c.tickX);
        EXPECT_EQ(notice.TickBox().Y(), c.tickX == 14 ? 88 : 1000);
        EXPECT_EQ(notice.OkButton().X(), c.okX);
        EXPECT_EQ(notice.OkButton().Y(), 108);
        EXPECT_EQ(notice.CancelButton().X(), c.cancelX);
        // The button's picture has transparent corners and the tick's pictures have none; a region
        // is expected for the first alone.
        EXPECT_TRUE(notice.OkButton().HasRegion());
        EXPECT_FALSE(notice.TickBox().HasRegion());
        EXPECT_EQ(notice.Width(), 219);
        EXPECT_EQ(notice.Height(), 139);
    }
    // A text longer than 259 bytes is cut between characters.
    std::string text(258, 'a');
    // The text is now 260 bytes. A plain cut at 259 would keep half of the last character, so the
    // whole character goes and 258 bytes stay.
    text += Gbk("汉");
    EXPECT_EQ(CNoticeDlg(0, text, nullptr).Text(), std::string(258, 'a'));
}

// No skin is written in this test, so the background picture cannot be found.
TEST_F(SkinDialogsTest, ANoticeWithoutItsBackgroundStillShowsItsText)
{
    CNoticeDlg notice(Gbk("与服务器连接中断"), nullptr);
    notice.Create("notice", 0, 0);
    auto picture = platform::Picture::Create(219, 139);
    notice.Paint(*picture);
    int white = 0;
    // Counts exact opaque white between rows 40 and 101, above the buttons' row at 108. Blended
    // edge pixels do not count, hence the low threshold.
    for (int y = 40; y < 102; ++y)
        for (int x = 9; x < 210; ++x)
            if (picture->Pixel(x, y) == 0xFFFFFFFF)
                ++white;
    EXPECT_GT(white, 20);
}

TEST_F(SkinDialogsTest, AModalDialogDisablesTheOtherWindowsUntilItEnds)
{
    ASSERT_TRUE(HaveDesk()) << platform::LastDeskError();
    WriteNoticeSkin();
    platform::CDeskWindow avatar;
    ASSERT_TRUE(avatar.Create("avatar", 10, 10, 64, 64, false, nullptr));
    // Companion windows are registered by plain pointer, so each one is unregistered before it is
    // destroyed. The notice named other is never registered here and is still expected to be
    // disabled.
    RegisterCompanionWindow(&avatar);
    CNoticeDlg other(0, "other", nullptr);
    other.Create("other", 0, 0);
    other.Show();
    // A window that goes while the dialog runs is not touched when it ends.
    auto gone = std::make_unique<platform::CDeskWindow>();
    ASSERT_TRUE(gone->Create("gone", 100, 10, 32, 32, false, nullptr));
    RegisterCompanionWindow(gone.get());

    // Held by pointer so that the callback can destroy the dialog while it is being called.
    auto notice = std::make_unique<CNoticeDlg>(0, "modal", &avatar);
    bool done = false;
    notice->DoModal([&](int result) {
        EXPECT_EQ(result, 1);
        // Deleted from its own callback.
        notice.reset();
        // Reached through the callback's captures after the dialog is gone, so the running
        // callback must not be stored in the dialog it deletes.
        done = true;
    });
    EXPECT_TRUE(notice->IsVisible());
    EXPECT_TRUE(notice->DeskWindow().IsEnabled());
    EXPECT_FALSE(avatar.IsEnabled());
    EXPECT_FALSE(other.DeskWindow().IsEnabled());
    EXPECT_FALSE(gone->IsEnabled());
    // Unregistering comes first; the modal dialog, when it ends, must then skip this window
    // instead of enabling a deleted one.
    UnregisterCompanionWindow(gone.get());
    gone.reset();
    // Centred on its owner, kept on the screen.
    EXPECT_EQ(notice->GetRect().left, 0);
    // The owner's centre is (42, 42), so centring a 219 by 139 box would put its corner near (-67,
    // -27); both values are held at 0.
    EXPECT_EQ(notice->GetRect().top, 0);

    ClickControl(*notice, notice->OkButton());
    EXPECT_FALSE(done);
    // The other windows are enabled again within the click itself, before the callback has run.
    EXPECT_TRUE(avatar.IsEnabled());
    EXPECT_TRUE(other.DeskWindow().IsEnabled());
    ASSERT_TRUE(PumpUntil([&done] { return done; }));
    EXPECT_EQ(notice, nullptr);
    // The avatar is a local variable, so its registration has to end before the test returns.
    UnregisterCompanionWindow(&avatar);
}

TEST_F(SkinDialogsTest, ABulletinScrollsThreePassesAndHides)
{
    CBulletinDlg bulletin;
    // An empty text does not start an idle strip.
    bulletin.SetText("");
    EXPECT_FALSE(bulletin.IsActive());
    EXPECT_FALSE(bulletin.IsVisible());

    bulletin.SetText("0123456789");
    EXPECT_TRUE(bulletin.IsActive());
    EXPECT_TRUE(bulletin.IsVisible());
    // Ten characters at 7 pixels each. The text starts at 384, just past the right edge of the
    // strip.
    EXPECT_EQ(bulletin.TextWidth(), 70.0f);
    EXPECT_EQ(bulletin.TextX(), 384.0f);
    for (int pass = 1; pass <= 3; ++pass) {
        // A tick moves the text 1.5 to the left, and a pass ends when the text has left the strip:
        // 384 + 70 = 454, which takes 303 ticks. After 302 the text stands at -69 with one pixel
        // still inside; the next tick counts the pass and puts it back at 384. The third pass also
        // hides the window.
        for (int step = 1; step < 303; ++step)
            bulletin.OnTimer();
        EXPECT_EQ(bulletin.Passes(), pass - 1);
        EXPECT_FLOAT_EQ(bulletin.TextX(), 384.0f - 1.5f * 302);
        bulletin.OnTimer();
        EXPECT_EQ(bulletin.Passes(), pass);
        EXPECT_EQ(bulletin.TextX(), 384.0f);
        EXPECT_EQ(bulletin.IsVisible(), pass < 3);
    }
    EXPECT_FALSE(bulletin.IsActive());
    bulletin.OnTimer(); // inactive: nothing moves
    EXPECT_EQ(bulletin.TextX(), 384.0f);

    // An empty text leaves a running strip as it is; a new one starts over.
    bulletin.SetText("ab");
    bulletin.OnTimer();
    bulletin.SetText("");
    EXPECT_EQ(bulletin.Text(), "ab");
    EXPECT_EQ(bulletin.TextX(), 382.5f);
    bulletin.SetText("abc");
    EXPECT_EQ(bulletin.TextX(), 384.0f);
    EXPECT_EQ(bulletin.Passes(), 0);

    // Cut to 1023 bytes, between characters.
    std::string longText(1022, 'x');
    // The two-byte character would take bytes 1023 and 1024, so it is dropped whole along with the
    // tail, leaving 1022 bytes.
    longText += Gbk("汉") + "tail";
    bulletin.SetText(longText);
    EXPECT_EQ(bulletin.Text(), std::string(1022, 'x'));
    EXPECT_EQ(bulletin.TextWidth(), 7.0f * 1022);
    // The strip answers as client area, unlike the login dialog's bare surface, which answers as a
    // drag handle.
    EXPECT_EQ(bulletin.HitTest(10, 10), platform::DeskHit::kClient);
}

TEST_F(SkinDialogsTest, TheBulletinFillsItsStripAndSitsAtTheTopRight)
{
    CBulletinDlg bulletin;
    bulletin.Create();
    bulletin.SetText("News");
    auto picture = platform::Picture::Create(384, 20);
    bulletin.Paint(*picture);
    // The text has not been moved by a tick yet and still starts at 384, beyond the last column,
    // so the two opposite corners show the fill alone.
    EXPECT_EQ(picture->Pixel(0, 0), 0xFF00A4C6u);
    EXPECT_EQ(picture->Pixel(383, 19), 0xFF00A4C6u);
    ASSERT_TRUE(HaveDesk()) << platform::LastDeskError();
    int screenWidth = 0, screenHeight = 0;
    CSkinWindow::ScreenSize(screenWidth, screenHeight);
    EXPECT_EQ(bulletin.GetRect().left, screenWidth - 384);
    EXPECT_EQ(bulletin.GetRect().top, 0);
}

TEST_F(SkinDialogsTest, TheLoginDialogRemembersTheNameInLoginDat)
{
    WriteLoginSkin();
    const std::string han = Gbk("汉");
    struct Case {
        const char* what;
        std::optional<std::string> fileBefore;
        std::string shown;
        bool remembered;
    };
    // At most 16 bytes of the file are shown, cut between characters: 25 letters give the first
    // 16, and 15 letters followed by "汉" give 15. A file that is missing, empty or starts with a
    // zero byte leaves the name empty and the box unticked. The zero case passes its length, since
    // a literal alone would end at the zero.
    const Case cases[] = {
        {"missing", std::nullopt, "", false},
        {"short", std::string("abc"), "abc", true},
        {"25 bytes", std::string("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnop", true},
        {"a character across byte 16", "abcdefghijklmno" + han + "xyz", "abcdefghijklmno", true},
        {"a zero first byte", std::string("\0abc", 4), "", false},
        {"empty", std::string(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the previous case would otherwise be read by the next dialog. Removing a
        // file that is not there is no error.
        std::filesystem::remove("login.dat");
        if (c.fileBefore)
            testing_support::WriteFileBytes("login.dat", *c.fileBefore);
        CLoginDialog login;
        login.Create("login", 0, 0);
        EXPECT_EQ(login.UserEdit().GetText(), c.shown);
        EXPECT_EQ(login.IsRemembered(), c.remembered);
    }
}

TEST_F(SkinDialogsTest, LoggingInWritesOrDeletesLoginDat)
{
    WriteLoginSkin();
    struct Case {
        const char* what;
        bool fileBefore;
        bool tick; // press the tick area once
        bool remembered;
    };
    // The box starts ticked when the file holds a name, and one press turns it over, so the final
    // state is fileBefore differing from tick.
    const Case cases[] = {
        {"ticked from nothing", false, true, true},
        {"kept ticked", true, false, true},
        {"unticked", true, true, false},
        {"never ticked", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("login.dat");
        if (c.fileBefore)
            testing_support::WriteFileBytes("login.dat", "olduser");
        CLoginDialog login;
        std::optional<int> result;
        login.DoModal([&result](int r) { result = r; });
        if (c.tick) {
            EXPECT_EQ(login.HitTest(78, 116), platform::DeskHit::kClient);
            // The press alone turns the tick over; no release is sent.
            login.OnMouseDown(78, 116, 1, 1);
        }
        EXPECT_EQ(login.IsRemembered(), c.remembered);
        // Clears the name read from the file, so that the typed "abc" is the whole name and not an
        // addition to "olduser".
        login.UserEdit().SetText("");
        Click(login, 90, 55);
        // Typed text goes to the focused edit, so the focus is checked before each OnText.
        EXPECT_EQ(login.GetFocus(), &login.UserEdit());
        login.OnText("abc");
        Click(login, 90, 87);
        EXPECT_EQ(login.GetFocus(), &login.PasswordEdit());
        login.OnText("secret");
        EXPECT_EQ(login.PasswordEdit().GetText(), "secret");
        ClickControl(login, login.LoginButton());
        ASSERT_TRUE(PumpUntil([&result] { return result.has_value(); }));
        EXPECT_EQ(*result, 1);
        // The password is wiped from its edit once the login has been answered, and the file
        // checked below holds the name alone.
        EXPECT_EQ(login.PasswordEdit().GetText(), "");
        if (c.remembered)
            EXPECT_EQ(testing_support::ReadFileBytes("login.dat"), "abc");
        else
            EXPECT_FALSE(std::filesystem::exists("login.dat"));
    }
}

TEST_F(SkinDialogsTest, QuitAndEscapeEndTheLoginWithTwoAndLeaveLoginDat)
{
    WriteLoginSkin();
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        testing_support::WriteFileBytes("login.dat", "keep");
        CLoginDialog login;
        std::optional<int> result;
        login.DoModal([&result](int r) { result = r; });
        // Gives the dialog a change it could save, so that finding "keep" afterwards shows that
        // neither way out writes or deletes the file.
        login.OnText("other");
        if (escape)
            login.OnKey(true, platform::kVkEscape, 0);
        else
            ClickControl(login, login.QuitButton());
        ASSERT_TRUE(PumpUntil([&result] { return result.has_value(); }));
        EXPECT_EQ(*result, 2);
        EXPECT_EQ(testing_support::ReadFileBytes("login.dat"), "keep");
    }
}

TEST_F(SkinDialogsTest, TheLoginIsDraggedByAnyPointButItsControlsAndTheTick)
{
    WriteLoginSkin();
    CLoginDialog login;
    login.Create("login", 0, 0);
    EXPECT_EQ(login.Width(), 219);
    EXPECT_EQ(login.Height(), 162);
    struct Case {
        int x, y;
        platform::DeskHit hit;
    };
    // The tick area runs from 74 to 82 and from 112 to 120, so (82, 120) is its last point while
    // (83, 121) and (73, 115) already drag. The first button starts at (36, 132): its transparent
    // corner drags the window, its opaque part at (40, 140) takes the press.
    const Case cases[] = {
        {5, 5, platform::DeskHit::kDrag},     {74, 112, platform::DeskHit::kClient},
        {82, 120, platform::DeskHit::kClient}, {83, 121, platform::DeskHit::kDrag},
        {73, 115, platform::DeskHit::kDrag},   {81, 48, platform::DeskHit::kClient},
        {186, 62, platform::DeskHit::kClient}, {81, 80, platform::DeskHit::kClient},
        {40, 140, platform::DeskHit::kClient}, {36, 132, platform::DeskHit::kDrag}, // a transparent corner
        {130, 140, platform::DeskHit::kClient}, {200, 150, platform::DeskHit::kDrag},
    };
    for (const Case& c : cases)
        EXPECT_EQ(login.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    login.OnMoving(40, 50);
    EXPECT_TRUE(login.movedByUser);
}

TEST_F(SkinDialogsTest, TheDialogsLookAsTheirReferences)
{
    WriteLoginSkin();
    WriteNoticeSkin();
    WriteSkin(CMenuEx::kBackground, 130, 218, [](int x, int y) -> std::uint32_t {
        if (x < 2 || x >= 128 || y < 1 || y >= 217)
            return 0xFF200828;
        if (y < 60)
            return 0xFF4A1E5A; // the information lines
        // Bands of 17 rows in two shades: rows 60 to 67 fall in band 3 and take the first shade,
        // rows 68 to 84 in band 4 and take the second.
        return (y / 17) % 2 ? 0xFF5C2670 : 0xFF54226A;
    });

    // Written before the dialog is created, which then opens with the name filled in and the box
    // ticked; the two presses below end in that same state.
    testing_support::WriteFileBytes("login.dat", "dancer");
    CLoginDialog login;
    login.Create("login", 0, 0);
    login.OnMouseDown(78, 116, 1, 1); // untick
    login.OnMouseDown(78, 116, 1, 1); // and tick again
    login.SetFocus(&login.PasswordEdit());
    login.OnText("pass");
    login.OnMouseMove(66, 142); // the pointer over Log in
    EXPECT_TRUE(render_test::MatchesReferenceFile(Render(login), ReferencePath("login.png"), "login", 24));

    // Mode 3 is the one that shows the tick box and both buttons, so one picture covers each
    // control of the notice.
    CNoticeDlg notice(3, Gbk("确定要退出Twirlet吗？下次登录时将不再提示。"), nullptr);
    notice.Create("notice", 0, 0);
    notice.TickBox().SetCheck(1);
    EXPECT_TRUE(render_test::MatchesReferenceFile(Render(notice), ReferencePath("notice_mode3.png"), "notice_mode3",
                                                  24));

    CMenuEx menu;
    menu.onlineText = Gbk("在线时间:01'02\"03 ");
    menu.userIdText = Gbk("ID:dancer ");
    menu.couponText = Gbk("欢乐券:12 ");
    ASSERT_TRUE(menu.LoadMenu(CMenuEx::kTrayMenu));
    CMenuEx* popup = menu.GetSubMenu(0);
    popup->TrackPopupMenu(400, 300, [](int) {});
    // Five pixels below the top of item 13, so the picture is taken with the pointer on that row.
    popup->OnPopupMove(30, popup->ItemRect(13).top + 5);
    auto picture = platform::Picture::Create(popup->PopupWidth(), popup->PopupHeight());
    popup->Paint(*picture);
    EXPECT_TRUE(render_test::MatchesReferenceFile(ToImage(*picture), ReferencePath("tray_menu.png"), "tray_menu", 24));
    popup->Close(0);
    render_test::KeepActualPictures();
}
