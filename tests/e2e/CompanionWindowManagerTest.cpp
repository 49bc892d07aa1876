// The desktop companion under a click-to-focus window manager, as a desktop
// user runs it: a click on a companion window that lacks the focus both
// gives it the focus and acts, the first time.
#include "tests/e2e/CompanionScript.h"

#include <thread>

namespace {

using namespace e2e;

class CompanionWindowManagerTest : public ScriptedCompanionTest {
protected:
    CompanionWindowManagerTest() { m_windowManager = true; }
    Shown Wardrobe() { return m_desk->Find(kWardrobeW, kWardrobeH); }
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

} // namespace
