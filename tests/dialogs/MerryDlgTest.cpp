// The marriage office built from the sample installation's layout, clicked
// and typed into as a player does, with the server's answers given as
// frames written here: the main page and the requests of the opening in
// each marriage state; every page button in every state, with the page's
// controls or the refusal; proposing without and with a ring and through
// the friend picker; the divorce to the partner of the record; the ring
// change, which needs a chosen ring other than the worn one; cancelling
// the pending applications and the pending application's entries; every
// answer's text and steps; closing; and the office as the player sees it.
#include "dialogs/MerryDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/MessageBoxDlg.h"
#include "State/ScreenMsg.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/MerryMsg.h"
#include "game/GameMsg.h"
#include "game/ItemSlotList.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns the UTF-8 literals of this source into GBK, the encoding in which the dialog's labels and
// box texts are compared. An expected Chinese text that skips this conversion won't match. Plain
// ASCII such as "Sally" is the same in both and is passed as it is.
std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// The frame of `id` around the payload, its size counted here.
Bytes Wire(std::uint16_t id, const Bytes& payload = {})
{
    // The size counts the four header bytes too, and both header numbers go low byte first. The
    // 13-byte payload of the proposal below gives 17, so its frame starts with 0x11 0x00; a
    // request without a payload starts with 0x04 0x00.
    const std::size_t size = payload.size() + 4;
    Bytes f = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(id), std::uint8_t(id >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// What the tests vary about an item in the bag. ItemList fills the remaining fields of the record
// with the same values for every item.
struct Item {
    std::uint16_t slot;
    std::int32_t code;
    const char* name; // UTF-8
};

// ItemListAck: count, then each item's slot, code, amount, a byte not used
// here, expiry text, currency, name and level limit.
Payload ItemList(const std::vector<Item>& items)
{
    // The fields are appended in the order in which the item list reads them, so a field added or
    // moved here shifts everything behind it. The name is the one text that needs converting.
    Payload p;
    // The count must equal the number of records that follow. An empty bag is a count of 0 and
    // nothing more.
    p.i32(std::int32_t(items.size()));
    for (const Item& i : items)
        p.u16(i.slot).i32(i.code).i32(1).u8(0).str("2027-06-30").u8(0).str(G(i.name)).i32(1);
    return p;
}

// Rings of kinds 100 (by its second code), 102 (twice, by both codes) and
// 105, beside an item that carries none.
const std::vector<Item> kRingBag = {
    {400, 100000, "小喇叭"},
    {401, 1432, "草戒(情侣)"},
    {402, 1422, "K-GOLD纯金戒"},
    {403, 1427, "K-GOLD纯金戒(情侣)"},
    {404, 1426, "永恒 海洋之心"},
};

// Holds the office together with the bag and the motion library it draws on. A test first puts the
// player's state in place with Marry and Bag, then opens the dialog, then clicks, answers with
// Give and compares what was sent. The dialog isn't made in SetUp because its opening already
// depends on that state.
class MerryDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        // The base may skip the test or fail fatally, and either only returns from its own SetUp.
        // Without the check below, the pictures would be loaded into a fixture that was never
        // completed.
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("MerryDlg\\");
        items = std::make_unique<CItemSlotList>();
    }
    void TearDown() override
    {
        // The dialog goes first, while the item list, the motions and the base's interface still
        // stand. The base's own TearDown comes last for the same reason. The motion library exists
        // only in the test that loads it, hence the null test.
        dialog.reset();
        items.reset();
        if (motions)
            motions->ReleaseAll();
        motions.reset();
        LobbyDialogTest::TearDown();
    }
    // A reference into the live player record, so a write through it is what the dialog reads
    // next. The fixture must already have a local player, as the pointer isn't tested.
    SUserInfo& Local() { return *players.GetLocalPlayer(); }
    // Fills the bag through the list's own message handler, so the records are parsed as a server
    // answer would be. A later call stands for a new answer: the ring test uses one to replace a
    // bag with rings by a bag without.
    void Bag(const std::vector<Item>& bag)
    {
        CMsg message = ItemList(bag).Msg(kMsgItemListAck);
        items->OnItemList(message);
    }
    // Writes the record directly and tells the dialog nothing. Called before opening, it sets the
    // starting state; called while the office is open, it checks that the dialog notices the
    // change by itself. A ring of 0xFF stands for wearing none.
    void Marry(std::uint8_t state, const std::string& partner = "Sally", std::uint8_t ring = 102)
    {
        Local().marriageState = state;
        Local().coupleName = partner;
        Local().coupleStyle = ring;
    }
    // Opened as the square opens it, its opening requests forgotten.
    void OpenDialog()
    {
        // A fatal assertion in a helper leaves only that helper, so callers wrap OpenDialog in
        // ASSERT_NO_FATAL_FAILURE again. Otherwise they would go on with a dialog that didn't
        // open.
        dialog = std::make_unique<CMerryDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        Forget();
    }
    // Both lists are cleared together because they run in parallel: the tests compare one reply
    // flag for each sent frame. After this, SentFrames shows only what the next steps cause.
    void Forget()
    {
        net.sent.clear();
        net.replies.clear();
    }
    // Hands an answer straight to the dialog, past the network and the item list, and then runs
    // one frame so that changes in pages, labels and boxes have taken effect before the test looks
    // at them.
    void Give(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    // Clicks a control by its layout name but runs no frame of its own afterwards, unlike
    // PageButton, Give and ClickSub. That is why several tests call Frame after clicking "back".
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    // A page button, then the frame that shows its page.
    void PageButton(int k)
    {
        // Button k is the control "button" followed by k, and the page it opens is numbered k + 1,
        // since page 0 is the main page. PageButton(3) therefore leads to page 4.
        ClickOn("button" + std::to_string(k));
        Frame(20, dialog.get());
    }
    // Sub-button `index` of a combo clicked where it is drawn.
    void ClickSub(const std::string& combo, int index)
    {
        // The combo has to be opened by its button first, because a sub-button that isn't visible
        // fails the assertion below. Index 0 is the topmost entry of the list the tests expect.
        auto* list = dynamic_cast<CCtlComboButton*>(ui->FindControl(combo));
        ASSERT_NE(list, nullptr) << combo;
        // The cast also catches a negative index: as an unsigned number it becomes huge and fails
        // here instead of reading before the list.
        ASSERT_LT(std::size_t(index), list->GetSubButtons().size());
        CCtlButton* sub = list->GetSubButtons()[std::size_t(index)];
        ASSERT_TRUE(sub->IsVisible());
        // The middle of the button in its own coordinates, moved to the screen. A button 80 wide
        // and 20 high is clicked at (40, 10) from its corner, wherever its parents place it.
        const D3DXVECTOR2 at = sub->LocalToScreen(
            D3DXVECTOR2(float(sub->m_rect.right - sub->m_rect.left) / 2, float(sub->m_rect.bottom - sub->m_rect.top) / 2));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    // Reads the entries in order up to the shown count, not up to the number of sub-buttons, so
    // unused buttons don't appear as empty names. A name that isn't a combo gives an empty result.
    std::vector<std::string> SubTexts(const std::string& combo)
    {
        auto* list = dynamic_cast<CCtlComboButton*>(ui->FindControl(combo));
        std::vector<std::string> texts;
        if (list)
            for (std::int32_t i = 0; i < list->GetShownCount(); ++i)
                texts.push_back(list->GetSubButtons()[std::size_t(i)]->GetText());
        return texts;
    }
    void ClickRow(const std::string& list, int row)
    {
        auto* l = dynamic_cast<CCtlReportList*>(ui->FindControl(list));
        ASSERT_NE(l, nullptr) << list;
        const RECT& rows = l->GetRowsRect();
        const float x = float(rows.left + rows.right) / 2;
        // The half row puts the click in the middle of the row instead of on its border. With rows
        // starting at 20 and 16 high, row 1 is clicked at 20 + 16 * 1.5 = 44. Rows count from 0
        // and must be in view, as nothing is scrolled here.
        const float y = float(rows.top) + float(l->GetRowHeight()) * (float(row) + 0.5f);
        const D3DXVECTOR2 at = l->LocalToScreen(D3DXVECTOR2(x, y));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
    }
    void TypeInto(const std::string& name, const std::string& utf8)
    {
        CCtlBase* box = ui->FindControl(name);
        ASSERT_NE(box, nullptr) << name;
        // The click lands near the left edge at half height, which is how the box gets the typing.
        // A box that takes no input keeps its text, and the divorce test relies on that for the
        // partner's name.
        const D3DXVECTOR2 at = box->LocalToScreen(D3DXVECTOR2(8, float(box->m_rect.bottom - box->m_rect.top) / 2));
        Type(int(at.x), int(at.y), utf8);
    }
    // A control missing from the layout counts as not enabled. Visibility isn't looked at, so a
    // hidden box can still be reported as enabled.
    bool Enabled(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && !control->IsDisabled();
    }
    std::string BoxShown() { return ui->IsMessageBoxShown() ? ui->GetMessageBoxText() : "(no box)"; }
    std::string TakeBox()
    {
        // The text is read before the close button is pressed, since afterwards there is no box to
        // read it from. With no box shown nothing is pressed, so the call also serves answers that
        // show none.
        const std::string text = BoxShown();
        if (ui->IsMessageBoxShown())
            PressBoxOf(dialog.get(), CMessageBoxDlg::kClose);
        return text;
    }
    // Answers a question box with OK or Cancel. TakeBox presses the close button instead and is
    // used for plain notices.
    void Confirm(bool ok) { PressBoxOf(dialog.get(), ok ? CMessageBoxDlg::kOk : CMessageBoxDlg::kCancel); }
    // The page pictures shown, by number.
    std::vector<int> PicturesShown()
    {
        // Collects all shown pictures instead of looking for the expected one, so a picture left
        // standing from the previous page also makes the comparison fail.
        std::vector<int> shown;
        for (int k = 0; k < CMerryDlg::kPagePictures; ++k)
            if (Shown("merry" + std::to_string(k)))
                shown.push_back(k);
        return shown;
    }
    // Of back, send, quit, quit1 and the two cancel buttons, those shown.
    std::vector<std::string> PageControls()
    {
        // The result keeps the order of this list, and the expected lists in the tests must be
        // written in the same order: "back" before "send", the cancel buttons last.
        std::vector<std::string> shown;
        for (const char* name : {"back", "send", "quit", "quit1", "CancelApplication1", "CancelApplication2"})
            if (Shown(name))
                shown.push_back(name);
        return shown;
    }
    std::vector<int> PageButtonsShown()
    {
        std::vector<int> shown;
        for (int k = 0; k < CMerryDlg::kPageButtons; ++k)
            if (Shown("button" + std::to_string(k)))
                shown.push_back(k);
        return shown;
    }

    // Declared in the order in which they may depend on each other. Members are destroyed from the
    // last to the first, so even without TearDown the dialog would go before the motions and the
    // items.
    std::unique_ptr<CItemSlotList> items;
    std::unique_ptr<CMotionMgr> motions;
    std::unique_ptr<CMerryDlg> dialog;
};

TEST_F(MerryDlgTest, TheMainPageAndTheOpeningRequestsFollowTheMarriageState)
{
    // In the two pending states the office also asks for the marriage list, as it has an
    // application to show. The buttons depend on something else: married and divorcing share one
    // set, single and proposing the other.
    const struct {
        std::uint8_t state;
        std::vector<int> buttons;
        bool asksList;
    } cases[] = {
        {CMerryDlg::kSingle, {0, 1, 2, 3, 4}, false},
        {CMerryDlg::kProposing, {0, 1, 2, 3, 4}, true},
        {CMerryDlg::kDivorcing, {0, 1, 2, 5, 6, 7}, true},
        {CMerryDlg::kMarried, {0, 1, 2, 5, 6, 7}, false},
    };
    for (const auto& c : cases) {
        Marry(c.state);
        // Made by hand instead of with OpenDialog, because the requests sent on opening are what
        // is checked here and OpenDialog forgets them. It also allows a Tick before the window is
        // open.
        dialog = std::make_unique<CMerryDlg>();
        // The fox comes in once the window stands.
        dialog->Tick();
        EXPECT_FALSE(Shown("AvatarFox"));
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        std::vector<Bytes> expected;
        std::vector<bool> replies;
        if (c.asksList) {
            expected.push_back(Wire(kMsgMarriageListReq));
            replies.push_back(false);
        }
        // The order matters, as whole lists are compared: the marriage list, if asked for, comes
        // before the friends and the items. Of the three, only the friend list request is marked
        // as waiting for its answer.
        expected.insert(expected.end(), {Wire(kMsgFriendListReq), Wire(kMsgItemListReq)});
        replies.insert(replies.end(), {true, false});
        EXPECT_EQ(SentFrames(), expected) << int(c.state);
        EXPECT_EQ(net.replies, replies) << int(c.state);

        EXPECT_EQ(PicturesShown(), std::vector<int>{0}) << int(c.state);
        EXPECT_EQ(PageButtonsShown(), c.buttons) << int(c.state);
        EXPECT_EQ(PageControls(), std::vector<std::string>{"quit1"}) << int(c.state);
        for (const char* hidden : {"back1", "back2", "WinFriend", "Ring_List", "Ring_List1"})
            EXPECT_FALSE(Shown(hidden)) << hidden;
        EXPECT_TRUE(Shown("AvatarFox"));
        EXPECT_EQ(Label("ApplicationType1"), G("求婚申请"));
        EXPECT_EQ(Label("ApplicationType2"), G("离婚申请"));
        // The partner's name comes from the record in every state, even for a single player here,
        // since Marry sets "Sally" by default. The box is for display and stays disabled.
        EXPECT_EQ(BoxText("EditNick"), "Sally");
        EXPECT_FALSE(Enabled("EditNick"));
        EXPECT_EQ(dialog->GetPage(), 0);
        dialog.reset();
        Frame(20);
        Forget();
    }
}

TEST_F(MerryDlgTest, EachPageButtonOpensItsPageOnlyInItsState)
{
    // A pending page offers the cancel of its own application's row.
    const std::vector<std::string> info = {"back", "quit"}, writing = {"back", "send", "quit"},
                                   proposalPending = {"back", "quit", "CancelApplication1"},
                                   divorcePending = {"back", "quit", "CancelApplication2"};
    // A page that opens shows the picture numbered one above its button, so button 3 shows picture
    // 4. The exception is button 7, whose page has no picture. A refused button leaves its
    // pictures and controls empty here because the main page is checked instead.
    const struct {
        std::uint8_t state;
        int button;
        const char* refusal; // null: the page opens
        std::vector<int> pictures;
        std::vector<std::string> controls;
        bool typing;
    } cases[] = {
        {CMerryDlg::kSingle, 0, nullptr, {1}, info, false},
        {CMerryDlg::kSingle, 1, nullptr, {2}, info, false},
        {CMerryDlg::kSingle, 2, nullptr, {3}, info, false},
        {CMerryDlg::kSingle, 3, nullptr, {4}, writing, true},
        {CMerryDlg::kSingle, 4, "您没有申请", {}, {}, false},
        {CMerryDlg::kProposing, 0, nullptr, {1}, info, false},
        {CMerryDlg::kProposing, 3, "您的求婚已发送,请耐心等待回复", {}, {}, false},
        {CMerryDlg::kProposing, 4, nullptr, {5}, proposalPending, false},
        {CMerryDlg::kDivorcing, 2, nullptr, {3}, info, false},
        {CMerryDlg::kDivorcing, 5, "您的离婚申请已递交，请等待对方回复。", {}, {}, false},
        {CMerryDlg::kDivorcing, 6, "您尚未结婚,不能更换戒指", {}, {}, false},
        {CMerryDlg::kDivorcing, 7, nullptr, {}, divorcePending, false},
        {CMerryDlg::kMarried, 1, nullptr, {2}, info, false},
        {CMerryDlg::kMarried, 5, nullptr, {6}, writing, true},
        {CMerryDlg::kMarried, 6, nullptr, {7}, writing, false},
        {CMerryDlg::kMarried, 7, "您没有申请", {}, {}, false},
    };
    for (const auto& c : cases) {
        // The state is a byte, but std::to_string takes it as an int, so it appears as a number in
        // the failure text and not as a character.
        const std::string which = std::to_string(c.state) + "/" + std::to_string(c.button);
        Marry(c.state);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        PageButton(c.button);
        if (c.refusal) {
            EXPECT_EQ(TakeBox(), G(c.refusal)) << which;
            Frame(20, dialog.get());
            // A refusal must leave the player on the main page; the box alone isn't enough.
            EXPECT_EQ(dialog->GetPage(), 0) << which;
            EXPECT_EQ(PicturesShown(), std::vector<int>{0}) << which;
        } else {
            EXPECT_EQ(BoxShown(), "(no box)") << which;
            EXPECT_EQ(dialog->GetPage(), c.button + 1) << which;
            EXPECT_EQ(PicturesShown(), c.pictures) << which;
            EXPECT_EQ(PageControls(), c.controls) << which;
            // Typing follows the proposal and divorce pages, not the send button: the ring change
            // page has "send" but leaves these two boxes disabled, as its text goes into a box of
            // its own.
            EXPECT_EQ(Enabled("EditMailAddress"), c.typing) << which;
            EXPECT_EQ(Enabled("EditMailText"), c.typing) << which;
            // Back to the main page with its buttons.
            ClickOn("back");
            Frame(20, dialog.get());
            EXPECT_EQ(PicturesShown(), std::vector<int>{0}) << which;
            EXPECT_EQ(PageControls(), std::vector<std::string>{"quit1"}) << which;
            EXPECT_FALSE(Enabled("EditMailAddress")) << which;
        }
        // Turning pages is local. Neither an opened nor a refused page may send a request.
        EXPECT_TRUE(SentFrames().empty()) << which;
        dialog.reset();
        Frame(20);
        Forget();
    }
}

// A proposal accepted or a divorce made elsewhere while the office stands
// open: the main page shows the new state's page buttons, reached through
// "back" or standing meanwhile, and they open their pages.
TEST_F(MerryDlgTest, AMarriageMadeOrEndedWhileOpenGivesTheMainPageTheNewStatesButtons)
{
    const std::vector<int> single = {0, 1, 2, 3, 4}, married = {0, 1, 2, 5, 6, 7};
    // A button of -1 leaves the player on the main page, while 0 is the first page button and
    // opens page 1. The last column names a button that the old state would have refused or not
    // shown, so its page opening proves that the new state counts.
    const struct {
        const char* name;
        std::uint8_t before, after;
        // The page the player stands on when the record changes: 0 the
        // main page, else the page button that opened his page.
        int button;
        std::vector<int> buttons;
        // The page button that then opens its page.
        int opens;
    } cases[] = {
        {"the own proposal accepted, on its page", CMerryDlg::kProposing, CMerryDlg::kMarried, 4, married, 5},
        {"a proposal accepted, on an information page", CMerryDlg::kSingle, CMerryDlg::kMarried, 0, married, 6},
        {"the proposal accepted, on the main page", CMerryDlg::kProposing, CMerryDlg::kMarried, -1, married, 5},
        {"a divorce accepted, on the main page", CMerryDlg::kMarried, CMerryDlg::kSingle, -1, single, 3},
        {"the own divorce accepted, on its page", CMerryDlg::kDivorcing, CMerryDlg::kSingle, 7, single, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Marry(c.before);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        if (c.button >= 0) {
            PageButton(c.button);
            Frame(20, dialog.get());
        }
        // The record changes as a player record answer would change it.
        Marry(c.after);
        // The dialog gets no message about the change. It has this one frame to find the new state
        // in the record, and for the cases on the main page that is all that renews the buttons.
        Frame(20, dialog.get());
        if (c.button >= 0) {
            ClickOn("back");
            Frame(20, dialog.get());
        }
        EXPECT_EQ(dialog->GetPage(), 0);
        EXPECT_EQ(PageButtonsShown(), c.buttons);
        PageButton(c.opens);
        Frame(20, dialog.get());
        EXPECT_EQ(BoxShown(), "(no box)");
        EXPECT_EQ(dialog->GetPage(), c.opens + 1);
        dialog.reset();
        Frame(20);
        Forget();
    }
}

TEST_F(MerryDlgTest, TheOwnedRingsAreListedOnceAKind)
{
    Bag(kRingBag);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // Five items give three rings: the horn is no ring, and codes 1422 and 1427 are both kind 102
    // and count once. The kinds follow the order in which the bag first holds them.
    ASSERT_EQ(dialog->GetOwnedRingCount(), 3u);
    EXPECT_EQ(dialog->GetOwnedRingKind(0), 100);
    EXPECT_EQ(dialog->GetOwnedRingKind(1), 102);
    EXPECT_EQ(dialog->GetOwnedRingKind(2), 105);
    // Named after the first record of either code.
    const std::vector<std::string> names = {G("草戒(情侣)"), G("K-GOLD纯金戒"), G("永恒 海洋之心")};
    EXPECT_EQ(SubTexts("Ring_List"), names);
    EXPECT_EQ(SubTexts("Ring_List1"), names);

    // No ring: empty lists.
    dialog.reset();
    Frame(20);
    Bag({{400, 100000, "小喇叭"}});
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(dialog->GetOwnedRingCount(), 0u);
    EXPECT_TRUE(SubTexts("Ring_List").empty());
    EXPECT_TRUE(SubTexts("Ring_List1").empty());
}

TEST_F(MerryDlgTest, AProposalNeedsAReceiverAndARingAndWaitsForTheQuestion)
{
    // The checks run in a fixed order, receiver first and ring second. The test fills in one after
    // the other, so each refusal shows which check spoke.
    Bag(kRingBag);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PageButton(3);

    // Neither receiver nor ring.
    ClickOn("send");
    EXPECT_EQ(TakeBox(), G("收件人不能为空"));
    // A receiver from the friend picker, but no ring.
    Give(Payload().i32(0).i32(2).str("Sally").str("Lulu"), kMsgFriendListAck);
    ClickOn("friend");
    EXPECT_TRUE(Shown("WinFriend"));
    // Row 1 is the second friend, "Lulu". Picking a row does two things at once: it fills the
    // receiver's box and hides the picker.
    ClickRow("Friend_List", 1);
    EXPECT_EQ(BoxText("EditMailAddress"), "Lulu");
    EXPECT_FALSE(Shown("WinFriend"));
    ClickOn("send");
    EXPECT_EQ(TakeBox(), G("请选择求婚用的对戒"));
    EXPECT_TRUE(SentFrames().empty());

    // The receiver typed after all, and a ring from the list.
    dialog_ui::SetBoxText(dynamic_cast<CCtlEdit*>(ui->FindControl("EditMailAddress")), "");
    // The box was emptied first because it still held "Lulu" from the picker, and the typed name
    // is meant to stand alone.
    TypeInto("EditMailAddress", "Sally");
    TypeInto("EditMailText", "I do");
    ClickOn("Ring");
    EXPECT_TRUE(Shown("Ring_List"));
    // Index 1 is the second ring kind, 102, which goes out as the last byte of the proposal: 0x66.
    ASSERT_NO_FATAL_FAILURE(ClickSub("Ring_List", 1));
    EXPECT_FALSE(Shown("Ring_List"));
    EXPECT_EQ(Label("RingName"), G("K-GOLD纯金戒"));
    EXPECT_EQ(dialog->GetChosenRing(), 102);

    // Cancel sends nothing; OK sends the proposal as it was built.
    ClickOn("send");
    // The question is only a gate: nothing has been sent yet, and cancelling keeps the page with
    // its receiver, text and ring, so the second click on "send" needs no new input.
    EXPECT_EQ(BoxShown(), G("确定要向") + "Sally" + G("求婚吗？"));
    Confirm(false);
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("send");
    Confirm(true);
    // The payload is kind 1 for a proposal, the receiver and the text, each ended by a zero byte,
    // and then the ring kind. The request is marked as waiting for its answer.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgMarriageApplyReq, {0x01, 'S', 'a', 'l', 'l', 'y', 0x00, 'I', ' ',
                                                                            'd', 'o', 0x00, 0x66})}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    Forget();

    Give(Payload().u8(1).i32(0), kMsgMarriageApplyAck);
    EXPECT_EQ(TakeBox(), G("您的求婚已发送,请耐心等待回复"));
    // Success makes the office ask for its application list and the player's record again, since
    // both have changed on the server, and then return to the main page. These two requests don't
    // wait.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgMarriageListReq), Wire(kMsgPlayerInfoReq)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{false, false}));
    EXPECT_EQ(PicturesShown(), std::vector<int>{0});
}

TEST_F(MerryDlgTest, TheFriendPickerAppendsAndIgnoresAFailedList)
{
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    Give(Payload().i32(0).i32(1).str("Sally"), kMsgFriendListAck);
    Give(Payload().i32(1), kMsgFriendListAck);
    Give(Payload().i32(0).i32(1).str("Lulu"), kMsgFriendListAck);
    auto* list = dynamic_cast<CCtlReportList*>(ui->FindControl("Friend_List"));
    ASSERT_NE(list, nullptr);
    // Three answers leave two rows. The second begins with a result other than 0 and carries no
    // names, so it adds nothing and also doesn't clear what the first brought. The third appends
    // below "Sally".
    ASSERT_EQ(list->GetRowCount(), 2);
    std::string first, second;
    list->GetCellText(0, 0, first);
    list->GetCellText(1, 0, second);
    EXPECT_EQ(first, "Sally");
    EXPECT_EQ(second, "Lulu");
    // The button shows and hides the picker.
    PageButton(3);
    ClickOn("friend");
    EXPECT_TRUE(Shown("WinFriend"));
    ClickOn("friend");
    EXPECT_FALSE(Shown("WinFriend"));
}

TEST_F(MerryDlgTest, ADivorceGoesToThePartnerOfTheRecord)
{
    Marry(CMerryDlg::kMarried, "Sally");
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PageButton(5);
    // The partner's box takes no typing.
    TypeInto("EditNick", "Lulu");
    EXPECT_EQ(BoxText("EditNick"), "Sally");
    TypeInto("EditText", "bye");
    ClickOn("send");
    EXPECT_EQ(BoxShown(), G("确定要和") + "Sally" + G("离婚吗？"));
    Confirm(true);
    // A divorce uses the same request as a proposal with kind 0, and it ends after the text: there
    // is no ring byte. The name is the partner's from the record, not the "Lulu" that was typed.
    EXPECT_EQ(SentFrames(),
              (std::vector<Bytes>{Wire(kMsgMarriageApplyReq, {0x00, 'S', 'a', 'l', 'l', 'y', 0x00, 'b', 'y', 'e', 0x00})}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true}));
    Forget();
    Give(Payload().u8(0).i32(0), kMsgMarriageApplyAck);
    EXPECT_EQ(TakeBox(), G("离婚申请已发送，请等待对方回复"));
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgMarriageListReq), Wire(kMsgPlayerInfoReq)}));
    EXPECT_EQ(PicturesShown(), std::vector<int>{0});

    // A record without a partner's name asks for none.
    dialog.reset();
    Frame(20);
    // The record says married but holds no name. The receiver check then refuses before any
    // question is asked, so no divorce with an empty name goes out.
    Marry(CMerryDlg::kMarried, "");
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    PageButton(5);
    ClickOn("send");
    EXPECT_EQ(TakeBox(), G("收件人不能为空"));
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(MerryDlgTest, ARingChangeNeedsAChosenRingOtherThanTheWornOne)
{
    Bag(kRingBag);
    // The worn ring is kind 102, which is also the second entry of the list. That lets the test
    // choose the same ring first and a different one afterwards.
    Marry(CMerryDlg::kMarried, "Sally", 102);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    EXPECT_EQ(Label("RingNameNow"), G("K-GOLD纯金戒"));
    PageButton(6);

    // No ring chosen: refused, where a ring change to kind 0 would go out.
    ClickOn("send");
    EXPECT_EQ(TakeBox(), G("请选择与当前使用的不同的戒指"));
    EXPECT_TRUE(SentFrames().empty());
    // The worn ring: refused.
    ClickOn("Ring1");
    ASSERT_NO_FATAL_FAILURE(ClickSub("Ring_List1", 1));
    EXPECT_EQ(Label("RingNameChange"), G("K-GOLD纯金戒"));
    ClickOn("send");
    EXPECT_EQ(TakeBox(), G("请选择与当前使用的不同的戒指"));
    EXPECT_TRUE(SentFrames().empty());

    // Another ring: asked, then sent with the text without waiting.
    ClickOn("Ring1");
    ASSERT_NO_FATAL_FAILURE(ClickSub("Ring_List1", 2));
    EXPECT_FALSE(Shown("Ring_List1"));
    EXPECT_EQ(Label("RingNameChange"), G("永恒 海洋之心"));
    // The proposal page and the ring change page each have their own list and label. Choosing in
    // Ring_List1 must not fill the label of the proposal.
    EXPECT_EQ(Label("RingName"), "");
    TypeInto("EditChangeRingText", "new");
    ClickOn("send");
    EXPECT_EQ(BoxShown(), G("确定要换戒指吗？"));
    Confirm(false);
    EXPECT_TRUE(SentFrames().empty());
    ClickOn("send");
    Confirm(true);
    // The kind comes first here, 105 as 0x69, followed by the text and its zero byte. No name is
    // sent, and the request doesn't wait for its answer.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgRingChangeReq, {0x69, 'n', 'e', 'w', 0x00})}));
    EXPECT_EQ(net.replies, (std::vector<bool>{false}));
    Forget();
    Give(Payload().i32(0), kMsgRingChangeAck);
    EXPECT_EQ(TakeBox(), G("更换戒指申请成功，请等待配偶回复"));
    EXPECT_EQ(PicturesShown(), std::vector<int>{0});
    // Unlike an accepted proposal or divorce, an accepted ring change asks for nothing again. It
    // only shows its text and returns to the main page.
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(MerryDlgTest, WithoutAWornRingTheCurrentRingIsTheLayouts)
{
    Marry(CMerryDlg::kMarried, "Sally", 0xFF);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // 0xFF matches no ring, so the label keeps the text the layout gave it.
    EXPECT_EQ(Label("RingNameNow"), G("无"));
}

TEST_F(MerryDlgTest, CancellingSendsThePagesApplication)
{
    // The kind sent with the cancel is 1 for the proposal and 0 for the divorce. The list answer
    // numbers them differently, 1 and 2, which is why the entry given below converts the kind.
    const struct {
        std::uint8_t state;
        int button;
        const char* cancel;
        // The other row's, which holds no request of the player's.
        const char* other;
        std::uint8_t kind;
    } cases[] = {
        {CMerryDlg::kProposing, 4, "CancelApplication1", "CancelApplication2", 1},
        {CMerryDlg::kDivorcing, 7, "CancelApplication2", "CancelApplication1", 0},
    };
    for (const auto& c : cases) {
        Marry(c.state);
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        Give(Payload().u8(c.kind == 1 ? 1 : 2).str("Sally").u8(0).str("12-20 21:05"), kMsgMarriageListAck);
        PageButton(c.button);
        Frame(20, dialog.get());
        // Where the other row's cancel would stand, a click asks nothing.
        CCtlBase* other = ui->FindControl(c.other);
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(other->IsVisible()) << c.other;
        // The place of the hidden button is taken from its layout, so the click hits the spot
        // where it would stand. It has to be hidden for clicks as well as for the eye.
        const D3DXVECTOR2 at = other->LocalToScreen(D3DXVECTOR2(float(other->m_rect.right - other->m_rect.left) / 2,
                                                                float(other->m_rect.bottom - other->m_rect.top) / 2));
        Click(int(at.x), int(at.y));
        Frame(20, dialog.get());
        EXPECT_EQ(BoxShown(), "(no box)") << c.other;

        ClickOn(c.cancel);
        EXPECT_EQ(BoxShown(), G("确定要取消申请吗")) << c.cancel;
        Confirm(false);
        EXPECT_TRUE(SentFrames().empty());
        ClickOn(c.cancel);
        Confirm(true);
        // The kind goes out as four bytes, low byte first, unlike the single kind byte of the
        // application request: a proposal gives 1, 0, 0, 0.
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(kMsgMarriageCancelReq, {c.kind, 0, 0, 0})})) << c.cancel;
        EXPECT_EQ(net.replies, (std::vector<bool>{false}));
        dialog.reset();
        Frame(20);
        Forget();
    }
}

TEST_F(MerryDlgTest, ThePendingApplicationFillsItsRow)
{
    Marry(CMerryDlg::kProposing);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // An entry is kind, name, one byte and the time. That byte is 7 here and 0 in the next entry,
    // and neither changes what the labels show. Kind 1 fills the first row.
    Give(Payload().u8(1).str("Sally").u8(7).str("12-20 21:05"), kMsgMarriageListAck);
    EXPECT_EQ(BoxShown(), "(no box)");
    // Kind 2 fills the second row and leaves the first as it was, so both rows can be filled by
    // separate answers.
    Give(Payload().u8(2).str("Lulu").u8(0).str("12-19 08:00"), kMsgMarriageListAck);
    EXPECT_EQ(Label("Name1"), "Sally");
    EXPECT_EQ(Label("ApplicationTime1"), "12-20 21:05");
    EXPECT_EQ(Label("Name2"), "Lulu");
    EXPECT_EQ(Label("ApplicationTime2"), "12-19 08:00");
    // Kinds 0 and 3 show nothing; a kind the office does not know says so.
    Give(Payload().u8(0), kMsgMarriageListAck);
    Give(Payload().u8(3).u8(1).str("x"), kMsgMarriageListAck);
    EXPECT_EQ(BoxShown(), "(no box)");
    EXPECT_EQ(Label("Name1"), "Sally");
    Give(Payload().u8(9), kMsgMarriageListAck);
    EXPECT_EQ(TakeBox(), G("未知错误。"));
    // An entry cut short changes nothing.
    Give(Payload().u8(1).str("Nobody"), kMsgMarriageListAck);
    // The short entry has a name but ends before the byte and the time. The office must read the
    // whole entry before it changes a label, or "Nobody" would stand beside the old time.
    EXPECT_EQ(Label("Name1"), "Sally");
    EXPECT_TRUE(SentFrames().empty());
}

TEST_F(MerryDlgTest, EveryAnswerShowsItsTextAndTakesItsSteps)
{
    // The requests that may follow an answer: none, the player's record alone, or the marriage
    // list and the record in that order. Only an accepted application causes the last.
    const std::vector<Bytes> none, player = {Wire(kMsgPlayerInfoReq)},
                                   listed = {Wire(kMsgMarriageListReq), Wire(kMsgPlayerInfoReq)};
    // The same result can mean different things by kind: -1 is a name or text too long for a
    // proposal, but an unknown error for a divorce. An application answer of unknown kind shows no
    // box yet still asks for the record. A cancel answer asks for it only with results 0 and 1. An
    // answer cut short has no effect at all.
    const struct {
        std::uint16_t id;
        Payload answer;
        const char* text; // null: no box
        std::vector<Bytes> sent;
        bool mainPage;
    } cases[] = {
        {kMsgMarriageApplyAck, Payload().u8(1).i32(0), "您的求婚已发送,请耐心等待回复", listed, true},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-1), "昵称或誓言过长", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-2), "您的等级尚未达到要求", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-3), "您没有准备结婚戒指,请去商城购买", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-4), "您的戒指和求婚方不匹配,请购买对戒", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-6), "查无此人。", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-7), "求婚方性别不符合要求", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-8), "离婚未满1天不能重新结婚,请耐心等待", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-11), "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得", player,
         false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-12), "您已经有一个合法伴侣了,请先离婚再重新申请结婚！", player,
         false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-14), "申请失败,对方已经结婚了", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-100), "数据库错误。", player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(-5), "未知错误。", player, false},
        {kMsgMarriageApplyAck, Payload().u8(0).i32(0), "离婚申请已发送，请等待对方回复", listed, true},
        {kMsgMarriageApplyAck, Payload().u8(0).i32(-9), "离婚必须拥有忘情水,请去商城购买", player, false},
        {kMsgMarriageApplyAck, Payload().u8(0).i32(-10), "您尚未结婚,不能进行离婚", player, false},
        {kMsgMarriageApplyAck, Payload().u8(0).i32(-1), "未知错误。", player, false},
        {kMsgMarriageApplyAck, Payload().u8(2).i32(0), nullptr, player, false},
        {kMsgMarriageApplyAck, Payload().u8(1).i32(0).Cut(4), nullptr, none, false},
        {kMsgMarriageCancelAck, Payload().u8(1).i32(0), "结婚申请已取消", player, true},
        {kMsgMarriageCancelAck, Payload().u8(1).i32(1), "您没有结婚申请", player, false},
        {kMsgMarriageCancelAck, Payload().u8(1).i32(-100), "数据库错误。", none, false},
        {kMsgMarriageCancelAck, Payload().u8(1).i32(3), "未知错误。", none, false},
        {kMsgMarriageCancelAck, Payload().u8(0).i32(0), "离婚申请已取消", player, true},
        {kMsgMarriageCancelAck, Payload().u8(0).i32(1), "您没有离婚申请", player, false},
        {kMsgMarriageCancelAck, Payload().u8(0).i32(-100), "数据库错误。", none, false},
        {kMsgMarriageCancelAck, Payload().u8(0).i32(2), "未知错误。", none, false},
        {kMsgRingChangeAck, Payload().i32(0), "更换戒指申请成功，请等待配偶回复", none, true},
        {kMsgRingChangeAck, Payload().i32(1), "您尚未结婚,不能更换戒指", none, false},
        {kMsgRingChangeAck, Payload().i32(2), "新戒指和旧戒指相同", none, false},
        {kMsgRingChangeAck, Payload().i32(3), "您没有新戒指", none, false},
        {kMsgRingChangeAck, Payload().i32(4), "新戒指等级非法", none, false},
        {kMsgRingChangeAck, Payload().i32(5), "您已有一个更换戒指申请，请不要重复发", none, false},
        {kMsgRingChangeAck, Payload().i32(-100), "数据库错误。", none, false},
        {kMsgRingChangeAck, Payload().i32(6), "未知错误。", none, false},
        {kMsgRingChangeAck, Payload().raw({0, 0}), nullptr, none, false},
    };
    Marry(CMerryDlg::kMarried);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    for (const auto& c : cases) {
        const std::string which = std::to_string(c.id) + ": " + (c.text ? c.text : "(none)");
        // Each case starts from an information page, which opens in every marriage state. From
        // there a return to the main page can be told from staying: page 0 against page 2.
        PageButton(1);
        ASSERT_EQ(dialog->GetPage(), 2) << which;
        Give(c.answer, c.id);
        EXPECT_EQ(TakeBox(), c.text ? G(c.text) : "(no box)") << which;
        EXPECT_EQ(SentFrames(), c.sent) << which;
        Frame(20, dialog.get());
        EXPECT_EQ(dialog->GetPage(), c.mainPage ? 0 : 2) << which;
        // A case that stayed must go back by hand, because the next one presses a page button and
        // those belong to the main page.
        if (!c.mainPage) {
            ClickOn("back");
            Frame(20, dialog.get());
        }
        Forget();
    }
    // Ids that are not the office's are ignored.
    Give(Payload().i32(0), kMsgMarriageListReq);
    // The id given is that of the list request, which the office sends and doesn't receive. The
    // payload would be valid for other answers, so only the id can be the reason for ignoring it.
    EXPECT_EQ(BoxShown(), "(no box)");
}

TEST_F(MerryDlgTest, TheQuitButtonsAndEscapeClose)
{
    // The page is given by its number, so the button pressed is one less: page 4 is reached
    // through button 3. Page 0 presses none and closes from the main page.
    const struct {
        const char* control; // null: Escape
        int page;
    } cases[] = {{"quit1", 0}, {"close", 0}, {"quit", 1}, {"close", 4}, {nullptr, 0}, {nullptr, 3}};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(OpenDialog());
        if (c.page > 0)
            PageButton(c.page - 1);
        if (c.control)
            ClickOn(c.control);
        else
            Escape();
        // Closing may take several frames, so the test runs until the dialog reports it instead of
        // checking right after the click.
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog)) << (c.control ? c.control : "Escape");
        dialog.reset();
        Frame(20);
        Forget();
    }
}

TEST_F(MerryDlgTest, TheOfficeAsThePlayerSeesIt)
{
    // The fox dances its motion from the motion library.
    motions = std::make_unique<CMotionMgr>();
    motions->Load();
    ClearArcFolder();
    Bag(kRingBag);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // Ten frames of 40 let the window and the fox come to the state shown in the reference
    // picture. Changing the number or length of the frames changes the fox's pose.
    for (int i = 0; i < 10; ++i)
        Frame(40, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 64, 640, 472), "dlg_merry_first.png",
                                              8));
    PageButton(2);
    Frame(40, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 64, 640, 472), "dlg_merry_rings.png",
                                              8));
    ClickOn("back");
    PageButton(3);
    TypeInto("EditMailAddress", "Sally");
    TypeInto("EditMailText", "I do");
    ClickOn("Ring");
    // The ring list is left open on purpose, so the picture also holds the list drawn over the
    // page, along with the receiver and the text typed above.
    Frame(40, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 64, 640, 472),
                                              "dlg_merry_proposal.png", 8));
}

// The pending divorce's page has no picture of its own: the applications
// on the paper under the pages show with their cancel buttons.
TEST_F(MerryDlgTest, ThePendingDivorceAsThePlayerSeesIt)
{
    Marry(CMerryDlg::kDivorcing);
    ASSERT_NO_FATAL_FAILURE(OpenDialog());
    // Kind 2 fills the second row, the one whose cancel button this page shows. Without this
    // answer the row would hold no application to see.
    Give(Payload().u8(2).str("Sally").u8(0).str("12-20 21:05"), kMsgMarriageListAck);
    PageButton(7);
    Frame(40, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), 80, 64, 640, 472),
                                              "dlg_merry_pending.png", 8));
}

} // namespace
