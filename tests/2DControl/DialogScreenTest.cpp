// Dialogs and message boxes of the sample installation on a real device:
// the quit dialog opening and closing with each kind of effect at fixed
// times of a fake clock, the message box of each type, its buttons and
// Escape, the result list, a handler that opens a new box from the old
// one's button, and the quit dialog's two buttons.
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "System/Hierarchy.h"
#include "platform/Window.h"
#include "tests/2DControl/DialogScreenFixture.h"
#include "world/Avatar.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The part of the screen the dialogs of the sample installation use.
constexpr std::uint32_t kCropX = 200, kCropY = 170, kCropW = 400, kCropH = 260;

// The quit dialog with one kind of opening and closing effect.
class EffectQuitDlg : public CQuitDlg {
public:
    explicit EffectQuitDlg(EffectKind kind)
    {
        m_enabled[kind] = true;
        m_moveFrom[1] = -300;
    }
};

class DialogScreenTest : public DialogScreenFixture {
protected:
    // The dialogs' part of the screen as drawn now, into cell `index`.
    void DrawCell(platform::Image& sheet, std::uint32_t index)
    {
        const platform::Image image = DrawScreen();
        for (std::uint32_t y = 0; y < kCropH; ++y)
            for (std::uint32_t x = 0; x < kCropW; ++x)
                sheet.pixels[y * sheet.width + index * kCropW + x] = image.At(kCropX + x, kCropY + y) | 0xFF000000;
    }
    // A box of the type with its text, run until it has opened.
    CMessageBoxDlg* OpenBox(int type, const char* text)
    {
        CMessageBoxDlg* box = ui->CreateMessageBox(type, 1);
        ui->SetMessageBoxText(text);
        box->GetResultList().Add(MakeDelegate(this, &DialogScreenTest::OnResult));
        for (int i = 0; i < 10 && !box->IsOpened(); ++i)
            Frame(50);
        return box;
    }
    void OnResult(int result) { results.push_back(result); }

    std::vector<int> results;
};

// Where the buttons of the message box stand.
constexpr int kLeftButtonX = 344, kRightButtonX = 456, kMiddleButtonX = 400, kButtonY = 367;

} // namespace

TEST_F(DialogScreenTest, TheQuitDialogOpensAndClosesWithEachKindOfEffect)
{
    const struct {
        const char* reference;
        CDlgBase::EffectKind kind;
        std::uint32_t openStep; // ms to half way: a run without bounce takes half its duration
        std::uint32_t openMs;   // ms until opened
    } cases[] = {
        {"dlg_fade.png", CDlgBase::kFade, 50, 250},
        {"dlg_rotation.png", CDlgBase::kRotation, 50, 250},
        {"dlg_scale.png", CDlgBase::kScale, 50, 250},
        {"dlg_move.png", CDlgBase::kMove, 250, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto dialog = std::make_unique<EffectQuitDlg>(c.kind);
        platform::Image sheet = Plain(kCropW * 4, kCropH, 0);
        // The first frame of an effect sets its starting state; the steps
        // follow.
        dialog->Tick();
        Frame(10, dialog.get());
        Frame(c.openStep, dialog.get());
        DrawCell(sheet, 0);
        for (std::uint32_t ms = c.openStep; ms < c.openMs; ms += 50)
            Frame(50, dialog.get());
        ASSERT_TRUE(dialog->IsOpened());
        DrawCell(sheet, 1);
        dialog->StartClose();
        Frame(10, dialog.get());
        Frame(c.openStep, dialog.get());
        DrawCell(sheet, 2);
        for (std::uint32_t ms = c.openStep; ms < c.openMs && !dialog->IsClosed(); ms += 50)
            Frame(50, dialog.get());
        EXPECT_TRUE(dialog->IsClosed());
        DrawCell(sheet, 3);
        EXPECT_TRUE(render_test::MatchesReference(sheet, c.reference, 8));
        dialog.reset();
        Frame(10);
    }
}

TEST_F(DialogScreenTest, EachMessageBoxTypeShowsItsButtons)
{
    platform::Image sheet = Plain(kCropW * 3, kCropH * 2, 0);
    for (int type = 0; type < 6; ++type) {
        OpenBox(type, "\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2"); // "连接服务器，请稍候"
        if (type == 5)
            ui->SetMessageBoxItem(1001, "\xBB\xA8\xB3\xC4\xC9\xC0"); // "花衬衫"
        Frame(10);
        platform::Image cell = Plain(kCropW, kCropH, 0);
        DrawCell(cell, 0);
        for (std::uint32_t y = 0; y < kCropH; ++y)
            for (std::uint32_t x = 0; x < kCropW; ++x)
                sheet.pixels[(y + kCropH * std::uint32_t(type / 3)) * sheet.width + std::uint32_t(type % 3) * kCropW + x] =
                    cell.pixels[y * kCropW + x];
    }
    EXPECT_TRUE(render_test::MatchesReference(sheet, "msgbox_types.png", 8));
}

TEST_F(DialogScreenTest, AReceivedItemIsShownOnTheMannequinOfItsSexOnceTheBoxHasOpened)
{
    // A man's coat and a woman's one-piece.
    const struct {
        std::int32_t id;
        bool male;
    } items[] = {{2001, true}, {18001, false}};
    platform::Image sheet = Plain(kCropW * 2, kCropH, 0);
    for (std::uint32_t i = 0; i < 2; ++i) {
        CMessageBoxDlg* box = ui->CreateMessageBox(5, 1);
        ui->SetMessageBoxItem(items[i].id, "\xBB\xA8\xB3\xC4\xC9\xC0"); // "花衬衫"
        auto* preview = dynamic_cast<CCtlAvtShow*>(ui->FindControl("Gaming-ItemAvt"));
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(preview->GetModel(), nullptr);
        // A copy of the mannequin of its sex, posed by this preview alone.
        EXPECT_TRUE(preview->GetModel()->GetSkeleton()->SharesBindPose(*CCtlAvtShow::GetMannequin(0, items[i].male)));
        EXPECT_NE(preview->GetModel()->GetPart(2), nullptr);
        Frame(10);
        EXPECT_FALSE(preview->IsVisible()) << "hidden while the box opens";
        for (int k = 0; k < 10 && !box->IsOpened(); ++k)
            Frame(50);
        ASSERT_TRUE(box->IsOpened());
        EXPECT_TRUE(preview->IsVisible());
        DrawCell(sheet, i);
    }
    EXPECT_TRUE(render_test::MatchesReference(sheet, "msgbox_item.png", 8));
}

TEST_F(DialogScreenTest, ButtonsAndEscapeReportTheirResults)
{
    const struct {
        int type;
        int x;                 // 0: Escape instead of a click
        std::vector<int> want; // the result list's reports
    } cases[] = {
        {0, kMiddleButtonX, {}}, {0, 0, {}},
        {1, kMiddleButtonX, {0}}, {1, 0, {0}},
        {2, kLeftButtonX, {1}}, {2, 0, {}},
        {3, kLeftButtonX, {1}}, {3, kRightButtonX, {2}}, {3, 0, {2}},
        {4, kLeftButtonX, {3}}, {4, kRightButtonX, {4}}, {4, 0, {4}},
        {5, kMiddleButtonX, {0}}, {5, 0, {}},
        {9, kMiddleButtonX, {}}, {9, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.x));
        results.clear();
        CMessageBoxDlg* box = OpenBox(c.type, "?");
        ASSERT_TRUE(box->IsOpened());
        if (c.x)
            Click(c.x, kButtonY);
        else
            Escape();
        EXPECT_EQ(results, c.want);
        // Pressed boxes close after their effects, and one report only.
        for (int i = 0; i < 6; ++i)
            Frame(50);
        EXPECT_EQ(ui->IsMessageBoxShown(), c.want.empty());
        if (c.x)
            Click(c.x, kButtonY);
        EXPECT_EQ(results, c.want);
        ui->CloseTopDialog();
        Frame(10);
        EXPECT_EQ(ui->GetMessageBox(), nullptr);
    }
}

namespace {

// Opens a Yes-No box from the OK of the first one.
struct Chain {
    CQelUIMgr* ui;
    std::vector<int> first, second;
    void OnFirst(int result)
    {
        first.push_back(result);
        CMessageBoxDlg* next = ui->CreateMessageBox(4, 1);
        ui->SetMessageBoxText("\xBC\xCC\xD0\xF8\xC2\xF0\xA3\xBF"); // "继续吗？"
        next->GetResultList().Add(MakeDelegate(this, &Chain::OnSecond));
    }
    void OnSecond(int result) { second.push_back(result); }
};

} // namespace

TEST_F(DialogScreenTest, AHandlerOpensANewBoxFromTheOldOnesButton)
{
    Chain chain{ui.get(), {}, {}};
    CMessageBoxDlg* first = ui->CreateMessageBox(2, 1);
    first->GetResultList().Add(MakeDelegate(&chain, &Chain::OnFirst));
    for (int i = 0; i < 6; ++i)
        Frame(50);
    Click(kLeftButtonX, kButtonY);
    EXPECT_EQ(chain.first, std::vector<int>{1});
    CMessageBoxDlg* second = ui->GetMessageBox();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->GetType(), 4);
    // The old box went at the next update; the new one answers its buttons.
    for (int i = 0; i < 6; ++i)
        Frame(50);
    ASSERT_TRUE(second->IsOpened());
    platform::Image sheet = Plain(kCropW, kCropH, 0);
    DrawCell(sheet, 0);
    EXPECT_TRUE(render_test::MatchesReference(sheet, "msgbox_chain.png", 8));
    Click(kRightButtonX, kButtonY);
    EXPECT_EQ(chain.second, std::vector<int>{4});
    EXPECT_EQ(chain.first, std::vector<int>{1});
}

TEST_F(DialogScreenTest, AHandlerClosesTheTopDialogUnderItsOwnButton)
{
    struct Closer {
        CQelUIMgr* ui;
        int calls = 0;
        void OnResult(int)
        {
            ++calls;
            ui->CloseTopDialog();
        }
    } closer{ui.get()};
    CMessageBoxDlg* box = ui->CreateMessageBox(2, 1);
    box->GetResultList().Add(MakeDelegate(&closer, &Closer::OnResult));
    for (int i = 0; i < 6; ++i)
        Frame(50);
    Click(kLeftButtonX, kButtonY);
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(ui->GetMessageBox(), nullptr);
    EXPECT_EQ(ui->FindControl("Dialog-OK"), nullptr);
    // Box and layout go at the next update; the screen below works again.
    Frame(10);
    EXPECT_EQ(ui->GetLayer(4)->GetChildCount(), 0u);
    EXPECT_FALSE(ui->GetLayer(2)->IsDisabled());
}

TEST_F(DialogScreenTest, TheQuitDialogsOkEndsTheLoopAndCancelClosesIt)
{
    CQuitDlg dialog;
    dialog.Tick();
    Frame(10, &dialog);
    Click(kLeftButtonX - 10, 350); // Cancel stands at 416 to 496, 339 to 365
    EXPECT_FALSE(dialog.IsClosed());
    Click(456, 352);
    EXPECT_TRUE(dialog.IsClosed());
    platform::WindowMessage message;
    while (platform::PeekWindowMessage(message)) {
    }
    Click(344, 352);
    bool quit = false;
    while (platform::PeekWindowMessage(message))
        quit = quit || (message.type == platform::WindowMessage::kQuit && message.a == -1);
    EXPECT_TRUE(quit);
}
