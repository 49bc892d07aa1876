// The new-character dialog built from the sample installation's layout and
// used by mouse: the choice table of each sex and the arrows' cycles, the
// preview following every arrow (a skin rebuilds the figure, a body shape
// stays through a garment), what OK sends byte for byte for a woman and a
// man, one request per wait, the answer closing it, Escape not, and the
// dialog as a new player sees it.
#include "dialogs/NewPlayerDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "System/GameConfig.h"
#include "System/Hierarchy.h"
#include "dialogs/AnswerWait.h"
#include "platform/Gbk.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"
#include "world/Avatar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kWoman = 0, kMan = 1;

class NewPlayerDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("NewPlayerDlg\\");
        config.m_characterFlag = 0;
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    void OpenDialog(std::uint8_t sex)
    {
        dialog = std::make_unique<CNewPlayerDlg>("Momo", sex);
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    }
    // A click in the middle of the control, where the player aims.
    void ClickOn(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        const D3DXVECTOR2 at = control->LocalToScreen(D3DXVECTOR2(float(control->m_rect.right - control->m_rect.left) / 2,
                                                                  float(control->m_rect.bottom - control->m_rect.top) / 2));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    std::string Label(int row)
    {
        auto* label = dynamic_cast<CCtlLabel*>(ui->FindControl("Label" + std::to_string(row)));
        return label ? label->GetText() : "(none)";
    }
    CCtlAvtShow* Preview() { return dynamic_cast<CCtlAvtShow*>(ui->FindControl("Avtar")); }
    // The body-shape factor the figure's skeleton carries in its spine.
    float BodyScale()
    {
        CAvatar* figure = Preview() ? Preview()->GetModel() : nullptr;
        CHierarchy* skeleton = figure ? figure->GetSkeleton() : nullptr;
        const SBone* spine = skeleton ? skeleton->FindBone("Bip01_Spine1") : nullptr;
        return spine ? spine->shapeScale.z : -1.0f;
    }

    CGameConfig config;
    std::unique_ptr<CNewPlayerDlg> dialog;
};

// CreateAvatarReq: size 22, id 1015, skin, body, then the four items.
Bytes CreateAvatarFrame(std::uint8_t skin, std::uint8_t body, std::array<std::int32_t, 4> items)
{
    Bytes frame = {22, 0, 0xF7, 0x03, skin, body};
    for (const std::int32_t item : items)
        for (int i = 0; i < 4; ++i)
            frame.push_back(std::uint8_t(std::uint32_t(item) >> (8 * i)));
    return frame;
}

} // namespace

TEST(NewPlayerChoices, EachSexHasItsValuesAndTheArrowsCycle)
{
    struct Row {
        int row;
        std::array<std::int32_t, 3> woman, man;
        std::array<const char*, 3> womanNames, manNames;
    };
    const Row rows[] = {
        {0, {0, 2, 3}, {0, 2, 3}, {"正常", "褐色", "浅黑"}, {"正常", "褐色", "浅黑"}},
        {1, {80, 90, 100}, {100, 110, 120}, {"偏瘦", "正常", "丰满"}, {"偏瘦", "正常", "丰满"}},
        {2, {900008, 900017}, {900002, 900013}, {"长发", "短发"}, {"红发", "蓝发"}},
        {3, {900009, 900018}, {900003, 900014}, {"白色上衣", "蓝色上衣"}, {"白色运动短衫", "红色运动短衫"}},
        {4, {900010, 900019}, {900004, 900015}, {"白色短裤", "红色短裤"}, {"迷彩休闲裤", "黑色休闲裤"}},
        {5, {900012, 900020}, {900006, 900016}, {"深色套鞋", "浅色套鞋"}, {"红色鞋子", "蓝色鞋子"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        const int count = CNewPlayerDlg::ChoiceCount(r.row);
        ASSERT_EQ(count, r.row < 2 ? 3 : 2);
        for (int c = 0; c < count; ++c) {
            EXPECT_EQ(CNewPlayerDlg::ChoiceValue(kWoman, r.row, c), r.woman[std::size_t(c)]);
            EXPECT_EQ(CNewPlayerDlg::ChoiceValue(kMan, r.row, c), r.man[std::size_t(c)]);
            EXPECT_EQ(CNewPlayerDlg::ChoiceName(kWoman, r.row, c), gbk::FromUtf8(r.womanNames[std::size_t(c)]));
            EXPECT_EQ(CNewPlayerDlg::ChoiceName(kMan, r.row, c), gbk::FromUtf8(r.manNames[std::size_t(c)]));
        }
    }
    // Left goes 0, 2, 1, 0 and right 0, 1, 2, 0; a garment flips either way.
    const int left[] = {2, 0, 1}, right[] = {1, 2, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(CNewPlayerDlg::StepChoice(0, c, false), left[c]);
        EXPECT_EQ(CNewPlayerDlg::StepChoice(1, c, true), right[c]);
    }
    for (int row = 2; row < CNewPlayerDlg::kRows; ++row)
        for (const bool toRight : {false, true}) {
            EXPECT_EQ(CNewPlayerDlg::StepChoice(row, 0, toRight), 1);
            EXPECT_EQ(CNewPlayerDlg::StepChoice(row, 1, toRight), 0);
        }
    // The middle body of either sex is the figure's own shape.
    EXPECT_FLOAT_EQ(CAvatar::BodyShapeFactor(90, kWoman), 1.0f);
    EXPECT_FLOAT_EQ(CAvatar::BodyShapeFactor(110, kMan), 1.0f);
}

TEST_F(NewPlayerDlgTest, OkSendsEachSexsValuesOncePerWait)
{
    struct Case {
        const char* name;
        std::uint8_t sex;
        std::vector<const char*> clicks;
        Bytes frame;
    };
    const Case cases[] = {
        {"a woman as the dialog opens", kWoman, {}, CreateAvatarFrame(0, 90, {900008, 900009, 900010, 900012})},
        {"a woman, thin, dark, every second garment",
         kWoman,
         {"left1", "left0", "right2", "left3", "right4", "left5"},
         CreateAvatarFrame(3, 80, {900017, 900018, 900019, 900020})},
        {"a man as the dialog opens", kMan, {}, CreateAvatarFrame(0, 110, {900002, 900003, 900004, 900006})},
        {"a man, full, brown, every second garment",
         kMan,
         {"right1", "right0", "left2", "right3", "left4", "right5"},
         CreateAvatarFrame(2, 120, {900013, 900014, 900015, 900016})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net.sent.clear();
        net.replies.clear();
        ASSERT_NO_FATAL_FAILURE(OpenDialog(c.sex));
        for (const char* arrow : c.clicks)
            ASSERT_NO_FATAL_FAILURE(ClickOn(arrow));
        ASSERT_NO_FATAL_FAILURE(ClickOn("OK"));
        ASSERT_NO_FATAL_FAILURE(ClickOn("OK"));
        ASSERT_EQ(SentFrames(), std::vector<Bytes>{c.frame});
        EXPECT_TRUE(net.replies[0]) << "sent with its answer awaited";
        // The wait's box goes with the dialog the next case replaces.
        ui->CloseTopDialog();
        dialog.reset();
    }
}

// The server answers past the wait: the wait is told, OK sends no second
// request meanwhile, and the late answer is the first request's, which
// makes the character or, refused, is told and offers OK again.
TEST_F(NewPlayerDlgTest, AnAnswerPastTheWaitIsStillTheRequestsAndOkStaysOffMeanwhile)
{
    const struct {
        const char* name;
        std::uint8_t result;
        bool made;
    } cases[] = {{"made", 0, true}, {"refused", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net.sent.clear();
        config.m_characterFlag = 0;
        ASSERT_NO_FATAL_FAILURE(OpenDialog(kWoman));
        ASSERT_NO_FATAL_FAILURE(ClickOn("OK"));
        ASSERT_TRUE(ui->IsMessageBoxShown());
        EXPECT_EQ(ui->GetMessageBoxType(), 0);
        EXPECT_EQ(ui->GetMessageBoxText(), gbk::FromUtf8("请稍候"));
        EXPECT_TRUE(ui->FindControl("NoticeDlg")->IsVisible());
        for (int i = 0; i < 21; ++i)
            Frame(1000, dialog.get());
        ASSERT_TRUE(ui->IsMessageBoxShown());
        EXPECT_EQ(ui->GetMessageBoxType(), 1);
        EXPECT_EQ(ui->GetMessageBoxText(), CAnswerWait::TimeOutText());
        ui->PressMessageBoxButton(0);
        for (int i = 0; i < 5; ++i)
            Frame(50, dialog.get());
        EXPECT_FALSE(ui->IsMessageBoxShown());
        EXPECT_TRUE(ui->FindControl("OK")->IsDisabled());
        ASSERT_NO_FATAL_FAILURE(ClickOn("OK"));
        EXPECT_EQ(net.sent.size(), 1u);

        CMsg answer;
        answer.ID(1016);
        answer.WriteU8(c.result);
        dialog->OnMessage(answer);
        Frame(50, dialog.get());
        EXPECT_EQ(config.m_characterFlag, c.made ? 1 : 0);
        if (c.made) {
            ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
        } else {
            ASSERT_TRUE(ui->IsMessageBoxShown());
            EXPECT_EQ(ui->GetMessageBoxText(), gbk::FromUtf8("角色创建失败，请重新选择"));
            ui->PressMessageBoxButton(0);
            for (int i = 0; i < 5; ++i)
                Frame(50, dialog.get());
            EXPECT_FALSE(dialog->IsClosed());
            EXPECT_FALSE(ui->FindControl("OK")->IsDisabled());
            ASSERT_NO_FATAL_FAILURE(ClickOn("OK"));
            EXPECT_EQ(net.sent.size(), 2u);
        }
        dialog.reset();
    }
}

TEST_F(NewPlayerDlgTest, OnlyTheAnswerClosesItAndMarksTheCharacterMade)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(kMan));
    Escape();
    for (int i = 0; i < 10; ++i)
        Frame(50, dialog.get());
    EXPECT_FALSE(dialog->IsClosed());
    // Another screen's message is not the dialog's.
    CMsg other;
    other.ID(1012);
    other.WriteU8(0);
    dialog->OnMessage(other);
    Frame(50, dialog.get());
    EXPECT_FALSE(dialog->IsClosed());
    EXPECT_EQ(config.m_characterFlag, 0);

    // The answer closes it, with no result byte, made, or made before.
    for (const int result : {-1, 0, 2}) {
        SCOPED_TRACE(result);
        config.m_characterFlag = 0;
        if (result != -1)
            ASSERT_NO_FATAL_FAILURE(OpenDialog(kMan));
        CMsg answer;
        answer.ID(1016);
        if (result != -1)
            answer.WriteU8(result);
        dialog->OnMessage(answer);
        EXPECT_EQ(config.m_characterFlag, 1);
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    }
}

TEST_F(NewPlayerDlgTest, ThePreviewFollowsEveryArrow)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(kWoman));
    CCtlAvtShow* preview = Preview();
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetModel(), nullptr);
    EXPECT_FLOAT_EQ(preview->GetYaw(), -30.0f);
    EXPECT_FLOAT_EQ(preview->GetPitch(), -10.0f);
    EXPECT_TRUE(preview->IsRotatable());
    // The record the figure is built from: the woman's face and hands, the
    // chosen garments, nothing in the other slots.
    const SUserInfo* record = dialog->GetPreviewRecord();
    ASSERT_NE(record, nullptr);
    constexpr std::int32_t none = CCtlAvtShow::kNoItem;
    const std::array<std::int32_t, SUserInfo::kAvatarSlots> worn = {900007, 900008, 900009, 900010, 900011, 900012,
                                                                    none,   none,   none,   none,   none};
    EXPECT_EQ(record->wornItems, worn);
    EXPECT_EQ(record->bodyShape, 90);
    EXPECT_EQ(Label(1), gbk::FromUtf8("正常"));
    EXPECT_FLOAT_EQ(BodyScale(), 1.0f);

    // A body shape, then a garment: the shape stays on the same figure.
    CAvatar* figure = preview->GetModel();
    ASSERT_NO_FATAL_FAILURE(ClickOn("right1"));
    EXPECT_FLOAT_EQ(BodyScale(), 100.0f / 90.0f);
    EXPECT_EQ(Label(1), gbk::FromUtf8("丰满"));
    ASSERT_NO_FATAL_FAILURE(ClickOn("right3"));
    EXPECT_EQ(preview->GetModel(), figure);
    EXPECT_FLOAT_EQ(BodyScale(), 100.0f / 90.0f);
    EXPECT_EQ(Label(3), gbk::FromUtf8("蓝色上衣"));

    // A skin rebuilds the figure from every current choice, body included.
    preview->TurnLeft();
    ASSERT_NO_FATAL_FAILURE(ClickOn("right0"));
    EXPECT_NE(preview->GetModel(), nullptr);
    EXPECT_EQ(record->skinColour, 2);
    EXPECT_EQ(record->bodyShape, 100);
    EXPECT_EQ(record->wornItems[2], 900018);
    EXPECT_FLOAT_EQ(BodyScale(), 100.0f / 90.0f);
    EXPECT_FLOAT_EQ(preview->GetYaw(), -30.0f);
    EXPECT_EQ(Label(0), gbk::FromUtf8("褐色"));
}

TEST_F(NewPlayerDlgTest, EveryArrowChangesWhatTheNewPlayerSees)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog(kMan));
    for (int i = 0; i < 10; ++i)
        Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(DrawScreen(), "dlg_new_player.png", 8));
    // The figure's well: as opened, then after each row's right arrow.
    const auto well = [this] { return render_test::Crop(DrawScreen(), 124, 128, 220, 340); };
    std::vector<platform::Image> looks{well()};
    for (const char* arrow : {"right0", "right1", "right2", "right3", "right4", "right5"}) {
        ASSERT_NO_FATAL_FAILURE(ClickOn(arrow));
        Frame(50, dialog.get());
        looks.push_back(well());
        EXPECT_NE(looks.back().pixels, looks[looks.size() - 2].pixels) << arrow << " left the figure as it was";
    }
    EXPECT_TRUE(render_test::MatchesReference(render_test::SideBySide(looks), "dlg_new_player_looks.png", 8));
}
