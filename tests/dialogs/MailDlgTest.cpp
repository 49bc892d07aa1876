// The mailbox built from the sample installation's layout, clicked as a
// player clicks it and fed the server's answers as frames written here
// field by field: what it asks for on opening and the leader's buttons; a
// table of mail kinds against the buttons shown and the answer prepared;
// a mail read once and then shown from its header, its read mark found by
// its id; the selection mark following the scrolled rows; one mail and all
// mails deleted, a refused delete-all keeping the list; gifts saved; bills
// paid and refused, answers removing their mail, a refused or unanswered
// request freeing the list, answers owed at once each marking its own mail; the send window's four ways in, its
// stationery, friend picker, family mail and answers; and the mailbox as
// the player sees it.
#include "dialogs/MailDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/MessageBoxDlg.h"
#include "game/ItemSlotList.h"
#include "game/MailList.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kNoItem = 0x7FFFFFFF;
// Where the layout puts the rows of "MailShowList" on the screen.
constexpr int kRowX = 230, kFirstRowY = 160, kRowStep = 40;
constexpr std::uint32_t kPanelX = 100, kPanelY = 80, kPanelW = 600, kPanelH = 440;
// The letter-paper slot of the bag the tests use.
constexpr std::uint16_t kPaperSlot = 410;

std::string G(const char* utf8)
{
    return gbk::FromUtf8(utf8);
}

// The frame of `id` around the payload, its size counted here.
Bytes Wire(std::uint16_t id, const Payload& payload = Payload())
{
    const std::size_t size = payload.bytes.size() + 4;
    Bytes f = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(id), std::uint8_t(id >> 8)};
    f.insert(f.end(), payload.bytes.begin(), payload.bytes.end());
    return f;
}

// MailReadAck with status 0 and the details of a mail.
Payload ReadAnswer(std::int32_t id, std::uint8_t kind, std::int32_t item = kNoItem, const std::string& body = "Hi",
                   const std::string& itemName = "", std::int32_t level = 0)
{
    Payload p;
    p.i32(id).i32(0).str(body).i32(item).i32(1).str("").u8(0).str(itemName).i32(level).u8(kind);
    return p;
}

class MailDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lobby's start-up folder.
        pictures->LoadPics("maildlg\\");
    }
    void TearDown() override
    {
        dialog.reset();
        LobbyDialogTest::TearDown();
    }
    // A header as the screen stores it from a mail check.
    void AddMail(std::int32_t id, const char* sender, const char* title, std::uint8_t read = 0,
                 std::int32_t item = kNoItem)
    {
        SMailHeader header;
        header.mailId = id;
        header.sender = G(sender);
        header.title = G(title);
        header.dateText = "12-20";
        header.readFlag = read;
        header.itemCode = item;
        mails.AddOrGet(header);
    }
    // As the lobby opens it, its opening requests checked and forgotten,
    // then the answer to its mail check.
    void OpenDialog(const std::string& address = "")
    {
        dialog = std::make_unique<CMailDlg>();
        if (!address.empty())
            dialog->SetMailAddress(address);
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        ASSERT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2031), Wire(6000)}));
        net.sent.clear();
        net.replies.clear();
        Give(Payload().i32(0).u8(0), 6001);
    }
    void Give(const Payload& payload, std::uint16_t id)
    {
        CMsg message = payload.Msg(id);
        dialog->OnMessage(message);
        Frame(20, dialog.get());
    }
    void ClickRow(int row)
    {
        Click(kRowX, kFirstRowY + kRowStep * row);
        Frame(20, dialog.get());
    }
    // A mail clicked and, when the dialog asks for it, its details given.
    void Read(int row, const Payload& answer)
    {
        net.sent.clear();
        net.replies.clear();
        ClickRow(row);
        if (!net.sent.empty() && net.sent.back().GetID() == 6002)
            Give(answer, 6003);
        net.sent.clear();
        net.replies.clear();
    }
    void ClickOn(const std::string& name) { ClickControl(name, dialog.get()); }
    // The open box's button pressed and its closing run.
    void PressBox(int result) { PressBoxOf(dialog.get(), result); }
    std::string BoxTextShown()
    {
        CMessageBoxDlg* box = ui->GetMessageBox();
        return box ? box->GetText() : "(no box)";
    }
    // The text of the box the dialog opened, read and closed as the player
    // closes it; "(no box)" when none is open.
    std::string TakeBox()
    {
        if (!ui->IsMessageBoxShown())
            return "(no box)";
        const std::string text = BoxTextShown();
        PressBox(CMessageBoxDlg::kClose);
        return text;
    }
    bool Disabled(const std::string& name)
    {
        CCtlBase* control = ui->FindControl(name);
        return control && control->IsDisabled() && !control->IsParentDisabled();
    }
    bool MainScreenEnabled() { return !ui->GetLayer(CQelUIMgr::kMainLayer)->IsDisabled(); }
    CCtlReportList* Rows() { return dynamic_cast<CCtlReportList*>(ui->FindControl("MailShowList")); }
    std::vector<std::string> RowIds()
    {
        std::vector<std::string> ids;
        for (std::int32_t r = 0; Rows() && r < Rows()->GetRowCount(); ++r) {
            std::string id;
            Rows()->GetCellText(r, CMailDlg::kIdColumn, id);
            ids.push_back(id);
        }
        return ids;
    }
    TextureHandle Icon(std::int32_t row)
    {
        const CCtlListCtrl::Row* r = Rows() ? Rows()->FindRow(row) : nullptr;
        return r ? r->cells[CMailDlg::kIconColumn].picture : 0;
    }
    // The one picture of the set shown; -1 when none is.
    int ShownOf(const char* stem, int count)
    {
        int shown = -1;
        for (int i = 0; i < count; ++i)
            if (Shown(stem + std::to_string(i)))
                shown = shown == -1 ? i : -2;
        return shown;
    }
    void SetLetterPaper(std::int32_t item)
    {
        Payload list;
        list.i32(1).u16(kPaperSlot).i32(item).i32(1).u8(0).str("").u8(0).str("paper").i32(1);
        CMsg m = list.Msg(7001);
        items.OnItemList(m);
        players.GetLocalPlayer()->activeItems[13] = {kPaperSlot, item};
    }

    CMailList mails;
    CItemSlotList items;
    std::unique_ptr<CMailDlg> dialog;
};

TEST_F(MailDlgTest, OpeningAsksForFriendsAndMailAndShowsTheLeadersButtons)
{
    const struct {
        const char* name;
        const char* family;
        std::uint8_t post;
        bool leader;
    } cases[] = {
        {"no family", "", 0, false},
        {"a member", "Stars", 2, false},
        {"the leader", "Stars", 0xFF, true},
        {"the leader's post without a family", "", 0xFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SUserInfo* local = players.GetLocalPlayer();
        local->familyName = c.family;
        local->familyPosition = c.post;
        net.sent.clear();
        net.replies.clear();
        dialog = std::make_unique<CMailDlg>();
        ASSERT_NO_FATAL_FAILURE(Open(*dialog));
        EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(2031), Wire(6000)}));
        EXPECT_EQ(net.replies, (std::vector<bool>{true, true}));
        EXPECT_FALSE(MainScreenEnabled());
        EXPECT_EQ(Shown("NewMail"), !c.leader);
        EXPECT_EQ(Shown("Close1"), !c.leader);
        EXPECT_EQ(Shown("NewMail2"), c.leader);
        EXPECT_EQ(Shown("Close2"), c.leader);
        EXPECT_EQ(Shown("MutiSend"), c.leader);
        EXPECT_FALSE(Shown("WinSendMail"));
        EXPECT_FALSE(Shown("Accept"));
        EXPECT_FALSE(Shown("Refuse"));
        EXPECT_TRUE(Disabled("ReplyMail"));
        EXPECT_TRUE(Disabled("SaveAttachment"));
        // The mailbox is empty: nothing to delete.
        EXPECT_TRUE(Disabled("DelMail"));
        EXPECT_TRUE(Disabled("DelAllMail"));
        EXPECT_EQ(ShownOf("MailBG", 16), -1);
        EXPECT_EQ(ShownOf("NewMailBG", 14), -1);
        dialog.reset();
    }

    // A check of another list kind neither lists nor frees the lobby; the
    // mailbox's own does both.
    AddMail(5, "Ann", "Hello");
    AddMail(6, "Bob", "Yo", 1);
    dialog = std::make_unique<CMailDlg>();
    ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    EXPECT_TRUE(Usable("DelAllMail")) << "the list held mails when the dialog opened";
    Give(Payload().i32(0).u8(1), 6001);
    EXPECT_FALSE(MainScreenEnabled());
    EXPECT_TRUE(RowIds().empty());
    Give(Payload().i32(0).u8(0), 6001);
    EXPECT_TRUE(MainScreenEnabled());
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"5", "6"}));
    std::string sender;
    Rows()->GetCellText(1, CMailDlg::kSenderColumn, sender);
    EXPECT_EQ(sender, "Bob");
    EXPECT_EQ(Icon(0), pictures->GetPic(CMailDlg::kUnreadIcon));
    EXPECT_EQ(Icon(1), pictures->GetPic(CMailDlg::kReadIcon));
    EXPECT_NE(Icon(0), Icon(1));
}

TEST_F(MailDlgTest, MailKindsAgainstTheButtonsShownAndTheAnswerPrepared)
{
    struct Case {
        std::uint8_t kind;
        std::int32_t item;
        const char* title;
        // Reply and save, or accept and refuse, shown.
        bool answers;
        bool usable;
        bool saveUsable;
        int background;
        // Accept's question and the request OK sends; empty: none.
        const char* question;
        Bytes request;
    };
    const auto marriage = [&](std::uint8_t request, std::uint8_t kind) {
        Payload p;
        p.u8(request).u8(1).raw({0xD0, 0xA1, 0xD1, 0xA9, 0x00}).i32(7).u8(kind); // "小雪"
        return Wire(6502, p);
    };
    const Case cases[] = {
        {0, kNoItem, "plain", false, true, false, 0, "", {}},
        {0, 200001, "a gift", false, true, true, 0, "", {}},
        {2, kNoItem, "birthday", false, true, false, 2, "", {}},
        {8, kNoItem, "stationery 6", false, true, false, 8, "", {}},
        {16, kNoItem, "kind 16", false, true, false, -1, "", {}},
        {98, 200001, "kind 98", false, true, true, -1, "", {}},
        {99, kNoItem, "divorce", true, true, false, -1, "确定要接受小雪的离婚申请吗？", marriage(0, 99)},
        {105, kNoItem, "proposal", true, true, false, -1, "确定要接受小雪的求婚吗？", marriage(1, 105)},
        {119, kNoItem, "proposal", true, true, false, -1, "确定要接受小雪的求婚吗？", marriage(1, 119)},
        {122, kNoItem, "ring", true, true, false, -1, "确定要更换戒指吗？",
         Wire(6510, Payload().u8(0).i32(102).i32(7))},
        {200, kNoItem, "bill", true, true, false, -1, "确定支付Sally的帐单吗？\nHi", Wire(5018, Payload().i32(7).u8(1))},
        {201, kNoItem, "refused bill", true, false, false, -1, "", {}},
        {202, kNoItem, "paid bill", true, false, false, -1, "", {}},
        {230, kNoItem, "left open", true, true, false, -1, "确定要更换戒指吗？",
         Wire(6510, Payload().u8(0).i32(210).i32(7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.kind));
        mails.Clear();
        const char* title = c.kind == 99 ? "小雪的离婚请求" : c.kind >= 100 && c.kind < 120 ? "小雪的求婚的宣言" : "Hi";
        AddMail(7, "Sally", title, 0, c.item);
        OpenDialog();
        Read(0, ReadAnswer(7, c.kind, c.item));
        EXPECT_EQ(Shown("Accept"), c.answers);
        EXPECT_EQ(Shown("Refuse"), c.answers);
        EXPECT_EQ(Shown("ReplyMail"), !c.answers);
        EXPECT_EQ(Shown("SaveAttachment"), !c.answers);
        if (c.answers) {
            EXPECT_EQ(Usable("Accept"), c.usable);
            EXPECT_EQ(Usable("Refuse"), c.usable);
        } else {
            EXPECT_TRUE(Usable("ReplyMail"));
            EXPECT_EQ(Usable("SaveAttachment"), c.saveUsable);
        }
        EXPECT_EQ(ShownOf("MailBG", 16), c.background);
        if (c.usable && c.answers) {
            const int boxes = ui->GetMessageBoxesCreated();
            ClickOn("Accept");
            ASSERT_EQ(ui->GetMessageBoxesCreated(), boxes + 1);
            EXPECT_EQ(ui->GetMessageBoxType(), 3);
            EXPECT_EQ(BoxTextShown(), G(c.question));
            EXPECT_TRUE(net.sent.empty()) << "nothing goes before the OK";
            PressBox(CMessageBoxDlg::kOk);
            EXPECT_EQ(SentFrames(), std::vector<Bytes>{c.request});
            EXPECT_EQ(net.replies, std::vector<bool>{true});
            EXPECT_TRUE(Disabled("WinMailList"));
        }
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
}

TEST_F(MailDlgTest, RefusingEachAnswerAndCancellingSendNothingOrTheRefusal)
{
    struct Case {
        std::uint8_t kind;
        const char* title;
        const char* question;
        Bytes request;
    };
    const Case cases[] = {
        {99, "Bob的离婚请求", "确定要拒绝Bob的离婚申请吗？", Wire(6502, Payload().u8(0).u8(0).str("Bob").i32(3).u8(99))},
        // A title without its tail names the requester whole; a divorce
        // title too short for its tail is not searched.
        {110, "Bob", "确定要拒绝Bob的求婚吗？", Wire(6502, Payload().u8(1).u8(0).str("Bob").i32(3).u8(110))},
        {99, "Bo", "确定要拒绝Bo的离婚申请吗？", Wire(6502, Payload().u8(0).u8(0).str("Bo").i32(3).u8(99))},
        {140, "ring", "拒绝更换戒指吗？", Wire(6510, Payload().u8(1).i32(120).i32(3))},
        {200, "bill", "确定拒绝支付Bob的帐单吗？\nHi", Wire(5018, Payload().i32(3).u8(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        mails.Clear();
        AddMail(3, "Bob", c.title);
        OpenDialog();
        Read(0, ReadAnswer(3, c.kind));
        ClickOn("Refuse");
        EXPECT_EQ(BoxTextShown(), G(c.question));
        PressBox(CMessageBoxDlg::kCancel);
        EXPECT_TRUE(net.sent.empty());
        EXPECT_EQ(dialog->GetPendingBillAnswer(), 0);
        EXPECT_FALSE(Disabled("WinMailList"));
        ClickOn("Refuse");
        PressBox(CMessageBoxDlg::kOk);
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{c.request});
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
}

// A bill moves the player's coins: its question names the biller, the
// billed item and the mail's text, where the server states the amount.
TEST_F(MailDlgTest, ABillsQuestionNamesTheBillerTheItemAndTheAmountItsTextStates)
{
    const std::string longText(200, 'x');
    const struct {
        const char* name;
        std::int32_t item;
        std::string itemName, body;
        const char* question;
    } cases[] = {
        {"a billed item", 100060, G("双倍积分卡"), G("请帮我支付双倍积分卡，共30M币。"),
         "确定支付莎莉的帐单吗？\n物品：双倍积分卡\n请帮我支付双倍积分卡，共30M币。"},
        {"no item", kNoItem, "", G("共30M币"), "确定支付莎莉的帐单吗？\n共30M币"},
        {"no text", 100060, G("双倍积分卡"), "", "确定支付莎莉的帐单吗？\n物品：双倍积分卡"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mails.Clear();
        AddMail(7, "莎莉", "账单", 0, c.item);
        OpenDialog();
        Read(0, ReadAnswer(7, 200, c.item, c.body, c.itemName));
        ClickOn("Accept");
        EXPECT_EQ(BoxTextShown(), G(c.question));
        PressBox(CMessageBoxDlg::kCancel);
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
    // A text longer than the box holds is cut where a character ends.
    mails.Clear();
    AddMail(7, "莎莉", "账单");
    OpenDialog();
    Read(0, ReadAnswer(7, 200, kNoItem, longText));
    ClickOn("Accept");
    EXPECT_EQ(BoxTextShown(), G("确定支付莎莉的帐单吗？\n") + std::string(120, 'x') + "...");
}

TEST_F(MailDlgTest, AMailIsAskedForOnceAndItsReadMarkFoundByItsId)
{
    AddMail(5, "Ann", "Hello");
    AddMail(6, "Bob", "Yo");
    OpenDialog();

    // A broken answer and a refusal leave the mail as it was.
    ClickRow(0);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(6002, Payload().i32(5))});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    EXPECT_TRUE(Usable("ReplyMail"));
    EXPECT_TRUE(Usable("DelMail"));
    Give(ReadAnswer(5, 0).Cut(20), 6003);
    Give(Payload().i32(5).i32(1), 6003);
    EXPECT_EQ(mails.Find(5)->bodyLoaded, 0);
    EXPECT_EQ(Label("MailTextLabel"), "");
    net.sent.clear();
    ClickRow(0);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(6002, Payload().i32(5))}) << "asked again";
    Give(ReadAnswer(5, 0, 200001, G("你好"), G("玫瑰"), 12), 6003);
    EXPECT_EQ(Label("MailSenderLabel"), "Ann");
    EXPECT_EQ(Label("MailTitleLabel"), "Hello");
    EXPECT_EQ(Label("MailTextLabel"), G("你好"));
    EXPECT_EQ(Label("AttachRcvName"), G("玫瑰"));
    EXPECT_EQ(Label("AttachRcvLevel"), G("等级限制： 12"));
    EXPECT_TRUE(Usable("SaveAttachment"));
    EXPECT_EQ(mails.Find(5)->readFlag, 1);
    EXPECT_EQ(Icon(0), pictures->GetPic(CMailDlg::kReadIcon));

    // Shown again from its header, with nothing asked.
    ClickRow(1);
    Give(ReadAnswer(6, 0), 6003);
    EXPECT_EQ(Label("AttachRcvName"), "");
    EXPECT_EQ(Label("AttachRcvLevel"), "");
    net.sent.clear();
    ClickRow(0);
    EXPECT_TRUE(net.sent.empty());
    EXPECT_EQ(Label("MailTextLabel"), G("你好"));
    EXPECT_EQ(dialog->GetSelectedMailId(), 5);

    // The screen has stored the list afresh in another order from a check
    // that refreshed no rows: the read mark still goes on the mail's own
    // row, not on the row at its place in the list.
    SMailHeader six = *mails.Find(6);
    six.readFlag = 0;
    six.bodyLoaded = 0;
    SMailHeader five = *mails.Find(5);
    mails.Clear();
    SMailHeader seven;
    seven.mailId = 7;
    mails.AddOrGet(seven);
    mails.AddOrGet(six);
    mails.AddOrGet(five);
    Rows()->SetCellPicture(1, CMailDlg::kIconColumn, pictures->GetPic(CMailDlg::kUnreadIcon));
    net.sent.clear();
    ClickRow(1);
    Give(ReadAnswer(6, 0), 6003);
    EXPECT_EQ(Icon(1), pictures->GetPic(CMailDlg::kReadIcon));
    EXPECT_EQ(Icon(0), pictures->GetPic(CMailDlg::kReadIcon));
}

TEST_F(MailDlgTest, TheAttachmentIsShownAsItsCodeSays)
{
    // A bag item on its own model, a garment on the mannequin of its sex, a
    // set as the gift box, a picture item, and a mail without one.
    AddMail(1, "Ann", "item", 0, 100000);
    AddMail(2, "Ann", "coat", 0, 12001);
    AddMail(3, "Ann", "set", 0, 550000);
    AddMail(4, "Ann", "picture", 0, 200001);
    AddMail(5, "Ann", "nothing");
    OpenDialog();
    auto* preview = dynamic_cast<CCtlAvtShow*>(ui->FindControl("AttachRcv"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetViewMode(), 1);
    EXPECT_FALSE(preview->IsMale()) << "the local player is a woman";
    const struct {
        int row;
        std::int32_t item;
        bool itemView, male, set;
    } cases[] = {
        {0, 100000, true, true, false},
        // A garment after a bag item is worn, not shown in the item's close-up.
        {1, 12001, false, false, false},
        {2, 550000, false, false, true},
        {3, 200001, false, false, false},
        {4, kNoItem, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        Read(c.row, ReadAnswer(c.row + 1, 0, c.item));
        EXPECT_EQ(preview->IsItemView(), c.itemView);
        EXPECT_EQ(preview->IsMale(), c.male);
        EXPECT_EQ(Shown("SetRcv"), c.set);
        EXPECT_EQ(Usable("SaveAttachment"), c.item != kNoItem);
    }
}

TEST_F(MailDlgTest, TheSelectionMarkFollowsTheRowAsTheListScrolls)
{
    for (int id = 1; id <= 9; ++id)
        AddMail(id, "Ann", "Hi", 1);
    OpenDialog();
    Read(2, ReadAnswer(3, 0));
    EXPECT_EQ(ShownOf("MailMap", 7), 3);
    Rows()->SetTopIndex(3);
    Rows()->OnScroll(Rows(), 3);
    Frame(20, dialog.get());
    EXPECT_EQ(ShownOf("MailMap", 7), -1) << "the selected row is above the six shown";
    Rows()->SetTopIndex(1);
    Rows()->OnScroll(Rows(), 1);
    Frame(20, dialog.get());
    EXPECT_EQ(ShownOf("MailMap", 7), 2);
}

// Deleting a mail takes its unsaved gift or its unpaid bill with it: the
// question says so, for one mail and for all.
TEST_F(MailDlgTest, DeletingAMailThatHoldsAGiftOrAnUnpaidBillSaysItGoesWithIt)
{
    const struct {
        const char* name;
        std::uint8_t kind;
        std::int32_t item;
        const char* one;
        const char* all;
    } cases[] = {
        {"plain", 0, kNoItem, "确定要删除邮件？", "确定要删除全部邮件？"},
        {"a gift", 0, 200001, "确定要删除邮件？\n邮件中的附件尚未保存，将随邮件一起删除。",
         "确定要删除全部邮件？\n其中未保存的附件和未支付的帐单将一起删除。"},
        {"an unpaid bill", 200, 100060, "确定要删除邮件？\n这张帐单尚未支付，删除后将无法再支付。",
         "确定要删除全部邮件？\n其中未保存的附件和未支付的帐单将一起删除。"},
        {"a paid bill", 202, 100060, "确定要删除邮件？", "确定要删除全部邮件？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mails.Clear();
        AddMail(5, "Ann", "Hello", 0, c.item);
        OpenDialog();
        Read(0, ReadAnswer(5, c.kind, c.item));
        ClickOn("DelMail");
        EXPECT_EQ(BoxTextShown(), G(c.one));
        PressBox(CMessageBoxDlg::kCancel);
        ClickOn("DelAllMail");
        EXPECT_EQ(BoxTextShown(), G(c.all));
        PressBox(CMessageBoxDlg::kCancel);
        EXPECT_TRUE(net.sent.empty());
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
}

TEST_F(MailDlgTest, DeletingOneMailAndAll)
{
    AddMail(5, "Ann", "Hello");
    OpenDialog();
    Read(0, ReadAnswer(5, 0));
    ClickOn("DelMail");
    EXPECT_EQ(BoxTextShown(), G("确定要删除邮件？"));
    PressBox(CMessageBoxDlg::kCancel);
    EXPECT_TRUE(net.sent.empty());
    ClickOn("DelMail");
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(6006, Payload().i32(5))});
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    EXPECT_TRUE(Disabled("DelMail")) << "the last mail goes";

    Give(Payload().i32(5).i32(1), 6007);
    EXPECT_EQ(TakeBox(), G("邮件删除失败"));
    EXPECT_EQ(RowIds(), std::vector<std::string>{"5"});
    ASSERT_NE(mails.Find(5), nullptr);
    Give(Payload().i32(5).i32(0), 6007);
    EXPECT_TRUE(RowIds().empty());
    EXPECT_EQ(mails.Find(5), nullptr);
    EXPECT_EQ(Label("MailSenderLabel"), "");
    EXPECT_EQ(Label("MailTextLabel"), "");
    for (const char* name : {"Accept", "Refuse", "ReplyMail", "SaveAttachment"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_EQ(ShownOf("MailMap", 7), -1);

    AddMail(8, "Ann", "a");
    AddMail(9, "Bob", "b");
    Give(Payload().i32(0).u8(0), 6001);
    net.sent.clear();
    net.replies.clear();
    ClickOn("DelAllMail");
    EXPECT_EQ(BoxTextShown(), G("确定要删除全部邮件？"));
    PressBox(CMessageBoxDlg::kCancel);
    EXPECT_TRUE(net.sent.empty());
    ClickOn("DelAllMail");
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(6008, Payload().u8(0)), Wire(6000)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, true}));
    EXPECT_TRUE(Disabled("DelAllMail"));
    EXPECT_FALSE(MainScreenEnabled());

    // A refusal keeps the mails and says so.
    Give(Payload().i32(2), 6009);
    EXPECT_EQ(TakeBox(), G("邮件删除失败"));
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"8", "9"}));
    EXPECT_EQ(mails.Mails().size(), 2u);
    EXPECT_TRUE(Usable("DelAllMail"));
    Give(Payload().i32(0).u8(0), 6001);
    EXPECT_EQ(RowIds(), (std::vector<std::string>{"8", "9"}));

    Give(Payload().i32(0), 6009);
    EXPECT_TRUE(RowIds().empty());
    EXPECT_TRUE(mails.Mails().empty());
    Give(Payload().i32(0).u8(0), 6001);
    EXPECT_TRUE(MainScreenEnabled());
    EXPECT_TRUE(Disabled("DelAllMail"));
}

TEST_F(MailDlgTest, SavingAGiftAndTheOneThatChangesTheRecord)
{
    const struct {
        std::int32_t item;
        bool record;
    } cases[] = {{200001, false}, {CMailDlg::kRecordGift, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        mails.Clear();
        AddMail(4, "Ann", "gift", 0, c.item);
        OpenDialog();
        Read(0, ReadAnswer(4, 0, c.item, "for you", "gift", 1));
        ClickOn("SaveAttachment");
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(6012, Payload().i32(4))});
        EXPECT_EQ(net.replies, std::vector<bool>{true});
        net.sent.clear();
        net.replies.clear();
        Give(Payload().i32(4).i32(3), 6013);
        EXPECT_EQ(TakeBox(), G("礼物保存失败"));
        EXPECT_EQ(mails.Find(4)->itemCode, c.item);
        EXPECT_TRUE(net.sent.empty());
        Give(Payload().i32(4).i32(0), 6013);
        EXPECT_EQ(TakeBox(), G("礼物保存成功"));
        EXPECT_EQ(mails.Find(4)->itemCode, kNoItem);
        EXPECT_TRUE(Disabled("SaveAttachment"));
        EXPECT_EQ(Label("AttachRcvName"), "");
        if (c.record) {
            EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(2000)});
            EXPECT_EQ(net.replies, std::vector<bool>{false});
        } else {
            EXPECT_TRUE(net.sent.empty());
        }
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
}

TEST_F(MailDlgTest, BillsArePaidOrRefusedAndStayAnswered)
{
    struct Case {
        const char* name;
        const char* button;
        std::int32_t result;
        const char* text;
        std::uint8_t kindAfter;
    };
    const Case cases[] = {
        {"paid", "Accept", 0, "帐单支付成功", 202},
        {"refused", "Refuse", 0, "已拒绝该帐单", 201},
        {"no M coins to pay", "Accept", 4, "M币不足支付失败，请去Quarnel商城进行充值", 200},
        {"no M coins, refused", "Refuse", 4, "", 200},
        {"their mailbox is full", "Refuse", 3, "对方邮箱已满，拒付失败", 200},
        {"a database error", "Accept", 9, "数据库错误", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mails.Clear();
        AddMail(11, "Shop", "bill");
        OpenDialog();
        Read(0, ReadAnswer(11, 200));
        ClickOn(c.button);
        PressBox(CMessageBoxDlg::kOk);
        EXPECT_TRUE(Disabled("WinMailList"));
        net.sent.clear();
        net.replies.clear();
        Give(Payload().i32(c.result), 5019);
        EXPECT_EQ(TakeBox(), *c.text ? G(c.text) : "(no box)");
        EXPECT_FALSE(Disabled("WinMailList"));
        EXPECT_EQ(mails.Find(11)->mailKind, c.kindAfter);
        EXPECT_EQ(Usable("Accept"), c.result != 0);
        EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(2000)});
        EXPECT_EQ(net.replies, std::vector<bool>{true});
        EXPECT_EQ(dialog->GetPendingBillAnswer(), 0);
        if (c.result == 0) {
            // Read again later, the answered bill keeps its buttons off.
            ClickRow(0);
            EXPECT_TRUE(Shown("Accept"));
            EXPECT_TRUE(Disabled("Accept"));
            EXPECT_TRUE(Disabled("Refuse"));
        }
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }

    // A cancelled confirmation, then a stray answer: nothing shown or changed.
    mails.Clear();
    AddMail(11, "Shop", "bill");
    OpenDialog();
    Read(0, ReadAnswer(11, 200));
    ClickOn("Accept");
    PressBox(CMessageBoxDlg::kCancel);
    Give(Payload().i32(0), 5019);
    EXPECT_EQ(TakeBox(), "(no box)");
    EXPECT_EQ(mails.Find(11)->mailKind, 200);
    EXPECT_TRUE(Usable("Accept"));
}

TEST_F(MailDlgTest, AnswersRemoveTheirMailAsTheServerSays)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        const char* button;
        std::uint16_t answerId;
        Payload answer;
        const char* text;
        bool removed;
        // The record asked for again without a reply wait.
        bool refresh;
    };
    const Case cases[] = {
        {"married", 105, "Accept", 6503, Payload().u8(1).u8(1).i32(0), "接受求婚，恭喜您结婚成功！", true, true},
        {"proposal withdrawn", 105, "Accept", 6503, Payload().u8(1).u8(1).i32(-15), "对方已取消该申请", true, false},
        {"no ring", 105, "Accept", 6503, Payload().u8(1).u8(1).i32(-3), "您没有准备结婚戒指,请去商城购买", false,
         false},
        {"proposal refused", 105, "Refuse", 6503, Payload().u8(1).u8(0).i32(0), "您已经拒绝对方求婚", true, false},
        {"divorced", 99, "Accept", 6503, Payload().u8(0).u8(1).i32(0), "接受离婚，离婚成功", true, true},
        {"not married", 99, "Accept", 6503, Payload().u8(0).u8(1).i32(-10), "您尚未结婚,不能进行离婚", false, false},
        {"divorce refused", 99, "Refuse", 6503, Payload().u8(0).u8(0).i32(0),
         "您拒绝了离婚请求，系统将在7日后自动解除你们的结婚关系", true, false},
        {"ring changed", 121, "Accept", 6511, Payload().u8(0).i32(0), "更换戒指成功", true, true},
        {"ring expired", 121, "Accept", 6511, Payload().u8(0).i32(4), "该申请已过期", false, false},
        {"ring refused", 121, "Refuse", 6511, Payload().u8(1).i32(0), "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mails.Clear();
        AddMail(21, "Bob", "Bob的求婚的宣言");
        AddMail(22, "Ann", "other", 1);
        OpenDialog();
        Read(0, ReadAnswer(21, c.kind));
        ClickOn(c.button);
        PressBox(CMessageBoxDlg::kOk);
        EXPECT_TRUE(Disabled("WinMailList"));
        net.sent.clear();
        net.replies.clear();
        Give(c.answer, c.answerId);
        EXPECT_EQ(TakeBox(), *c.text ? G(c.text) : "(no box)");
        EXPECT_FALSE(Disabled("WinMailList"));
        EXPECT_EQ(mails.Find(21) == nullptr, c.removed);
        const std::vector<std::string> left =
            c.removed ? std::vector<std::string>{"22"} : std::vector<std::string>{"21", "22"};
        EXPECT_EQ(RowIds(), left);
        EXPECT_EQ(dialog->GetSelectedMailId(), c.removed ? -1 : 21);
        if (c.removed) {
            EXPECT_FALSE(Shown("Accept"));
        }
        // Nothing goes to the server for the removal itself.
        const std::vector<Bytes> sent = c.refresh ? std::vector<Bytes>{Wire(2000)} : std::vector<Bytes>{};
        EXPECT_EQ(SentFrames(), sent);
        if (c.refresh) {
            EXPECT_EQ(net.replies, std::vector<bool>{false});
        }
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
}

TEST_F(MailDlgTest, ARefusedOrUnansweredRequestFreesTheList)
{
    AddMail(11, "Shop", "bill");
    OpenDialog();
    Read(0, ReadAnswer(11, 200));

    // No answer: the list comes back after twenty seconds, the result not
    // known; the bill is not offered for paying again, and the record is
    // asked for.
    ClickOn("Accept");
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_TRUE(dialog->IsAnswerWaiting());
    Frame(CAnswerWait::kWaitMs - 1000, dialog.get());
    EXPECT_TRUE(Disabled("WinMailList"));
    net.sent.clear();
    net.replies.clear();
    Frame(1000, dialog.get());
    EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
    EXPECT_FALSE(Disabled("WinMailList"));
    EXPECT_FALSE(dialog->IsAnswerWaiting());
    EXPECT_FALSE(Usable("Accept"));
    EXPECT_FALSE(Usable("Refuse"));
    EXPECT_EQ(SentFrames(), std::vector<Bytes>{Wire(2000)});
    EXPECT_EQ(net.replies, std::vector<bool>{false});
    dialog.reset();
    net.sent.clear();
    net.replies.clear();
    OpenDialog();
    Read(0, ReadAnswer(11, 200));

    // The connection refuses the request, as it does one whose reply is
    // still awaited: there is nothing to wait for.
    net.refused = {5018};
    ClickOn("Accept");
    PressBox(CMessageBoxDlg::kOk);
    EXPECT_FALSE(Disabled("WinMailList"));
    EXPECT_FALSE(dialog->IsAnswerWaiting());
    EXPECT_EQ(dialog->GetPendingBillAnswer(), 0);
}

// The server pays the first bill but answers after the wait: its answer
// marks that bill, not the one the player has turned to since.
TEST_F(MailDlgTest, ALateAnswerGoesToTheMailItAnswers)
{
    AddMail(11, "Shop", "bill");
    AddMail(12, "Lily", "bill");
    OpenDialog();
    Read(0, ReadAnswer(11, 200));
    ClickOn("Accept");
    PressBox(CMessageBoxDlg::kOk);
    Frame(CAnswerWait::kWaitMs + 100, dialog.get());
    EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
    Read(1, ReadAnswer(12, 200));
    EXPECT_TRUE(Usable("Accept")) << "another bill may be answered";

    Give(Payload().i32(0), 5019);
    EXPECT_EQ(TakeBox(), G("帐单支付成功"));
    ASSERT_NE(mails.Find(11), nullptr);
    ASSERT_NE(mails.Find(12), nullptr);
    EXPECT_EQ(mails.Find(11)->mailKind, CMailDlg::kPaidBillKind);
    EXPECT_EQ(mails.Find(12)->mailKind, CMailDlg::kBillKind);
    EXPECT_TRUE(Usable("Accept"));
    EXPECT_EQ(dialog->GetSelectedMailId(), 12);
    // No second answer is taken for a request nobody sent.
    Give(Payload().i32(0), 5019);
    EXPECT_EQ(TakeBox(), "(no box)");
    EXPECT_EQ(mails.Find(12)->mailKind, CMailDlg::kBillKind);
}

// The server pays a bill but answers only after the player has answered a
// second mail, and both answers come at once: each marks its own mail and
// is told, and neither mail is offered again while its answer is owed.
TEST_F(MailDlgTest, EachOwedAnswerMarksItsOwnMail)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        const char* button;
        std::uint16_t answerId;
        Payload answer;
        // Both results, in the one box; the second removes its mail or
        // leaves it of the kind given.
        const char* told;
        bool removed;
        std::uint8_t kindAfter;
    };
    const Case cases[] = {
        {"a second bill paid", 200, "Accept", 5019, Payload().i32(0), "帐单支付成功\n帐单支付成功", false, 202},
        {"a second bill not paid", 200, "Accept", 5019, Payload().i32(9), "帐单支付成功\n数据库错误", false, 200},
        {"a proposal refused", 105, "Refuse", 6503, Payload().u8(1).u8(0).i32(0), "帐单支付成功\n您已经拒绝对方求婚",
         true, 0},
        {"a ring change refused", 121, "Refuse", 6511, Payload().u8(1).i32(0), "帐单支付成功", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mails.Clear();
        AddMail(11, "Shop", "bill");
        AddMail(12, "Bob", "Bob的求婚的宣言");
        OpenDialog();
        Read(0, ReadAnswer(11, 200));
        ClickOn("Accept");
        PressBox(CMessageBoxDlg::kOk);
        Frame(CAnswerWait::kWaitMs + 100, dialog.get());
        EXPECT_EQ(TakeBox(), CAnswerWait::TimeOutText());
        EXPECT_FALSE(Usable("Accept"));
        Read(1, ReadAnswer(12, c.kind));
        ASSERT_TRUE(Usable(c.button));
        ClickOn(c.button);
        PressBox(CMessageBoxDlg::kOk);
        EXPECT_TRUE(Disabled("WinMailList"));
        EXPECT_TRUE(dialog->IsAnswerWaiting());
        net.sent.clear();
        net.replies.clear();

        // The first bill's answer, while the second mail's is waited for.
        Give(Payload().i32(0), 5019);
        EXPECT_EQ(mails.Find(11)->mailKind, CMailDlg::kPaidBillKind);
        // Under the open box.
        EXPECT_TRUE(ui->FindControl("WinMailList")->IsDisabled()) << "the second mail's answer is still owed";
        EXPECT_TRUE(dialog->IsAnswerWaiting());
        Give(c.answer, c.answerId);
        EXPECT_EQ(TakeBox(), G(c.told));
        EXPECT_FALSE(Disabled("WinMailList"));
        if (c.removed) {
            EXPECT_EQ(mails.Find(12), nullptr);
            EXPECT_EQ(RowIds(), std::vector<std::string>{"11"});
        } else {
            ASSERT_NE(mails.Find(12), nullptr);
            EXPECT_EQ(mails.Find(12)->mailKind, c.kindAfter);
            EXPECT_EQ(Usable("Accept"), c.kindAfter == CMailDlg::kBillKind);
        }

        // The paid bill read again: not offered for paying a second time.
        Read(0, ReadAnswer(11, 200));
        EXPECT_TRUE(Shown("Accept"));
        EXPECT_FALSE(Usable("Accept"));
        EXPECT_FALSE(Usable("Refuse"));
        ClickOn("Accept");
        EXPECT_EQ(BoxTextShown(), "(no box)");
        EXPECT_TRUE(SentFrames().empty());
        dialog.reset();
        net.sent.clear();
        net.replies.clear();
    }
}

TEST_F(MailDlgTest, TheSendWindowsFourWaysInAndItsStationery)
{
    AddMail(5, "Ann", "Hello");
    // No letter paper in use: plain paper, kind 0.
    OpenDialog();
    EXPECT_EQ(CMailDlg::GetStationeryIndex(), 0);
    ClickOn("NewMail");
    EXPECT_TRUE(Shown("WinSendMail"));
    EXPECT_TRUE(Disabled("WinMailList"));
    EXPECT_TRUE(Usable("Friend"));
    EXPECT_EQ(ShownOf("NewMailBG", 14), 0);
    Type(549, 159, "Bob");
    Type(578, 187, "Hi");
    Type(547, 300, "Yo");
    ClickOn("SendMail");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(6004, Payload().str("Bob").str("Hi").str("Yo").i32(0)),
                                                Wire(2000)}));
    EXPECT_EQ(net.replies, (std::vector<bool>{true, true}));
    // The window stays open with its texts until the answer.
    EXPECT_TRUE(Shown("WinSendMail"));
    const struct {
        std::int32_t result;
        const char* text;
    } failures[] = {{1, "邮件发送失败,收件人昵称不正确"}, {2, "信件Title或内容过长"}, {4, "发送失败，对方信箱已满"}};
    for (const auto& f : failures) {
        Give(Payload().i32(f.result), 6005);
        EXPECT_EQ(TakeBox(), G(f.text));
        EXPECT_TRUE(Shown("WinSendMail"));
        EXPECT_EQ(BoxText("EditMailAddress"), "Bob");
        EXPECT_EQ(BoxText("EditMailText"), "Yo");
    }
    Give(Payload().i32(3), 6005);
    EXPECT_EQ(TakeBox(), "(no box)");
    Give(Payload().i32(0), 6005);
    EXPECT_EQ(TakeBox(), G("邮件已发送"));
    EXPECT_FALSE(Shown("WinSendMail"));
    EXPECT_FALSE(Disabled("WinMailList"));
    for (const char* box : {"EditMailAddress", "EditMailTitle", "EditMailText"})
        EXPECT_EQ(BoxText(box), "") << box;

    // A reply with no mail chosen does nothing; with one it is addressed
    // to the sender, on the letter paper in use: 100759 is stationery 6,
    // kind 8.
    ClickOn("NewMail");
    ClickOn("CloseSend");
    EXPECT_FALSE(Shown("WinSendMail"));
    SetLetterPaper(100759);
    EXPECT_EQ(CMailDlg::GetStationeryIndex(), 6);
    Read(0, ReadAnswer(5, 0));
    ClickOn("ReplyMail");
    EXPECT_TRUE(Shown("WinSendMail"));
    EXPECT_EQ(BoxText("EditMailAddress"), "Ann");
    EXPECT_EQ(ShownOf("NewMailBG", 14), 6);
    net.sent.clear();
    net.replies.clear();
    ClickOn("SendMail");
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(6004, Payload().str("Ann").str("").str("").i32(8)),
                                                Wire(2000)}));
    // Escape closes the send window first, then the dialog.
    Escape();
    Frame(20, dialog.get());
    EXPECT_FALSE(Shown("WinSendMail"));
    EXPECT_EQ(BoxText("EditMailAddress"), "");
    EXPECT_FALSE(dialog->IsClosed());
    Escape();
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(*dialog));
    dialog.reset();

    // Opened addressed: the window is open at the first update; an empty
    // address opens nothing.
    net.sent.clear();
    dialog = std::make_unique<CMailDlg>();
    dialog->SetMailAddress("");
    ASSERT_NO_FATAL_FAILURE(Open(*dialog));
    Frame(20, dialog.get());
    EXPECT_FALSE(Shown("WinSendMail"));
    dialog.reset();
    net.sent.clear();
    OpenDialog(G("小雪"));
    EXPECT_TRUE(Shown("WinSendMail"));
    EXPECT_EQ(BoxText("EditMailAddress"), G("小雪"));
    EXPECT_EQ(ShownOf("NewMailBG", 14), 6);
    EXPECT_FALSE(dialog->IsFamilyMail());

    // The receiver is the one field checked before sending.
    ClickOn("CloseSend1");
    ClickOn("NewMail");
    net.sent.clear();
    ClickOn("SendMail");
    EXPECT_EQ(TakeBox(), G("收件人不能为空"));
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(MailDlgTest, ALeaderWritesToTheWholeFamily)
{
    SUserInfo* local = players.GetLocalPlayer();
    local->familyName = "Stars";
    local->familyPosition = 0xFF;
    OpenDialog();
    ClickOn("MutiSend");
    EXPECT_TRUE(dialog->IsFamilyMail());
    EXPECT_FALSE(Shown("Friend"));
    EXPECT_TRUE(Disabled("EditMailAddress"));
    EXPECT_EQ(BoxText("EditMailAddress"), G("家族全体成员"));
    Type(578, 187, "Meet");
    Type(547, 300, "Tonight");
    ClickOn("SendMail");
    // Only title and body go; the receiver box's text is never sent.
    EXPECT_EQ(SentFrames(), (std::vector<Bytes>{Wire(7520, Payload().str("Meet").str("Tonight")), Wire(2000)}));
    Give(Payload().i32(-1), 7521);
    EXPECT_EQ(TakeBox(), G("非族长不能使用此功能"));
    EXPECT_TRUE(Shown("WinSendMail"));
    Give(Payload().i32(0), 7521);
    EXPECT_EQ(TakeBox(), G("邮件已发送"));
    EXPECT_FALSE(Shown("WinSendMail"));
    // Friend and the receiver box stay as the family mail left them until
    // a new mail opens the window again.
    EXPECT_FALSE(Shown("Friend"));
    ClickOn("NewMail2");
    EXPECT_TRUE(Usable("Friend"));
    EXPECT_TRUE(Usable("EditMailAddress"));
    EXPECT_FALSE(dialog->IsFamilyMail());
}

TEST_F(MailDlgTest, TheFriendPickerAppendsEachListAndFillsTheReceiver)
{
    OpenDialog();
    Give(Payload().i32(0).i32(2).str("Sally").str(G("小雪")), 2032);
    Give(Payload().i32(0).i32(1).str("Dancer"), 2032);
    // Broken and refused lists add nothing.
    Give(Payload().i32(0).i32(50).str("Ghost"), 2032);
    Give(Payload().i32(1), 2032);
    auto* friends = dynamic_cast<CCtlReportList*>(ui->FindControl("FriendList"));
    ASSERT_NE(friends, nullptr);
    ASSERT_EQ(friends->GetRowCount(), 3);
    Give(Payload().i32(0).i32(1).str("Sally"), 2032);
    EXPECT_EQ(friends->GetRowCount(), 4) << "a second answer appends its names again";

    ClickOn("NewMail");
    EXPECT_FALSE(Shown("FriendList"));
    ClickOn("Friend");
    EXPECT_TRUE(Usable("FriendList"));
    EXPECT_TRUE(Shown("WinMap1"));
    ClickOn("Friend");
    EXPECT_FALSE(Shown("FriendList"));
    EXPECT_FALSE(Shown("WinMap1"));
    ClickOn("Friend");
    Click(530, 187 + 22);
    Frame(20, dialog.get());
    EXPECT_EQ(BoxText("EditMailAddress"), G("小雪"));
    EXPECT_FALSE(Shown("FriendList"));
    EXPECT_FALSE(Shown("WinMap1"));
    auto* button = dynamic_cast<CCtl3StateButton*>(ui->FindControl("Friend"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsTicked());
}

TEST_F(MailDlgTest, TheMailboxAsThePlayerSeesIt)
{
    AddMail(31, "Sally", "Dance tonight?", 1);
    // A coat of the sample's wardrobe, worn by the shop's mannequin.
    AddMail(32, "小雪", "生日快乐", 0, 12001);
    OpenDialog();
    Read(1, ReadAnswer(32, 2, 12001, G("祝你生日快乐！今晚一起跳舞吧。"), G("粉色外套"), 3));
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH),
                                              "dlg_mail.png", 8));

    // Writing on stationery 6, the friend picker open.
    SetLetterPaper(100759);
    Give(Payload().i32(0).i32(3).str("Sally").str(G("小雪")).str("Dancer"), 2032);
    ClickOn("NewMail");
    Type(578, 187, "Saturday");
    Type(547, 300, "See you at the dance hall!");
    ClickOn("Friend");
    Frame(50, dialog.get());
    EXPECT_TRUE(render_test::MatchesReference(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH),
                                              "dlg_mail_send.png", 8));
}

} // namespace
