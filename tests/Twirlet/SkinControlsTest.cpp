/*
 * These tests drive the skinned controls (buttons, slider, edit, list, popup menu) and the skin
 * loader directly, calling the event methods a window would receive and then reading back state,
 * callbacks or pixels. Buttons get their mouse events through a window, so hit testing and routing
 * are covered too, while the slider, edit and menu tests call the object itself. Painting goes
 * into an in-memory picture whose pixels are compared with exact colours. Slider notifications and
 * menu results arrive through the event loop, so those tests first check that nothing has come yet
 * and then pump until it has.
 */
#include "tests/Twirlet/SkinFixture.h"

#include "System/ArcFile.h"
#include "Twirlet/MenuEx.h"
#include "Twirlet/OwnerDrawButton.h"
#include "Twirlet/OwnerDrawList.h"
#include "Twirlet/OwnerDrawSlider.h"
#include "Twirlet/SkinColors.h"
#include "Twirlet/SkinEdit.h"
#include "Twirlet/SkinSound.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"
#include "tests/platform/RenderTestUtil.h"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

// A plain window to hold controls.
class TestWindow : public CSkinWindow {
public:
    // The default size leaves bare window around a 20 x 10 control, so a point such as 80,80 is
    // inside the window but off the button.
    TestWindow(int width = 200, int height = 100) : CSkinWindow(width, height) {}
};

// Counts the click sounds the buttons ask for while it lives.
class EffectCounter {
public:
    // Installing a player hands back the one it replaces, which is kept for the destructor. The
    // lambda holds this object's address, so the counter must stay where it was built and outlive
    // the clicks it counts.
    EffectCounter() { m_previous = SetButtonEffectPlayer([this] { ++count; }); }
    // Puts the earlier player back, so counters that overlap must end in the reverse order of
    // their creation.
    ~EffectCounter() { SetButtonEffectPlayer(m_previous); }
    int count = 0;

private:
    std::function<void()> m_previous;
};

// The literals here are UTF-8 but the controls hold GBK, where a Han character takes two bytes, so
// expected texts and byte counts go through this conversion.
std::string Gbk(const char* utf8) { return gbk::FromUtf8(utf8); }

} // namespace

using SkinControlsTest = SkinTest;

// Each case builds a fresh window and button, brings the button into one state through events or
// setters, and reads the picture index it would draw.
TEST_F(SkinControlsTest, ButtonShowsThePictureOfItsKindAndState)
{
    enum State { kNormal, kHover, kPressed, kDisabled, kDisabledHover, kChecked, kCheckedDisabled };
    struct Case {
        int kind;
        State state;
        int index;
    };
    // Kind 0 falls back to picture 0 when disabled, while kind 1 has a disabled picture of its
    // own, 3. Kind 2 depends on the check alone: 0 clear, 1 checked, whether hovered, disabled or
    // neither. Kind 7 stays at 0 throughout.
    const Case cases[] = {
        {0, kNormal, 0},   {0, kHover, 1},         {0, kPressed, 2},   {0, kDisabled, 0},
        {0, kDisabledHover, 0},
        {1, kNormal, 0},   {1, kHover, 1},         {1, kPressed, 2},   {1, kDisabled, 3},
        {1, kDisabledHover, 3},
        {2, kNormal, 0},   {2, kHover, 0},         {2, kChecked, 1},   {2, kDisabled, 0},
        {2, kCheckedDisabled, 1},
        {7, kNormal, 0},   {7, kHover, 0},         {7, kPressed, 0},   {7, kDisabled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " state " << int(c.state));
        TestWindow window;
        COwnerDrawButton button;
        button.SetKind(c.kind);
        button.SetBounds(10, 10, 20, 10);
        window.AddControl(button);
        switch (c.state) {
        case kNormal:
            break;
        case kHover:
            window.OnMouseMove(15, 15);
            break;
        case kPressed:
            window.OnMouseMove(15, 15);
            window.OnMouseDown(15, 15, 1, 1);
            break;
        case kDisabled:
            button.SetEnabled(false);
            break;
        case kDisabledHover:
            // Disabled before the mouse arrives, so the move has to be ignored: kind 1 must show 3
            // here and not its hover picture 1.
            button.SetEnabled(false);
            window.OnMouseMove(15, 15);
            break;
        case kChecked:
            button.SetCheck(1);
            break;
        case kCheckedDisabled:
            button.SetCheck(1);
            button.SetEnabled(false);
            break;
        }
        EXPECT_EQ(button.ImageIndex(), c.index);
    }
}

// Follows one button through three presses in a row: released inside, dragged off, and disabled.
// The click count carries over, so the 1 from the first press must still stand at the end.
TEST_F(SkinControlsTest, PressReleaseAndLeaveChangeTheButtonsState)
{
    TestWindow window;
    COwnerDrawButton button;
    int clicks = 0;
    button.SetClicked([&clicks] { ++clicks; });
    button.SetBounds(10, 10, 20, 10);
    window.AddControl(button);

    window.OnMouseMove(15, 15);
    window.OnMouseDown(15, 15, 1, 1);
    EXPECT_TRUE(button.IsPressed());
    // Released a pixel away from the press but still on the button: the click depends on being
    // inside at the release, not on an unmoved mouse.
    window.OnMouseUp(16, 16, 1);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_TRUE(button.IsHover());
    EXPECT_EQ(clicks, 1);

    // Pressed, dragged off and released outside: no click. The release
    // over a point that would drag the window still comes to the button.
    window.OnMouseDown(15, 15, 1, 1);
    window.OnMouseMove(80, 80);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_FALSE(button.IsHover());
    // While the press is held the whole window answers as client area, even at a bare point. If it
    // answered as drag area here, the release could be taken for a window move and the button
    // would never learn of it.
    EXPECT_EQ(window.HitTest(80, 80), platform::DeskHit::kClient);
    window.OnMouseUp(80, 80, 1);
    EXPECT_EQ(clicks, 1);
    // The release ends the hold, so the same bare point drags the window again.
    EXPECT_EQ(window.HitTest(80, 80), platform::DeskHit::kDrag);

    // A disabled button takes no press and gives no click.
    button.SetEnabled(false);
    window.OnMouseDown(15, 15, 1, 1);
    window.OnMouseUp(15, 15, 1);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(clicks, 1);
}

// A press and release toggles the box, except that clearing is refused when unchecking is not
// allowed: checked then stays checked, while an unchecked box can still be checked.
TEST_F(SkinControlsTest, ACheckBoxThatMayNotBeClearedStaysChecked)
{
    struct Case {
        bool allowUncheck;
        bool checkedBefore;
        bool checkedAfter;
    };
    const Case cases[] = {{true, false, true}, {true, true, false}, {false, false, true}, {false, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "allow " << c.allowUncheck << " checked " << c.checkedBefore);
        TestWindow window;
        COwnerDrawButton box;
        box.SetKind(2);
        box.SetAllowUncheck(c.allowUncheck);
        box.SetCheck(c.checkedBefore ? 1 : 0);
        box.SetBounds(0, 0, 10, 10);
        window.AddControl(box);
        window.OnMouseDown(5, 5, 1, 1);
        window.OnMouseUp(5, 5, 1);
        EXPECT_EQ(box.GetCheck(), c.checkedAfter);
    }

    COwnerDrawButton box;
    box.SetKind(2);
    box.SetCheck(1);
    box.SetCheck(5); // neither 0 nor 1: left as it is
    EXPECT_TRUE(box.GetCheck());
    COwnerDrawButton push;
    push.SetCheck(1); // not a check box: nothing
    EXPECT_FALSE(push.GetCheck());
}

// The sound is counted through the replaced effect player and the double click through the
// button's own callback. For kinds 0 to 3 the callback fires once, but the sound belongs to kind 0
// alone.
TEST_F(SkinControlsTest, OnlyAPushButtonOfKindZeroClicksOnPressAndDoubleClick)
{
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        // Declared before the window and the button, so it is destroyed after them and the player
        // they may call stays valid for their whole life.
        EffectCounter effects;
        TestWindow window;
        COwnerDrawButton button;
        int doubleClicks = 0;
        button.SetDoubleClicked([&doubleClicks] { ++doubleClicks; });
        button.SetKind(kind);
        button.SetBounds(0, 0, 10, 10);
        window.AddControl(button);
        window.OnMouseDown(5, 5, 1, 1);
        window.OnMouseUp(5, 5, 1);
        // Read after both press and release, so a sound at each end would show up as 2.
        EXPECT_EQ(effects.count, kind == 0 ? 1 : 0);
        // The last argument is the click count, and 2 makes this press a double click. It adds one
        // more sound for kind 0, bringing the total to 2.
        window.OnMouseDown(5, 5, 1, 2);
        window.OnMouseUp(5, 5, 1);
        EXPECT_EQ(effects.count, kind == 0 ? 2 : 0);
        EXPECT_EQ(doubleClicks, 1);

        button.SetEnabled(false);
        window.OnMouseDown(5, 5, 1, 1);
        EXPECT_EQ(effects.count, kind == 0 ? 2 : 0);
    }
}

// Compares the region with the picture pixel by pixel through the window's hit test, where a point
// the button does not claim answers as drag area.
TEST_F(SkinControlsTest, ARegionFromAPictureLetsItsTransparentPixelsFallThroughToTheWindow)
{
    // 8x3: the left half transparent; the middle row opens again at x 6 and
    // closes at x 7, where an opaque pixel ends the run.
    WriteSkin("UI_Twirl/Test/Half_0.png", 8, 3, [](int x, int y) -> std::uint32_t {
        if (x < 4)
            return 0x00000000;
        // White with zero alpha: a region built from the colour instead of the alpha would wrongly
        // keep this pixel. The middle row therefore has two runs, x 4 to 5 and x 7 alone.
        if (y == 1 && x == 6)
            return 0x00FFFFFF;
        return 0xFF2040C0;
    });
    TestWindow window;
    COwnerDrawButton button;
    button.LoadImages("UI_Twirl/Test/Half", "png", 0);
    int width = 0, height = 0;
    button.GetImageSize(&width, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 3);
    button.Place(20, 10);
    window.AddControl(button);
    // Window point 22,11 is picture pixel 2,1, which is transparent. It still belongs to the
    // button, because without a region the whole rectangle counts.
    EXPECT_EQ(window.HitTest(22, 11), platform::DeskHit::kClient); // no region yet
    button.SetRegionFromImage();
    ASSERT_TRUE(button.HasRegion());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            // The same shape as the picture written above, in picture coordinates. The button sits
            // at 20,10, hence the offsets in the hit test.
            const bool inside = x >= 4 && !(y == 1 && x == 6);
            EXPECT_EQ(window.HitTest(20 + x, 10 + y), inside ? platform::DeskHit::kClient : platform::DeskHit::kDrag)
                << x << "," << y;
        }
    // Presses follow the region as well: 21,11 is picture pixel 1,1, transparent and not taken,
    // while 27,11 is pixel 7,1, the single opaque one after the gap.
    window.OnMouseDown(21, 11, 1, 1);
    EXPECT_FALSE(button.IsPressed());
    window.OnMouseDown(27, 11, 1, 1);
    EXPECT_TRUE(button.IsPressed());

    // Without picture 0: size 0 x 0 and no region.
    COwnerDrawButton bare;
    bare.LoadImages("UI_Twirl/Test/Missing", "png", 1);
    // Width and height still hold 8 and 3 from the first button, so the zeros below prove that the
    // call writes them even without a picture.
    bare.GetImageSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    bare.SetRegionFromImage();
    EXPECT_FALSE(bare.HasRegion());
}

// The position is min + x * (max - min) / width, held within the range. For 5..15 on a width of
// 84, a release at 42 gives 5 + 42 * 10 / 84 = 10.
TEST_F(SkinControlsTest, ASliderReleaseSetsThePositionFromTheReleasePoint)
{
    struct Case {
        int min, max, width, x, expected;
    };
    // The edge cases: 300 and -5 lie outside the slider and end at the maximum and minimum. Width
    // 0 offers nothing to divide by and leaves the position at the 3 set beforehand. The empty
    // range 4..4 gives 4.
    const Case cases[] = {
        {0, 10, 84, 42, 5}, {0, 10, 84, 0, 0},     {0, 10, 84, 84, 10}, {0, 10, 84, 300, 10},
        {0, 10, 84, -5, 0}, {5, 15, 84, 42, 10},   {0, 10, 0, 42, 3},   {4, 4, 84, 42, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " width " << c.width << " x " << c.x);
        TestWindow window(400, 40);
        COwnerDrawSlider slider;
        slider.SetBounds(0, 0, c.width, 10);
        slider.SetRange(c.min, c.max);
        slider.SetPos(3);
        slider.SetNotifyId(77);
        std::vector<int> notified;
        slider.SetNotify([&notified](int id) { notified.push_back(id); });
        window.AddControl(slider);
        // Called on the slider itself and not through the window, so that points outside its
        // bounds reach it as well.
        slider.OnMouseUp(c.x, 5, true);
        EXPECT_EQ(slider.GetPos(), c.expected);
        EXPECT_TRUE(notified.empty()); // posted, not called under the release
        // The notification is delivered by the event loop, so without pumping the list would stay
        // empty.
        ASSERT_TRUE(PumpUntil([&] { return !notified.empty(); }));
        EXPECT_EQ(notified, std::vector<int>{77});
    }
}

// Style 1 draws one thumb-wide column per step up to the position, each cut to WedgeRows(step)
// rows. Style 0 draws with the thumb's full height instead.
TEST_F(SkinControlsTest, AWedgeSliderDrawsColumnsThatRiseWithTheStep)
{
    COwnerDrawSlider slider;
    // The background is fully transparent and the thumb opaque, so any pixel with alpha must come
    // from the thumb. The row counting below relies on this.
    slider.SetBackground(Solid(84, 9, 0x00000000));
    slider.SetThumb(Solid(1, 9, 0xFFFF0000));
    slider.SetRange(0, 10);
    slider.SetBounds(0, 0, 84, 9);
    slider.SetStyle(1);
    EXPECT_EQ(slider.WedgeRows(0), 1);
    EXPECT_EQ(slider.WedgeRows(9), 9);
    EXPECT_EQ(slider.WedgeRows(10), 9); // never taller than the thumb

    slider.SetPos(9);
    auto picture = platform::Picture::Create(84, 9);
    {
        platform::Canvas canvas(*picture);
        slider.DrawSlider(canvas);
    }
    const auto columnRows = [&picture](int x) {
        int rows = 0;
        for (int y = 0; y < 9; ++y)
            if (picture->Pixel(x, y) >> 24)
                ++rows;
        return rows;
    };
    for (int step = 0; step <= 9; ++step) {
        // Integer division places the steps unevenly: step 1 is at x 8, step 3 at 25 and step 9 at
        // 75. The thumb is one pixel wide, so the exact column has to be hit.
        const int x = step * 84 / 10;
        EXPECT_EQ(columnRows(x), slider.WedgeRows(step)) << step;
        // The rows are the bottom ones.
        EXPECT_NE(picture->Pixel(x, 8) >> 24, 0u);
    }
    // This is x 83, the last column, well past the column of position 9 at x 75.
    EXPECT_EQ(columnRows(10 * 84 / 10 - 1), 0); // beyond the position

    slider.SetStyle(0);
    {
        platform::Canvas canvas(*picture);
        // The picture is used again, and without clearing it the wedge's pixels would be counted
        // with those of style 0.
        canvas.Clear();
        slider.DrawSlider(canvas);
    }
    EXPECT_EQ(columnRows(0), 9);
    EXPECT_EQ(columnRows(9 * 84 / 10), 9);
}

// Checks the popup by index: 0 to 2 are the information lines, 3 to 10 separators, 11 to 18 the
// commands and 19 to 31 separators again.
TEST_F(SkinControlsTest, TheTrayMenuIsThreeInformationLinesSeparatorsAndEightCommands)
{
    CMenuEx menu;
    menu.onlineText = Gbk("在线时间:01'02\"03 ");
    menu.userIdText = Gbk("ID:dancer ");
    menu.couponText = Gbk("欢乐券:7 ");
    ASSERT_TRUE(menu.LoadMenu(CMenuEx::kTrayMenu));
    EXPECT_FALSE(CMenuEx().LoadMenu(131));
    CMenuEx* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // 32 items: three lines, eight separators, eight commands and thirteen separators. The 8 and
    // 13 make up the 21 separators in the height sum below.
    ASSERT_EQ(popup->GetItemCount(), 3 + 8 + 8 + 13);

    EXPECT_EQ(popup->GetItem(0)->text, menu.onlineText);
    EXPECT_EQ(popup->GetItem(1)->text, menu.userIdText);
    EXPECT_EQ(popup->GetItem(2)->text, menu.couponText);
    EXPECT_EQ(popup->GetItem(0)->id, 32798);
    EXPECT_EQ(popup->GetItem(1)->id, 32796);
    EXPECT_EQ(popup->GetItem(2)->id, 32797);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(popup->GetItem(i)->greyed);
    const std::pair<int, const char*> commands[] = {
        {32776, "暂停/播放"}, {32785, "衣柜"},          {32782, "点唱机"},       {32780, "选项"},
        {32800, "刷新"},      {32804, "切换至Stepvane"}, {32807, "最小化/还原"}, {32778, "退出"},
    };
    for (int i = 0; i < 8; ++i) {
        const CMenuExItem* item = popup->GetItem(11 + i);
        EXPECT_EQ(item->id, commands[i].first);
        EXPECT_EQ(item->text, Gbk(commands[i].second));
        EXPECT_FALSE(item->greyed);
    }
    int total = 0;
    for (int i = 0; i < popup->GetItemCount(); ++i) {
        const CMenuExItem* item = popup->GetItem(i);
        int width = 0, height = 0;
        popup->MeasureItem(*item, &width, &height);
        // Heights by index: 20 for an information line with text, 17 for a command and 1 for a
        // separator.
        const int expected = i < 3 ? 20 : (i >= 11 && i < 19) ? 17 : 1;
        EXPECT_EQ(height, expected) << i;
        // Separators carry id 0, and their width is left unchecked.
        if (item->id != 0) {
            EXPECT_EQ(width, 117);
        }
        total += height;
    }
    EXPECT_EQ(total, 3 * 20 + 21 * 1 + 8 * 17);
    EXPECT_EQ(total, 217);
    // The items add up to 60 + 21 + 136 = 217, and the popup is one pixel taller than that sum.
    EXPECT_EQ(popup->PopupHeight(), 218);

    // Information texts left empty are plain 17-pixel lines.
    CMenuEx empty;
    ASSERT_TRUE(empty.LoadMenu(CMenuEx::kTrayMenu));
    int height = 0;
    // The width is not wanted here, and MeasureItem accepts null for it.
    empty.GetSubMenu(0)->MeasureItem(*empty.GetSubMenu(0)->GetItem(0), nullptr, &height);
    EXPECT_EQ(height, 17);
}

// Paints the popup once with no selection and once for each information line, then compares the
// pixels, so a highlight of any colour would be noticed.
TEST_F(SkinControlsTest, AnInformationLineIsNeverHighlightedAndACommandIs)
{
    CMenuEx menu;
    menu.onlineText = "ID:x ";
    menu.userIdText = "ID:y ";
    menu.couponText = "ID:z ";
    ASSERT_TRUE(menu.LoadMenu(CMenuEx::kTrayMenu));
    CMenuEx* popup = menu.GetSubMenu(0);
    // One flat colour in the popup's full size of 130 x 218, so that the edge of the highlight can
    // be found exactly.
    popup->SetBackground(Solid(130, 218, 0xFF101010));
    const auto paint = [popup](int selected) {
        popup->Select(selected);
        auto picture = platform::Picture::Create(popup->PopupWidth(), popup->PopupHeight());
        popup->Paint(*picture);
        return picture;
    };
    const auto plain = paint(-1);
    for (int line = 0; line < 3; ++line) {
        const auto hovered = paint(line);
        // The line does become the selection; it is the painting that leaves it plain.
        EXPECT_EQ(popup->GetSelection(), line);
        const platform::DeskRect rect = popup->ItemRect(line);
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = 0; x < rect.right; ++x)
                ASSERT_EQ(hovered->Pixel(x, y), plain->Pixel(x, y)) << line << " at " << x << "," << y;
    }
    // A separator takes no selection.
    paint(5);
    EXPECT_EQ(popup->GetSelection(), -1);

    const auto command = paint(12);
    const platform::DeskRect rect = popup->ItemRect(12);
    EXPECT_EQ(rect.Height(), 17);
    // The bar runs from x 7 to right - 7 inclusive, and the pixels at 6 and right - 6 still show
    // the background.
    EXPECT_EQ(command->Pixel(7, rect.top), skin_colors::kMenuSelection);
    EXPECT_EQ(command->Pixel(rect.right - 7, rect.bottom - 1), skin_colors::kMenuSelection);
    EXPECT_EQ(command->Pixel(6, rect.top), 0xFF101010u);
    EXPECT_EQ(command->Pixel(rect.right - 6, rect.top), 0xFF101010u);
    EXPECT_EQ(skin_colors::kMenuSelection, 0xFF982B9Cu);
}

// The three ways a tracked menu ends here: a release on a command gives its id, Escape and
// CloseOpenMenu give 0. The results collect in one list, so its size also shows that no ending
// reports twice before the next one is checked.
TEST_F(SkinControlsTest, ATrackedMenuHandsBackTheCommandReleasedOnOrZero)
{
    CMenuEx menu;
    menu.onlineText = "a ";
    menu.userIdText = "b ";
    menu.couponText = "c ";
    ASSERT_TRUE(menu.LoadMenu(CMenuEx::kTrayMenu));
    CMenuEx* popup = menu.GetSubMenu(0);

    std::vector<int> results;
    const auto done = [&results](int command) { results.push_back(command); };
    popup->TrackPopupMenu(300, 200, done);
    EXPECT_TRUE(popup->IsTracking());
    // An information line, a separator and a greyed line take no release.
    popup->OnPopupRelease(10, 5);
    // The information lines take up 60 pixels, so y 62 falls among the one-pixel separators.
    popup->OnPopupRelease(10, 62);
    // Results come through the loop, so it has to run for a while before an empty list proves that
    // nothing was posted.
    PumpFor(50);
    EXPECT_TRUE(results.empty());
    const platform::DeskRect jukebox = popup->ItemRect(13);
    popup->OnPopupMove(20, jukebox.top + 3);
    EXPECT_EQ(popup->GetSelection(), 13);
    popup->OnPopupRelease(20, jukebox.top + 3);
    EXPECT_FALSE(popup->IsTracking());
    EXPECT_TRUE(results.empty()); // from the loop, not under the release
    ASSERT_TRUE(PumpUntil([&] { return !results.empty(); }));
    // Item 13 is the third command, since the commands start at item 11, and 32782 is its id.
    EXPECT_EQ(results, std::vector<int>{32782});

    popup->TrackPopupMenu(300, 200, done);
    popup->OnPopupKey(true, platform::kVkEscape);
    ASSERT_TRUE(PumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1], 0);

    popup->TrackPopupMenu(300, 200, done);
    CMenuEx::CloseOpenMenu();
    ASSERT_TRUE(PumpUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[2], 0);
}

// The popup is 130 x 218, so it starts 65 to the left of the point with its top on it, and is then
// moved if it would leave the screen.
TEST_F(SkinControlsTest, ATrackedMenuIsCentredOnThePointAndKeptOnTheScreen)
{
    ASSERT_TRUE(HaveDesk()) << platform::LastDeskError();
    int screenWidth = 0, screenHeight = 0;
    CSkinWindow::ScreenSize(screenWidth, screenHeight);
    CMenuEx menu;
    menu.onlineText = "a ";
    menu.userIdText = "b ";
    menu.couponText = "c ";
    ASSERT_TRUE(menu.LoadMenu(CMenuEx::kTrayMenu));
    CMenuEx* popup = menu.GetSubMenu(0);
    struct Case {
        int x, y, left, top;
    };
    // At x 10 the left edge would be -55 and becomes 0; near the right edge it becomes the screen
    // width less 130. Near the bottom the menu opens upwards, its bottom on the point at screen
    // height - 10, rather than sliding up just far enough to fit.
    const Case cases[] = {
        {300, 200, 300 - 65, 200},
        {10, 200, 0, 200},
        {screenWidth - 3, 200, screenWidth - 130, 200},
        {300, screenHeight - 10, 300 - 65, screenHeight - 10 - 218},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        popup->TrackPopupMenu(c.x, c.y, [](int) {});
        const platform::DeskRect rect = popup->GetPopupRect();
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.Width(), 130);
        EXPECT_EQ(rect.Height(), 218);
        // Closed and pumped until tracking has ended, so the next case starts from a closed menu.
        popup->Close(0);
        PumpUntil([&] { return !popup->IsTracking(); });
    }
}

// Paints three 16-pixel rows, the first selected and the second marked, and tells highlight, text
// and check column apart by colour. The 10-pixel check pictures take up x 110 to 119 at the right
// edge.
TEST_F(SkinControlsTest, ListRowsShowSelectionMarkAndTheirBandOfTheCheckColumn)
{
    COwnerDrawList list;
    list.SetBounds(0, 0, 120, 48);
    list.InsertColumn(70);
    list.InsertColumn(50, COwnerDrawList::kRight);
    list.SetRowHeight(16);
    list.SetShowSelectionAlways(true);
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, "MMMM");
        list.SetItemText(i, 1, "88");
    }
    // The check pictures are as tall as the list, each row with its own
    // band: the red channel tells the picture row.
    const auto band = [](std::uint32_t alphaGreen) {
        std::vector<std::uint32_t> pixels;
        // Pixel row y carries y in its red channel, so a colour read from the list names the
        // picture row it came from: row 14 reads as 0x0E. The green channel tells the checked
        // picture from the unchecked one.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 10; ++x)
                pixels.push_back(alphaGreen | (std::uint32_t(y) << 16));
        return platform::Picture::FromPixels(10, 60, pixels.data(), 10 * 4);
    };
    list.SetUncheckedPicture(band(0xFF000000));
    list.SetCheckedPicture(band(0xFF00FF00));
    list.SetSelected(0, true);
    list.SetMarkedItem(1);

    auto picture = platform::Picture::Create(120, 48);
    {
        platform::Canvas canvas(*picture);
        list.Paint(canvas);
    }
    // The highlighted row is filled up to the check column.
    EXPECT_EQ(picture->Pixel(1, 1), skin_colors::kListHighlight);
    // The last pixel of the highlight, directly before the check column at 110 and on the bottom
    // line of row 0.
    EXPECT_EQ(picture->Pixel(109, 15), skin_colors::kListHighlight);
    // Row 1 is marked but not selected, so its background stays unpainted.
    EXPECT_EQ(picture->Pixel(1, 17) >> 24, 0u);
    // The check column: the checked picture on the highlighted row, each
    // row drawn from its own top - 2.
    EXPECT_EQ(picture->Pixel(110, 2), 0xFF00FF00u);      // picture row 0 of the checked one
    // List line y shows picture line y - 2, so the first line of row 1, y 16, shows 14 = 0x0E.
    // Likewise y 40 shows 38 = 0x26.
    EXPECT_EQ(picture->Pixel(115, 16), 0xFF0E0000u);     // row 1 starts at picture row 14
    EXPECT_EQ(picture->Pixel(115, 40), 0xFF260000u);     // row 2: 32 - 2 + 8
    // The marked row's text in cyan, the others in white.
    const auto textColours = [&picture](int top) {
        // Text edges may be blended, so the test gathers the opaque colours that are not the
        // highlight and asks whether the pure text colour is among them.
        std::set<std::uint32_t> colours;
        for (int y = top; y < top + 16; ++y)
            for (int x = 0; x < 70; ++x)
                if (picture->Pixel(x, y) >> 24 == 0xFF && picture->Pixel(x, y) != skin_colors::kListHighlight)
                    colours.insert(picture->Pixel(x, y) & 0xFFFFFF);
        return colours;
    };
    EXPECT_TRUE(textColours(16).count(0x00FFFF));
    EXPECT_FALSE(textColours(16).count(0xFFFFFF));
    EXPECT_TRUE(textColours(32).count(0xFFFFFF));
    EXPECT_FALSE(textColours(32).count(0x00FFFF));

    // Without the focus and without always showing it, the selection is not drawn.
    list.SetShowSelectionAlways(false);
    {
        platform::Canvas canvas(*picture);
        canvas.Clear();
        list.Paint(canvas);
    }
    EXPECT_NE(picture->Pixel(1, 1), skin_colors::kListHighlight);
    // The check column follows the highlight: with the selection hidden, row 0 shows the unchecked
    // picture, although the item is still selected.
    EXPECT_EQ(picture->Pixel(110, 2), 0xFF000000u);

    // A click selects the row under it.
    TestWindow window(120, 48);
    window.AddControl(list);
    int changes = 0;
    list.SetSelectionChanged([&changes] { ++changes; });
    window.OnMouseDown(5, 40, 1, 1);
    // y 40 / 16 is row 2. Row 0 was still selected, so the click replaces the selection and does
    // not add to it.
    EXPECT_EQ(list.GetSelected(), std::vector<int>{2});
    EXPECT_EQ(changes, 1);
}

// The archive folder is state shared by the whole process. It is set to a value of the caller's
// own, which must survive both a successful and a failed load.
TEST_F(SkinControlsTest, TheSkinLoaderReadsUnderItsFolderAndLeavesTheCallersFolder)
{
    WriteSkin("UI_Twirl/Test/Red.png", 3, 2, 0xFFFF0000);
    SetArcFolder("Datas\\UI.bin");
    const auto picture = GetSkinLoader()->LoadSkinImage("UI_Twirl/Test/Red.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 3);
    EXPECT_EQ(picture->Pixel(2, 1), 0xFFFF0000u);
    EXPECT_EQ(GetArcFolder(), "Datas\\UI.bin");
    EXPECT_EQ(GetSkinLoader()->LoadSkinImage("UI_Twirl/Test/None.png"), nullptr);
    EXPECT_EQ(GetArcFolder(), "Datas\\UI.bin");
    ClearArcFolder();

    // Bytes that are no picture.
    std::filesystem::create_directories("Datas/UI_Twirl/Test");
    testing_support::WriteFileBytes("Datas/UI_Twirl/Test/Bad.png", "not a picture");
    // The file was just written straight to disk. With the path cache emptied, the null below
    // comes from its contents and not from an outdated lookup.
    platform::ClearPathCache();
    EXPECT_EQ(GetSkinLoader()->LoadSkinImage("UI_Twirl/Test/Bad.png"), nullptr);
}

// Extraction copies a skin file to a new file in the folder named by TMPDIR, or in the working
// folder if that one cannot be used. The caller gets the path and deletes the file through the
// loader.
TEST_F(SkinControlsTest, AnExtractedSkinFileIsPrivateNewAndFallsBackToTheWorkingFolder)
{
    WriteSkin("UI_Twirl/Test/List.png", 4, 4, 0xFF00FF00);
    const std::string want = testing_support::ReadFileBytes("Datas/UI_Twirl/Test/List.png");
    std::filesystem::create_directory("tmp");
    ScopedEnv tmpdir("TMPDIR");
    setenv("TMPDIR", (std::filesystem::current_path() / "tmp").c_str(), 1);

    std::string path;
    ASSERT_TRUE(GetSkinLoader()->ExtractSkinFile("UI_Twirl/Test/List.png", path));
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::current_path() / "tmp");
    EXPECT_EQ(std::filesystem::path(path).filename().string().substr(0, 3), "Vyk");
    EXPECT_EQ(testing_support::ReadFileBytes(path), want);
    struct stat info {};
    // lstat does not follow links, so the mode checked belongs to the entry at this path itself.
    // 0600 means that the owner alone may read and write it.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string second;
    ASSERT_TRUE(GetSkinLoader()->ExtractSkinFile("UI_Twirl/Test/List.png", second));
    // Extracting the same source twice must not reuse the name, or the second caller would
    // overwrite or delete the first one's file.
    EXPECT_NE(second, path);
    GetSkinLoader()->DeleteSkinFile(path);
    GetSkinLoader()->DeleteSkinFile(second);
    // An empty path, as when nothing was extracted, has to be accepted.
    GetSkinLoader()->DeleteSkinFile("");
    EXPECT_FALSE(std::filesystem::exists(path));

    // A temporary folder that cannot be written: the working folder.
    setenv("TMPDIR", (std::filesystem::current_path() / "missing").c_str(), 1);
    ASSERT_TRUE(GetSkinLoader()->ExtractSkinFile("UI_Twirl/Test/List.png", path));
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::current_path());
    EXPECT_EQ(testing_support::ReadFileBytes(path), want);
    GetSkinLoader()->DeleteSkinFile(path);

    EXPECT_FALSE(GetSkinLoader()->ExtractSkinFile("UI_Twirl/Test/None.png", path));
}

// Each text goes through three edits: typed by character, inserted whole, and set. The first two
// are compared exactly, the last just against the limit.
TEST_F(SkinControlsTest, AnEditKeepsItsTextWithinItsLimitInGbkBytes)
{
    const std::string han = Gbk("汉");
    ASSERT_EQ(han.size(), 2u);
    // Typed a character at a time, a character that no longer fits is
    // refused and a later one may still fit; a text inserted whole (pasted)
    // keeps the start that fits.
    struct Case {
        std::size_t limit;
        std::string typed;
        std::string kept;
        std::string keptWhole;
    };
    // With limit 16, ten Han characters of 20 bytes are cut to eight, and 15 letters leave one
    // byte, too little for another. With limit 20, 19 letters refuse the Han character but still
    // take a typed t, while a whole insert stops at the refusal. Tab, newline and 0x7F are
    // dropped. The last literal is split because d is a hex digit and would otherwise join the
    // escape.
    const Case cases[] = {
        {16, "abc", "abc", "abc"},
        {16, "abcdefghijklmnopqrstuvwxy", "abcdefghijklmnop", "abcdefghijklmnop"},
        {16, han + han + han + han + han + han + han + han + han + han, han + han + han + han + han + han + han + han,
         han + han + han + han + han + han + han + han},
        {16, "abcdefghijklmno" + han, "abcdefghijklmno", "abcdefghijklmno"},
        {20, "abcdefghijklmnopqrs" + han + "t", "abcdefghijklmnopqrst", "abcdefghijklmnopqrs"},
        {20, "a\tb\nc\x7F" "d", "abcd", "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CSkinEdit edit;
        edit.SetLimit(c.limit);
        // Typed one piece at a time and all at once.
        for (std::size_t pos = 0; pos < c.typed.size(); pos = gbk::Next(c.typed, pos))
            edit.OnText(c.typed.substr(pos, gbk::CharLength(c.typed, pos)));
        EXPECT_EQ(edit.GetText(), c.kept);
        CSkinEdit whole;
        whole.SetLimit(c.limit);
        whole.OnText(c.typed);
        EXPECT_EQ(whole.GetText(), c.keptWhole);
        CSkinEdit set;
        set.SetLimit(c.limit);
        set.SetText(c.typed);
        EXPECT_LE(set.GetText().size(), c.limit);
    }
}

// The caret counts bytes but moves by characters, so it must never stop between the two bytes of a
// Han character.
TEST_F(SkinControlsTest, EditKeysMoveAndDeleteWholeCharacters)
{
    const std::string han = Gbk("汉"), zi = Gbk("字");
    CSkinEdit edit;
    edit.SetLimit(16);
    edit.SetText("a" + han + "b" + zi);
    // The text is 1 + 2 + 1 + 2 = 6 bytes, and setting it leaves the caret at the end. The two
    // steps left then stop at 4, before the last character, and at 3, before b.
    EXPECT_EQ(edit.Caret(), 6u);
    edit.OnKey(true, platform::kVkLeft, 0);
    EXPECT_EQ(edit.Caret(), 4u);
    edit.OnKey(true, platform::kVkLeft, 0);
    EXPECT_EQ(edit.Caret(), 3u);
    // Removes both bytes of the Han character before the caret, which goes from 3 to 1.
    edit.OnKey(true, platform::kVkBack, 0);
    EXPECT_EQ(edit.GetText(), "ab" + zi);
    EXPECT_EQ(edit.Caret(), 1u);
    edit.OnKey(true, platform::kVkDelete, 0);
    EXPECT_EQ(edit.GetText(), "a" + zi);
    edit.OnKey(true, platform::kVkRight, 0);
    EXPECT_EQ(edit.Caret(), 3u);
    edit.OnKey(true, platform::kVkHome, 0);
    EXPECT_EQ(edit.Caret(), 0u);
    edit.OnText("x");
    EXPECT_EQ(edit.GetText(), "xa" + zi);
    edit.OnKey(true, platform::kVkEnd, 0);
    EXPECT_EQ(edit.Caret(), 4u);
    // Enter and Escape are the dialog's.
    EXPECT_FALSE(edit.OnKey(true, platform::kVkReturn, 0));
    EXPECT_FALSE(edit.OnKey(true, platform::kVkEscape, 0));
}

// Compares the password field with a plain edit of the same size and colours that holds three real
// stars; equal pixels mean that the password's letters do not show.
TEST_F(SkinControlsTest, APasswordEditShowsOneStarACharacterAndTakesNoWideText)
{
    CSkinEdit password, plain;
    for (CSkinEdit* edit : {&password, &plain}) {
        edit->SetBounds(0, 0, 106, 15);
        edit->SetLimit(20);
        edit->SetColours(skin_colors::kEditField, skin_colors::kEditText);
    }
    password.SetPassword(true);
    password.OnText("pw" + Gbk("汉") + "d");
    // The two-byte character is left out while the letters on both sides of it are kept, leaving
    // three characters for three stars.
    EXPECT_EQ(password.GetText(), "pwd");
    plain.SetText("***");
    const auto paint = [](CSkinEdit& edit) {
        auto picture = platform::Picture::Create(106, 15);
        platform::Canvas canvas(*picture);
        edit.Paint(canvas);
        return picture;
    };
    const auto a = paint(password), b = paint(plain);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 106; ++x)
            ASSERT_EQ(a->Pixel(x, y), b->Pixel(x, y)) << x << "," << y;
    // A point far to the right of the stars, which shows that the field itself was painted and
    // that the comparison was not between two blank pictures.
    EXPECT_EQ(a->Pixel(100, 7), skin_colors::kEditField);
    password.Clear();
    EXPECT_EQ(password.GetText(), "");
}
