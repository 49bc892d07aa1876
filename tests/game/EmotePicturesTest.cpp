// The emotes of the sample installation: every command of the emote table
// has its animation of 2 to 4 frames of 24 x 24, each different from the
// others; the pickers' page pictures carry the emotes of their page in the
// places of their buttons, whose own pictures leave them visible; a lobby
// chat line with emote commands draws them in its pane; and the two pickers
// drawn by mouse against their references.
#include "2DControl/CtlTextList.h"
#include "2DControl/EftTimed.h"
#include "State/ScreenChat.h"
#include "game/ChatHelper.h"
#include "game/PlayerMgr.h"
#include "game/PopExpressionDlg.h"
#include "game/WordFilter.h"
#include "platform/Gbk.h"
#include "tests/2DControl/DialogScreenFixture.h"
#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The 48 emotes fill two picker pages of 24 buttons, and emote number = page * 24 + button. kIcon
// is the side of an emote's picture in pixels.
constexpr std::uint32_t kEmoteCount = 48, kPerPage = 24, kIcon = 24;

// The literals here are UTF-8, while the chat text under test is GBK, so Chinese text has to be
// converted before it goes into a message.
std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

// The animation the chat draws for emote `index`, as the table names it.
std::string AnimationOf(std::uint32_t index)
{
    // The name is found the way a chat line finds it: the index gives the command, and parsing
    // that command gives the mark. A command that yields no mark, or more than one, returns an
    // empty name, which the first test reports.
    std::string command;
    CChatHelper::GetEmoteCommand(index, command);
    std::vector<SEmoteMark*> marks;
    CChatHelper::FindEmotes(command.c_str(), &marks);
    const std::string name = marks.size() == 1 ? marks[0]->animationName : "";
    // The marks belong to the caller, so they are freed here. The name was copied out beforehand
    // and stays valid.
    for (SEmoteMark* mark : marks)
        delete mark;
    return name;
}

// The texels of a picture as loaded, its own size without the texture's
// padding.
platform::Image Texels(TextureHandle handle)
{
    // Without a texture the result is an image of 0 x 0, so a caller's check of the size fails
    // before any pixel is read.
    platform::Image image;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const auto texture = textures ? textures->GetD3DTexture(handle) : nullptr;
    if (!texture)
        return image;
    image.width = textures->GetPicWidth(handle);
    image.height = textures->GetPicHeight(handle);
    D3DLOCKED_RECT locked;
    // The size is already filled in by now, so a failed lock returns a fresh empty image and not
    // one that has a size but no pixels.
    if (texture->LockRect(0, locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return {};
    // Pitch is the distance between rows in bytes and can be larger than width * 4. The row's
    // address is therefore worked out on a byte pointer and only then read as 32-bit pixels.
    for (std::uint32_t y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                                 std::size_t(y) * std::size_t(locked.Pitch));
        image.pixels.insert(image.pixels.end(), row, row + image.width);
    }
    texture->UnlockRect(0);
    return image;
}

// Pixels are ARGB, with alpha in the top byte: 0x80FF0000 gives 0x80.
std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

class EmotePicturesTest : public DialogScreenFixture {
protected:
    void SetUp() override
    {
        DialogScreenFixture::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be checked again before the fixture's members are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program loads the emotes with the common folders at start.
        pictures->LoadPics("expressions\\");
        // The lobby picker's pages and buttons are in this folder, the room picker's in the one
        // above.
        pictures->LoadPics("Lobby\\");
        SetArcFolder("Datas\\UI.bin");
    }
    std::vector<TextureHandle> Frames(const std::string& picture)
    {
        std::vector<TextureHandle> frames;
        pictures->GetPic(picture, &frames);
        return frames;
    }
    // The picker shown with the mouse over a button of page 0 and then,
    // after the next-page button, over one of page 1: both drawn side by
    // side.
    platform::Image DrawPicker(CPopExpressionDlg& picker)
    {
        // The size of one picker's area on the screen. The sheet is twice as wide, 464 x 196, with
        // page 0 on the left and page 1 on the right.
        constexpr int kW = 232, kH = 196;
        platform::Image sheet;
        sheet.width = 2 * kW;
        sheet.height = kH;
        sheet.pixels.assign(std::size_t(sheet.width) * sheet.height, 0);
        picker.Show(true);
        // Button numbers within a page, six to a row. Button 7 is column 1, row 1, so the mouse
        // goes to (65, 65); button 16 is column 4, row 2, at (167, 99).
        const int hovered[2] = {7, 16};
        for (int page = 0; page < 2; ++page) {
            if (page == 1)
                Click(162, 174);
            const int i = hovered[page];
            // The buttons repeat every 34 pixels both ways, and (31, 31) is the point used for
            // button 0. The move comes after the page change, so the hover picture belongs to the
            // page being drawn.
            Send(kMove, 31 + (i % 6) * 34, 31 + (i / 6) * 34);
            Frame(20);
            // The picker is expected at the screen's top left corner, as the pixels are copied
            // from (0, 0). Alpha is forced to 0xFF, so whatever alpha the drawing leaves does not
            // reach the comparison.
            const platform::Image screen = DrawScreen();
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    sheet.pixels[std::size_t(y) * sheet.width + std::size_t(page * kW + x)] =
                        screen.At(std::uint32_t(x), std::uint32_t(y)) | 0xFF000000u;
        }
        return sheet;
    }
};

} // namespace

TEST_F(EmotePicturesTest, EveryEmoteHasAnAnimationOfItsOwn)
{
    // Emotes must differ in two ways: by animation name, through this set, and by the pixels of
    // the first frame, through the list below. Two names for the same picture would pass the first
    // check alone.
    std::set<std::string> names;
    std::vector<platform::Image> firsts;
    for (std::uint32_t i = 0; i < kEmoteCount; ++i) {
        const std::string name = AnimationOf(i);
        ASSERT_FALSE(name.empty()) << "emote " << i;
        EXPECT_TRUE(names.insert(name).second) << name << " is named twice";
        const std::vector<TextureHandle> frames = Frames(std::string("expressions\\") + name);
        // At least two frames are required before going on, because images[0] is read further
        // down.
        ASSERT_GE(frames.size(), 2u) << name;
        EXPECT_LE(frames.size(), 4u) << name;
        std::vector<platform::Image> images;
        for (const TextureHandle frame : frames) {
            images.push_back(Texels(frame));
            const platform::Image& image = images.back();
            ASSERT_EQ(image.width, kIcon) << name;
            ASSERT_EQ(image.height, kIcon) << name;
            // Drawn on a clear ground, never a filled square.
            for (const auto& [x, y] : {std::pair{0u, 0u}, {kIcon - 1, 0u}, {0u, kIcon - 1}, {kIcon - 1, kIcon - 1}})
                EXPECT_LT(Alpha(image.At(x, y)), 128u) << name << " corner " << x << "," << y;
            // More than an eighth of the picture must be fully opaque, that is more than 72 of its
            // 576 pixels.
            std::size_t solid = 0;
            for (const std::uint32_t pixel : image.pixels)
                solid += Alpha(pixel) == 0xFF;
            EXPECT_GT(solid, std::size_t(kIcon * kIcon / 8)) << name << " is too faint to read";
        }
        for (std::size_t k = 1; k < images.size(); ++k)
            EXPECT_NE(images[k].pixels, images[k - 1].pixels) << name << " frame " << k << " does not move";
        // Each emote is compared with those before it, which covers each pair once.
        for (std::size_t other = 0; other < firsts.size(); ++other)
            EXPECT_NE(firsts[other].pixels, images[0].pixels) << name << " looks like emote " << other;
        firsts.push_back(images[0]);
    }
}

TEST_F(EmotePicturesTest, ThePickerPagesShowEachEmoteUnderItsButton)
{
    // Both pickers use the same grid and the same order of emotes, so one loop can check them with
    // the same positions.
    const struct {
        const char* page0;
        const char* page1;
        const char* button;
        const char* hover;
    } pickers[] = {{"expressions\\ExpBg0.an", "expressions\\ExpBg1.an", "expressions\\ExpBtn.an", "expressions\\ExpBtnHover.an"},
                   {"Lobby\\PopPage0.an", "Lobby\\PopPage1.an", "Lobby\\PopEmote.an", "Lobby\\PopEmoteHover.an"}};
    for (const auto& picker : pickers) {
        for (std::uint32_t page = 0; page < 2; ++page) {
            const std::vector<TextureHandle> frames = Frames(page == 0 ? picker.page0 : picker.page1);
            ASSERT_EQ(frames.size(), 1u) << picker.page0;
            const platform::Image sheet = Texels(frames[0]);
            // The grid explains the size: six columns of 30 pixels at a step of 34, with a margin
            // of 4 on each side, give 4 + 5 * 34 + 30 + 4 = 208, and four rows give 4 + 3 * 34 +
            // 30 + 4 = 140.
            ASSERT_EQ(sheet.width, 208u);
            ASSERT_EQ(sheet.height, 140u);
            for (std::uint32_t button = 0; button < kPerPage; ++button) {
                // The second page carries on the numbering, so its button 0 is emote 24.
                const std::string emote = AnimationOf(page * kPerPage + button);
                const platform::Image face = Texels(Frames("expressions\\" + emote)[0]);
                ASSERT_EQ(face.width, kIcon);
                // The emote's first frame centred in the button's 30 x 30
                // cell, wherever it is solid.
                const std::uint32_t left = 4 + (button % 6) * 34 + 3, top = 4 + (button / 6) * 34 + 3;
                // The largest difference in a colour channel over the whole emote, so a misplaced
                // emote gives one failure and not hundreds. For button 7 the emote starts at 4 +
                // 34 + 3 = 41 both ways, the 3 being half of 30 - 24.
                int worst = 0;
                for (std::uint32_t y = 0; y < kIcon; ++y)
                    for (std::uint32_t x = 0; x < kIcon; ++x) {
                        const std::uint32_t want = face.At(x, y), got = sheet.At(left + x, top + y);
                        // Pixels that are partly clear are mixed with the page behind them, so
                        // only the solid ones can be compared directly.
                        if (Alpha(want) != 0xFF)
                            continue;
                        for (int shift = 0; shift < 24; shift += 8)
                            worst = std::max(worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
                    }
                EXPECT_LE(worst, 2) << (page == 0 ? picker.page0 : picker.page1) << " button " << button << " lacks "
                                    << emote;
            }
        }
        // The button lets the emote under it show: clear at rest, and only a
        // frame with a faint light under the mouse.
        const platform::Image rest = Texels(Frames(picker.button)[0]), hover = Texels(Frames(picker.hover)[0]);
        ASSERT_EQ(rest.width, 30u);
        ASSERT_EQ(hover.width, 30u);
        // At rest the button's picture must be wholly clear, since the emote is part of the page
        // below it.
        for (const std::uint32_t pixel : rest.pixels)
            ASSERT_EQ(Alpha(pixel), 0u) << picker.button;
        // Under the mouse, the left edge at mid height must be opaque, which proves there is a
        // frame. The inner 18 x 18 pixels must stay below a quarter of full alpha.
        EXPECT_EQ(Alpha(hover.At(1, 15)), 0xFFu) << picker.hover;
        for (std::uint32_t y = 6; y < 24; ++y)
            for (std::uint32_t x = 6; x < 24; ++x)
                ASSERT_LT(Alpha(hover.At(x, y)), 64u) << picker.hover << " hides the emote at " << x << "," << y;
    }
}

TEST_F(EmotePicturesTest, ALobbyChatLineDrawsItsEmotes)
{
    CPlayerMgr players;
    CChatHelper chatHelper;
    CWordFilter filter;
    SUserInfo me;
    me.nickname = "Me";
    players.AddPlayer(me, true, true);
    // The screen is created before the chat is bound, as the chat's pane is part of that screen.
    ui->CreateMainScreen("Lobby\\QelLobby.xml");
    CScreenChat chat(filter);
    chat.Bind(nullptr);
    // The lines mix plain text with 2, 3, 3, 3 and 3 commands. "/心/心" has two commands with no
    // space between them, which must become two icons.
    const char* const lines[][2] = {{"Bo", "大家好 /问候 一起跳舞吧 /GO"},
                                    {"Cy", "/心/心 今晚见 /媚眼"},
                                    {"Di", "准备好了吗 /? /倒计时 /加油"},
                                    {"Eve", "/节日快乐 送你 /送花 /夸奖"},
                                    {"Fay", "/流泪 /晕 /我吐 又输了"}};
    for (const auto& line : lines) {
        CMsg message = Payload().str(line[0]).str(G(line[1])).Msg(kMsgLobbyChatAck);
        ASSERT_TRUE(chat.OnMessage(message));
    }
    CCtlTextList* pane = chat.GetPane(CScreenChat::kAllPane);
    ASSERT_NE(pane, nullptr);
    // Every icon of every line plays its emote's animation.
    std::size_t icons = 0;
    // The icons are counted over the pane's rows and not over the messages, so the total does not
    // depend on how a line is broken into rows.
    for (std::int32_t row = 0; row < pane->GetRowCount(); ++row)
        for (const SEmoteMark* mark : pane->FindRow(row)->marks) {
            ASSERT_NE(mark->icon, nullptr);
            const CEftAnimation* animation = mark->icon->GetBackground();
            ASSERT_NE(animation, nullptr) << mark->animationName;
            // Equal handles mean the icon plays the very frames loaded for that emote, so no
            // pixels need comparing here.
            EXPECT_EQ(animation->GetFrames(), Frames("expressions\\" + mark->animationName)) << mark->animationName;
            ++icons;
        }
    // 2 + 3 + 3 + 3 + 3 commands. Without this total, a command left as plain text would go
    // unnoticed, as the loop only sees marks that exist.
    EXPECT_EQ(icons, 14u);

    // The pane at rest and a frame of the emotes later.
    const D3DXVECTOR2 at = pane->LocalToScreen(D3DXVECTOR2(0, 0));
    const std::uint32_t w = std::uint32_t(pane->m_rect.right - pane->m_rect.left);
    const std::uint32_t h = std::uint32_t(pane->m_rect.bottom - pane->m_rect.top);
    platform::Image sheet;
    sheet.width = w;
    sheet.height = 2 * h;
    // Both strips are as wide as the sheet, so appending their pixels puts the second below the
    // first. Five longer frames run before the second strip, giving the animations time to move
    // on.
    for (int strip = 0; strip < 2; ++strip) {
        for (int i = 0; i < 5; ++i)
            Frame(strip == 0 ? 20 : 50);
        const platform::Image drawn = render_test::Crop(DrawScreen(), std::uint32_t(at.x), std::uint32_t(at.y), w, h);
        sheet.pixels.insert(sheet.pixels.end(), drawn.pixels.begin(), drawn.pixels.end());
    }
    EXPECT_TRUE(render_test::MatchesReference(sheet, "emote_chat_lines.png", 8));
}

TEST_F(EmotePicturesTest, TheRoomPickerShowsItsPagesOfEmotes)
{
    CPopExpressionDlg picker;
    picker.CreateInRoom();
    ASSERT_NE(picker.GetRoot(), nullptr);
    EXPECT_TRUE(render_test::MatchesReference(DrawPicker(picker), "emote_picker_room.png", 8));
}

TEST_F(EmotePicturesTest, TheLobbyPickerShowsItsPagesOfEmotes)
{
    // The lobby picker is built on the menu's "popexp" control, so the menu has to be created
    // before that control is looked up.
    ui->CreatePopMenu("Lobby\\LobbyPopMenu.xml");
    CPopExpressionDlg picker;
    picker.CreateInLobby(ui->FindControl("popexp"));
    ASSERT_NE(picker.GetRoot(), nullptr);
    EXPECT_TRUE(render_test::MatchesReference(DrawPicker(picker), "emote_picker_lobby.png", 8));
}
