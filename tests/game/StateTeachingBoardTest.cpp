// The tutorial screen's board as the player sees it: the game object's
// frames on a real device over the sample installation, the tutor greeting,
// dancing and taking its result beside the board, the lanes at the left.
// Wherever the tutor goes, the board's words show whole: not behind the
// tutor, not under the lanes, not past the window's edge.
#include "State/StateTeaching.h"

#include "Note/NotePlayer.h"
#include "System/BillboardSet.h"
#include "System/Timer.h"
#include "game/StateId.h"
#include "platform/PathResolver.h"
#include "tests/game/GameScreenFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct SRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class TeachingBoardTest : public GameScreenFixture {
protected:
    static constexpr int kWidth = 800, kHeight = 600;

    TeachingBoardTest() : GameScreenFixture({kStateLobbySel}) {}

    void SetUp() override
    {
        GameScreenFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tutorials' charts, dance scripts and music.
        const std::filesystem::path music = testing_support::BuiltProgram("install") / "music";
        std::filesystem::create_directories(Dir() / "music");
        for (const auto& file : std::filesystem::directory_iterator(music))
            if (file.is_regular_file() && file.path().stem().string().starts_with("vykm"))
                std::filesystem::copy_file(file.path(), Dir() / "music" / file.path().filename());
        platform::ClearPathCache();
    }
    // Tutorial `tutorial`, never passed, come to from the server selection,
    // with its board up.
    void Open(int tutorial)
    {
        config.m_tutorialIndex = std::uint8_t(tutorial);
        config.m_tutorialProgress = 0;
        ASSERT_TRUE(Enter(kStateTeaching, kStateLobbySel));
        screen = dynamic_cast<CStateTeaching*>(CStateMgr::GetInstance()->GetCurrentState());
        ASSERT_NE(screen, nullptr);
        // The dance script loads on a thread of its own, in its own time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!screen->GetBoard() && std::chrono::steady_clock::now() < until)
            Frame();
        ASSERT_NE(screen->GetBoard(), nullptr);
    }
    bool StepsUntil(std::int32_t step, int frames)
    {
        for (int i = 0; i < frames && screen->GetStep() < step; ++i)
            Frame(200);
        return screen->GetStep() >= step;
    }
    // The board's quad on the screen, as its billboard is drawn: facing the
    // camera about the board's world position.
    SRect BoardOnScreen()
    {
        const CBillboardSet* board = screen->GetBoard();
        const D3DXMATRIX& facing = cameras.GetCameraWorld();
        const D3DXVECTOR3 right(facing(0, 0), facing(0, 1), facing(0, 2));
        const D3DXVECTOR3 up(facing(1, 0), facing(1, 1), facing(1, 2));
        SRect rect{1e9f, 1e9f, -1e9f, -1e9f};
        for (const float sx : {-0.5f, 0.5f})
            for (const float sy : {-0.5f, 0.5f}) {
                const D3DXVECTOR3 corner = board->m_worldPosition + right * (sx * CStateTeaching::kBoardWidth) +
                                           up * (sy * CStateTeaching::kBoardHeight);
                D3DXVECTOR3 clip;
                D3DXVec3TransformCoord(&clip, &corner, &cameras.GetViewProjMatrix());
                const float x = (clip.x + 1) / 2 * kWidth, y = (1 - clip.y) / 2 * kHeight;
                rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x),
                        std::max(rect.bottom, y)};
            }
        return rect;
    }
    // Where the lanes' board is drawn, once the chart has started.
    SRect Lanes()
    {
        const SNoteField& field = screen->GetNotePlayer()->GetEngine().GetField();
        if (!field.flatBoard.texture || screen->GetStep() < CStateTeaching::kStepChart)
            return {};
        return {field.fieldX, 0, field.fieldX + field.flatBoard.width, field.flatBoard.height};
    }
    // The share of the board's words (the board within its rim) that the
    // player sees in this frame: where the frame drawn at the same instant
    // without the board is the same, something else is in front of it; under
    // the lanes and past the window's edge nothing of it is seen.
    ::testing::AssertionResult ShowsWholeBoard(const std::string& when)
    {
        Frame(0);
        const platform::Image with = Shot();
        CBillboardSet* board = screen->GetBoard();
        board->m_visible = false;
        Frame(0);
        const platform::Image without = Shot();
        board->m_visible = true;
        if (const char* keep = std::getenv("TARNWICK_KEEP_ACTUAL"))
            render_test::SavePng((std::filesystem::path(keep) / ("teaching_board_" + when + ".png")).string(), with);
        const SRect quad = BoardOnScreen();
        const SRect lanes = Lanes();
        const float w = quad.right - quad.left, h = quad.bottom - quad.top;
        const SRect words{quad.left + 0.06f * w, quad.top + 0.1f * h, quad.right - 0.06f * w, quad.bottom - 0.1f * h};
        long all = 0, seen = 0;
        for (int y = int(std::ceil(words.top)); y < int(words.bottom); ++y)
            for (int x = int(std::ceil(words.left)); x < int(words.right); ++x) {
                ++all;
                if (x < 0 || y < 0 || x >= int(with.width) || y >= int(with.height) || lanes.Holds(float(x), float(y)))
                    continue;
                const std::size_t at = std::size_t(y) * with.width + std::size_t(x);
                int most = 0;
                for (const int shift : {0, 8, 16})
                    most = std::max(most, std::abs(int((with.pixels[at] >> shift) & 0xFF) -
                                                   int((without.pixels[at] >> shift) & 0xFF)));
                if (most > 2)
                    ++seen;
            }
        const double share = all ? double(seen) / double(all) : 0;
        if (all > 0 && share >= 0.99)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << when << ": " << share * 100 << " % of the board's words seen, in ("
                                             << words.left << ", " << words.top << ") to (" << words.right << ", "
                                             << words.bottom << ")";
    }

    CHiResTimer chart;
    CStateTeaching* screen = nullptr;
};

} // namespace

// A man's tutorial and a woman's: the greeting, every second of the dance
// from the chart's start on (the lanes come up and the tutor sweeps the
// stage), and the result with the tutor's result motion.
TEST_F(TeachingBoardTest, TheBoardsWordsShowWholeFromTheGreetingToTheResult)
{
    for (const int tutorial : {0, 1}) {
        SCOPED_TRACE(tutorial);
        ASSERT_NO_FATAL_FAILURE(Open(tutorial));
        const std::string name = "tutorial" + std::to_string(tutorial) + "_";
        ASSERT_TRUE(StepsUntil(CStateTeaching::kStepIntroMotion, 100));
        Frames(5, 200);
        EXPECT_TRUE(ShowsWholeBoard(name + "greeting"));
        ASSERT_TRUE(StepsUntil(CStateTeaching::kStepDancing, 100));
        for (int second = 0; second < 20; ++second) {
            Frames(5, 200);
            EXPECT_TRUE(ShowsWholeBoard(name + "dance" + std::to_string(second)));
        }
        screen->GetNotePlayer()->GetEngine().SetState(CNewNote::kStateOver);
        ASSERT_TRUE(StepsUntil(CStateTeaching::kStepResultMotion, 25));
        Frames(5, 200);
        EXPECT_TRUE(ShowsWholeBoard(name + "result"));
        EXPECT_EQ(screen->GetBoardFrame(), CStateTeaching::FailedFrame(tutorial));
        // Back to the server selection for the next one.
        for (int i = 0; i < 100 && Current() != kStateLobbySel; ++i)
            Frame(200);
        ASSERT_EQ(Current(), kStateLobbySel);
    }
}
