// The create-room and password dialogs built from the sample installation's
// layouts and typed into as a player does: the request the create-room OK
// sends (byte for byte), with the default name unfiltered, a typed name
// filtered and the password never; cancel and Escape sending nothing; the
// password dialog handing over what was typed once, or nothing; both
// password boxes taking no input-method composition, emptied once read, and
// showing only their mask on the screen.
#include "dialogs/DialogMsg.h"
#include "dialogs/PasswordDlg.h"
#include "dialogs/RoomCreateDlg.h"

#include "tests/dialogs/LobbyDialogFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Where the layouts put the boxes and buttons on the screen.
constexpr int kNameX = 437, kNameY = 258, kRoomPasswordX = 437, kRoomPasswordY = 296;
constexpr int kCreateOkX = 334, kCreateCancelX = 466, kCreateButtonsY = 373;
constexpr int kPasswordX = 400, kPasswordY = 299, kPasswordOkX = 340, kPasswordCancelX = 460, kPasswordButtonsY = 346;

using Bytes = std::vector<std::uint8_t>;

// "的舞蹈室" in GBK.
const Bytes kDanceRoom = {0xB5, 0xC4, 0xCE, 0xE8, 0xB5, 0xB8, 0xCA, 0xD2};

// A frame of 2004 from its two texts' bytes.
Bytes CreateRoomFrame(const Bytes& name, const Bytes& password)
{
    const std::size_t size = 4 + name.size() + 1 + password.size() + 1;
    Bytes frame = {std::uint8_t(size), std::uint8_t(size >> 8), 0xD4, 0x07};
    frame.insert(frame.end(), name.begin(), name.end());
    frame.push_back(0);
    frame.insert(frame.end(), password.begin(), password.end());
    frame.push_back(0);
    return frame;
}

Bytes Gbk(const char* utf8)
{
    const std::string text = gbk::FromUtf8(utf8);
    return Bytes(text.begin(), text.end());
}

// A composition ("ni") sent to the focused box, then given up.
void Compose()
{
    platform::WindowMessage composing;
    composing.type = platform::WindowMessage::kTextEditing;
    composing.text = "ni";
    EditRegistry::EditWndProc(composing);
}

void EndComposition()
{
    platform::WindowMessage composing;
    composing.type = platform::WindowMessage::kTextEditing;
    EditRegistry::EditWndProc(composing);
}

} // namespace

TEST(DialogMsgTest, CreateRoomReqCarriesTheNameAndThePasswordAsTexts)
{
    CMsg message;
    dialog_msg::WriteCreateRoomReq(message, "Room 1", "pw");
    EXPECT_EQ(RecordingNet::Frame(message),
              (Bytes{0x0E, 0x00, 0xD4, 0x07, 'R', 'o', 'o', 'm', ' ', '1', 0x00, 'p', 'w', 0x00}));
    dialog_msg::WriteCreateRoomReq(message, "\xC4\xE3", "");
    EXPECT_EQ(RecordingNet::Frame(message), (Bytes{0x08, 0x00, 0xD4, 0x07, 0xC4, 0xE3, 0x00, 0x00}));
}

TEST_F(LobbyDialogTest, CreateRoomSendsTheNameAndPasswordAsTyped)
{
    Bytes defaultName = {'M', 'o', 'm', 'o'};
    defaultName.insert(defaultName.end(), kDanceRoom.begin(), kDanceRoom.end());
    const struct {
        const char* what;
        const char* name;     // typed, UTF-8
        const char* password; // typed
        Bytes frame;
    } cases[] = {
        {"nothing typed: the nickname's dance room, open", "", "",
         {0x12, 0x00, 0xD4, 0x07, 'M', 'o', 'm', 'o', 0xB5, 0xC4, 0xCE, 0xE8, 0xB5, 0xB8, 0xCA, 0xD2, 0x00, 0x00}},
        {"a name and a password", "舞池", "8642", CreateRoomFrame(Gbk("舞池"), Gbk("8642"))},
        // A new filter hides its first word behind the second and third of
        // its symbols.
        {"a listed word in the name is hidden", "大坏蛋来了", "", CreateRoomFrame(Gbk("大#@来了"), {})},
        {"a listed word in the password is kept", "", "fool", CreateRoomFrame(defaultName, Gbk("fool"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.sent.clear();
        net.replies.clear();
        CRoomCreateDlg dialog;
        ASSERT_NO_FATAL_FAILURE(Open(dialog));
        if (*c.name)
            Type(kNameX, kNameY, c.name);
        if (*c.password)
            Type(kRoomPasswordX, kRoomPasswordY, c.password);
        Click(kCreateOkX, kCreateButtonsY);
        ASSERT_EQ(SentFrames().size(), 1u);
        EXPECT_EQ(net.replies, std::vector<bool>{true});
        EXPECT_EQ(BoxText("password"), "") << "the box keeps no password once sent";
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(dialog));
        EXPECT_EQ(SentFrames()[0], c.frame);
    }
}

TEST_F(LobbyDialogTest, TheDefaultRoomNameIsNotFiltered)
{
    // A nickname holding a listed word names its room as it is.
    players.GetLocalPlayer()->nickname = gbk::FromUtf8("坏蛋");
    CRoomCreateDlg dialog;
    ASSERT_NO_FATAL_FAILURE(Open(dialog));
    Click(kCreateOkX, kCreateButtonsY);
    Bytes name = Gbk("坏蛋");
    name.insert(name.end(), kDanceRoom.begin(), kDanceRoom.end());
    ASSERT_EQ(SentFrames().size(), 1u);
    EXPECT_EQ(SentFrames()[0], CreateRoomFrame(name, {}));
}

TEST_F(LobbyDialogTest, CancelAndEscapeCreateNoRoom)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "cancel");
        CRoomCreateDlg dialog;
        ASSERT_NO_FATAL_FAILURE(Open(dialog));
        Type(kNameX, kNameY, "舞池");
        Type(kRoomPasswordX, kRoomPasswordY, "8642");
        if (escape)
            Escape();
        else
            Click(kCreateCancelX, kCreateButtonsY);
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(dialog));
        EXPECT_TRUE(net.sent.empty());
    }
}

TEST_F(LobbyDialogTest, ThePasswordDialogHandsOverWhatWasTypedOnce)
{
    CPasswordDlg dialog;
    ASSERT_NO_FATAL_FAILURE(Open(dialog));
    Type(kPasswordX, kPasswordY, "s3cret");
    EXPECT_EQ(BoxText("Dialog-Password"), "s3cret");
    Click(kPasswordOkX, kPasswordButtonsY);
    EXPECT_EQ(BoxText("Dialog-Password"), "") << "the box is wiped once read";
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(dialog));
    EXPECT_TRUE(dialog.HasPassword());
    EXPECT_EQ(std::string(dialog.TakePassword().c_str()), "s3cret");
    EXPECT_FALSE(dialog.HasPassword());
    EXPECT_EQ(std::string(dialog.TakePassword().c_str()), "");
    EXPECT_TRUE(net.sent.empty()) << "the owner enters the room";
}

TEST_F(LobbyDialogTest, ThePasswordDialogHandsOverNothingWhenCancelledOrLeftEmpty)
{
    const struct {
        const char* what;
        const char* typed;
        int closeX; // 0: Escape
    } cases[] = {
        {"OK on an empty box", "", kPasswordOkX},
        {"cancel after typing", "s3cret", kPasswordCancelX},
        {"Escape after typing", "s3cret", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPasswordDlg dialog;
        ASSERT_NO_FATAL_FAILURE(Open(dialog));
        if (*c.typed)
            Type(kPasswordX, kPasswordY, c.typed);
        if (c.closeX)
            Click(c.closeX, kPasswordButtonsY);
        else
            Escape();
        ASSERT_NO_FATAL_FAILURE(RunUntilClosed(dialog));
        EXPECT_FALSE(dialog.HasPassword());
        EXPECT_TRUE(dialog.TakePassword().empty());
    }
}

// Whether the box holds a composition.
bool Composing(CQelUIMgr& ui, const char* name)
{
    auto* box = dynamic_cast<CCtlEdit*>(ui.FindControl(name));
    return box && box->GetEditCore() && !box->GetEditCore()->GetBuffer().m_composition.empty();
}

TEST_F(LobbyDialogTest, PasswordBoxesTakeNoCompositionAndShowOnlyTheirMask)
{
    // The create-room dialog with a name and a password typed, the input
    // method refused in its password box but not in its name box.
    CRoomCreateDlg create;
    ASSERT_NO_FATAL_FAILURE(Open(create));
    Type(kNameX, kNameY, "周末舞会");
    Compose();
    EXPECT_TRUE(Composing(*ui, "roomname"));
    EndComposition();
    Type(kRoomPasswordX, kRoomPasswordY, "8642");
    Compose();
    EXPECT_FALSE(Composing(*ui, "password"));
    Frame(20, &create);
    const platform::Image createShot = render_test::Crop(DrawScreen(), 230, 200, 340, 200);
    EXPECT_TRUE(render_test::MatchesReference(createShot, "dlg_room_create.png", 8));
    create.StartClose();
    ASSERT_NO_FATAL_FAILURE(RunUntilClosed(create));

    CPasswordDlg password;
    ASSERT_NO_FATAL_FAILURE(Open(password));
    Type(kPasswordX, kPasswordY, "s3cret");
    Compose();
    EXPECT_FALSE(Composing(*ui, "Dialog-Password"));
    Frame(20, &password);
    const platform::Image passwordShot = render_test::Crop(DrawScreen(), 250, 225, 300, 150);
    EXPECT_TRUE(render_test::MatchesReference(passwordShot, "dlg_password.png", 8));
}
