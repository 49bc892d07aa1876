// The desktop companion's wardrobe as a player uses it, against the
// development server's script: opened from the tray menu beside the avatar,
// it shows the player's coat in its first cell; a double click on it asks
// the server to wear it, and the answers that follow (7003, the item list,
// the player's record) dress both the wardrobe's figure and the avatar on
// the desktop in it.
#include "tests/e2e/CompanionScript.h"

#include <thread>

namespace {

using namespace e2e;

// One coat of the sample's dress table (a woman's, kind 102) at bag
// position 1.
std::string CoatListHex()
{
    return I32(1) + U16(1) + I32(964) + I32(0) + U8(0) + Str("") + U8(0) + Str("") + I32(0);
}

class CompanionWardrobeTest : public ScriptedCompanionTest {
protected:
    Shown Wardrobe() { return m_desk->Find(kWardrobeW, kWardrobeH); }

    // How many pixels of the two pictures differ.
    static int Differences(const platform::Image& a, const platform::Image& b)
    {
        int count = 0;
        for (std::size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
            count += a.pixels[i] != b.pixels[i] ? 1 : 0;
        return count;
    }
};

TEST_F(CompanionWardrobeTest, ADoubleClickedCoatIsWornByTheWardrobesFigureAndTheDesktopAvatar)
{
    const std::string script = "client wardrobe connect within 60000 ms\n"
                               "expect 7002 enc 0100 within 60000 ms\n"
                               "send 7003 enc " + I32(0) + "\n"
                               "expect 7000 enc within 60000 ms\n"
                               "send 7001 enc " + CoatListHex() + "\n"
                               "expect 2000 enc within 60000 ms\n"
                               "send 2001 enc " + PlayerRecordHex(1) + "\n"
                               "client done connect within 60000 ms\n"
                               "expect 3806 enc within 60000 ms\n"
                               "send 3807 enc " + I32(0) + "\n"
                               "expect-close\n";
    ASSERT_NO_FATAL_FAILURE(ToRunning(script, 2, CoatListHex()));
    const Shown avatar = m_desk->Find(kAvatarSize, kAvatarSize);
    ASSERT_TRUE(Command(kWardrobe)) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Wardrobe().id != 0; })) << Logs();
    const Shown wardrobe = Wardrobe();
    // The coat drawn in its cell, not worn.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(Eventually([&] { return m_desk->Shot(wardrobe.x + 185, wardrobe.y + 60, 207, 167); },
                           "companion_wardrobe_items.png"))
        << Logs();
    const auto torso = [&](const Shown& window, int x, int y, int w, int h) {
        return m_desk->Shot(window.x + x, window.y + y, w, h);
    };
    const platform::Image desktopBefore = torso(avatar, 96, 80, 64, 60);
    const platform::Image previewBefore = torso(wardrobe, 12 + 40, 52 + 50, 60, 60);

    ASSERT_TRUE(Cue());
    // A double click on the coat's cell.
    m_desk->Click(wardrobe.x + 185 + 32, wardrobe.y + 60 + 40);
    m_desk->Click(wardrobe.x + 185 + 32, wardrobe.y + 60 + 40);
    EXPECT_TRUE(Within(20s, [&] { return Differences(torso(avatar, 96, 80, 64, 60), desktopBefore) > 400; }))
        << Logs();
    EXPECT_TRUE(Within(20s, [&] { return Differences(torso(wardrobe, 12 + 40, 52 + 50, 60, 60), previewBefore) > 400; }))
        << Logs();

    ASSERT_NO_FATAL_FAILURE(QuitAtTheScriptsEnd());
}

// dancer of the demo world logs in and opens the wardrobe: his items below
// the bag's slots fill three pages, and every cell that shows one draws it.
// The cells' layers are clear in the middle and the wells under them alike,
// so a cell's middle that looks like an empty cell's shows nothing: the
// gloves, posed on the hand mannequins, and the loudspeaker and message
// styles at the goods' positions were such blank cells.
TEST_F(CompanionWardrobeTest, EveryCellOfTheDemoPlayersWardrobeDrawsItsItem)
{
    // Experience notice off, confirm plays, large, volume 30, on top,
    // bulletin on.
    WriteFileBytes(m_install / "TwirletConfig.dat", std::string{'\0', '\1', '\2', '\x1e', '\1', '\1'});
    ASSERT_TRUE(Start()) << Logs();
    ASSERT_TRUE(StartServer({"--world", (BuiltProgram("install") / "world.txt").string()})) << Logs();
    ASSERT_NO_FATAL_FAILURE(TypeLogin("dancer", "dancer", false));
    ASSERT_NO_FATAL_FAILURE(PressLogin());
    ASSERT_TRUE(Within(60s, [&] { return m_desk->Find(kAvatarSize, kAvatarSize).id != 0; })) << Logs();
    ASSERT_TRUE(Command(kWardrobe)) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Wardrobe().id != 0; })) << Logs();
    const Shown wardrobe = Wardrobe();
    // The middle of cell c, inside its layers' frames.
    constexpr int kCellX[6] = {185, 256, 327, 185, 256, 327}, kCellY[6] = {60, 60, 60, 146, 146, 146};
    constexpr int kInset = 10, kMiddleW = 65 - 2 * kInset, kMiddleH = 81 - 2 * kInset;
    const auto middle = [&](int c) {
        return m_desk->Shot(wardrobe.x + kCellX[c] + kInset, wardrobe.y + kCellY[c] + kInset, kMiddleW, kMiddleH);
    };
    // Pixels plainly apart from the empty cell's.
    const auto drawn = [](const platform::Image& cell, const platform::Image& empty) {
        int count = 0;
        for (std::size_t i = 0; i < cell.pixels.size() && i < empty.pixels.size(); ++i) {
            int apart = 0;
            for (int shift : {0, 8, 16})
                apart += std::abs(int((cell.pixels[i] >> shift) & 0xFF) - int((empty.pixels[i] >> shift) & 0xFF));
            count += apart > 60;
        }
        return count;
    };
    // dancer's sixteen: six, six and four; the last page's two empty cells
    // are the measure.
    std::this_thread::sleep_for(500ms);
    std::vector<std::vector<platform::Image>> pages;
    const auto next = [&] { m_desk->Click(wardrobe.x + 373 + 11, wardrobe.y + 242 + 10); };
    for (int page = 0; page < 3; ++page) {
        if (page > 0) {
            next();
            std::this_thread::sleep_for(500ms);
        }
        // Away from the cells, so that none is lit.
        XTestFakeMotionEvent(m_desk->X(), -1, wardrobe.x + 60, wardrobe.y + 30, CurrentTime);
        XFlush(m_desk->X());
        std::this_thread::sleep_for(300ms);
        pages.emplace_back();
        for (int c = 0; c < 6; ++c)
            pages.back().push_back(middle(c));
        if (const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL"))
            render_test::SavePng((fs::path(keep) / ("wardrobe_page_" + std::to_string(page + 1) + ".png")).string(),
                                 m_desk->Shot(wardrobe.x + 185, wardrobe.y + 60, 207, 167));
    }
    const platform::Image& empty = pages[2][5];
    ASSERT_LT(drawn(pages[2][4], empty), 10) << "the empty wells differ";
    for (int page = 0; page < 3; ++page)
        for (int c = 0; c < (page < 2 ? 6 : 4); ++c) {
            const int count = drawn(pages[std::size_t(page)][std::size_t(c)], empty);
            EXPECT_GT(count, 100) << "page " << page + 1 << ", cell " << c;
        }
}

} // namespace
