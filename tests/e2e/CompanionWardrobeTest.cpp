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

    ASSERT_TRUE(Cue());
    ASSERT_TRUE(Command(kQuit)) << Logs();
    ASSERT_TRUE(Within(30s, [&] { return Notice().id != 0; })) << Logs();
    ASSERT_TRUE(AnswerNotice()) << Logs();
    EXPECT_EQ(m_companion.Wait(20s), std::optional<int>(0)) << Logs();
    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
