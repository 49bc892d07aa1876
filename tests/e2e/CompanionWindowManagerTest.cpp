// The desktop companion under a click-to-focus window manager, as a desktop
// user runs it: a click on a companion window that lacks the focus both
// gives it the focus and acts, the first time, and the avatar that a click
// raises leaves the tool windows placed beside it whole.
#include "tests/e2e/CompanionScript.h"

#include <thread>

namespace {

using namespace e2e;

class CompanionWindowManagerTest : public ScriptedCompanionTest {
protected:
    CompanionWindowManagerTest() { m_windowManager = true; }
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

TEST_F(CompanionWindowManagerTest, TheFirstClickOnAWindowWithoutTheFocusActs)
{
    ASSERT_NO_FATAL_FAILURE(ToRunning("client done connect within 120000 ms\n"));
    const Shown avatar = m_desk->Find(kAvatarSize, kAvatarSize);
    ASSERT_NE(avatar.id, 0u);
    // The wardrobe opened beside the avatar takes the focus.
    ASSERT_TRUE(Command(kWardrobe)) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Wardrobe().id != 0; })) << Logs();
    std::this_thread::sleep_for(1s);
    // One right click on the avatar opens its menu.
    m_desk->Click(avatar.x + kAvatarSize / 2, avatar.y + kAvatarSize / 2, 3);
    EXPECT_TRUE(Within(5s, [&] { return Menu().id != 0; })) << Logs();
}

// The wardrobe opened first beside the avatar where it comes up has no room
// clear of it on the screen: it goes where the avatar, raised by a click,
// covers none of its buttons and cells, and its close button takes the
// click at its right end.
TEST_F(CompanionWindowManagerTest, TheAvatarRaisedByAClickCoversNoneOfTheWardrobesButtons)
{
    ASSERT_NO_FATAL_FAILURE(ToRunning("client done connect within 60000 ms\n"
                                      "expect 3806 enc within 60000 ms\n"
                                      "send 3807 enc " + I32(0) + "\n"
                                      "expect-close\n"));
    const Shown avatar = m_desk->Find(kAvatarSize, kAvatarSize);
    ASSERT_TRUE(Command(kWardrobe)) << Logs();
    ASSERT_TRUE(Within(10s, [&] { return Wardrobe().id != 0; })) << Logs();
    const Shown wardrobe = Wardrobe();
    // The right part of the window: the close button, the right column of
    // cells and the page buttons, which do not move by themselves.
    const auto rightPart = [&] { return m_desk->Shot(wardrobe.x + 300, wardrobe.y, kWardrobeW - 300, kWardrobeH); };
    std::this_thread::sleep_for(500ms);
    const platform::Image before = rightPart();
    m_desk->Click(avatar.x + kAvatarSize / 2, avatar.y + kAvatarSize / 2);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(Differences(rightPart(), before), 0) << "the avatar covers the wardrobe";
    if (const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL"))
        render_test::SavePng((fs::path(keep) / "wardrobe_beside_avatar.png").string(), m_desk->Shot(0, 0, 1024, 768));
    // The close button's right end closes it.
    ASSERT_TRUE(Retried([&] { m_desk->Click(wardrobe.x + 373 + 15, wardrobe.y + 15 + 8); },
                        [&] { return Wardrobe().id == 0; }, 5s, 2))
        << Logs();
    ASSERT_NO_FATAL_FAILURE(QuitAtTheScriptsEnd());
}

} // namespace
