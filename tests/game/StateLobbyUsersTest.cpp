// The lobby's four user lists as the server's answers and broadcasts fill
// them, through the game's router: the user list in pieces with broadcasts
// between them, the entering order, places, friends who leave and come
// back, the black list, the family refill, the add and remove answers and
// their boxes, the tabs and the row shortcuts, and room invitations; and
// where the match lobby's lists differ.
#include "2DControl/CtlEdit.h"
#include "2DControl/EditCore.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/MessageBoxDlg.h"
#include "dialogs/AddFriendDlg.h"
#include "dialogs/FriendNoticeDlg.h"
#include "dialogs/PasswordDlg.h"
#include "game/FamilyInfo.h"
#include "tests/game/LobbyScreenFixture.h"
#include "world/DressTable.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Message ids, given to Receive as its first argument; the payload that follows has to be built in
// the layout of that message.
constexpr std::uint16_t kUserListAck = 2011, kEnter = 2026, kLeave = 2027, kStatus = 2028, kFriendListAck = 2032,
                        kFriendAddAck = 2034, kFriendDelAck = 2036, kFriendNotice = 2047, kInviteAck = 2058,
                        kBlackListAck = 2060, kBlackAddAck = 2062, kBlackDelAck = 2064, kFamilyInfoAck = 7505,
                        kFamilyListAck = 7509;
constexpr std::uint8_t kMat = 0, kKeys = 1;
// A badge id that stands for no badge: such a player's name cell shows the mat picture or the
// empty one, as PlacesAndMarks checks.
constexpr std::int32_t kNoBadge = 0x7FFFFFFF;
// The name cell's colour tells presence: white for somebody in the channel, grey for a friend,
// family member or black-listed name who is away.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kGrey = 0xFF656565u;

// One player of the user list answer. UserList writes the fields in exactly this order, so a field
// added or moved here has to be matched there.
struct Entry {
    const char* name;
    std::uint32_t level;
    // 0 shows the female picture and 1 the male one.
    std::uint8_t sex;
    std::uint8_t input;
    // -1 is the lobby itself; a room such as 7 is shown with three digits, "007".
    std::int32_t room;
    std::int32_t badge;
};

// The count is taken from the vector, so it agrees with the entries written. A `more` of 1 leaves
// the list pending and unshown; 0 marks the last piece and fills the rows.
Payload UserList(const std::vector<Entry>& entries, std::uint8_t more)
{
    Payload p;
    p.u32(std::uint32_t(entries.size())).u8(more);
    for (const Entry& e : entries)
        p.str(e.name).u32(e.level).u8(e.sex).u8(e.input).i32(e.room).i32(e.badge);
    return p;
}

// Unlike an entry of the user list, this broadcast carries no room, so whoever enters is shown as
// standing in the lobby.
Payload Enter(const char* name, std::uint8_t input, std::uint32_t level = 3, std::uint8_t sex = 1,
              std::int32_t badge = kNoBadge)
{
    return Payload().str(name).u32(level).u8(sex).u8(input).i32(badge);
}

// The count is passed apart from the names so that a test can announce more than it sends, as in 9
// with two names. A status other than 0 is a refusal.
Payload Names(std::int32_t status, std::uint32_t count, const std::vector<const char*>& names)
{
    Payload p;
    p.i32(status).u32(count);
    for (const char* n : names)
        p.str(n);
    return p;
}

// The fallback text keeps a null edit apart from an empty one, which gives "", and lets the
// comparison fail instead of the test crashing.
std::string BoxTextOf(CCtlEdit* edit)
{
    return edit && edit->GetEditCore() ? edit->GetEditCore()->GetText() : "(no box)";
}

class StateLobbyUsersTest : public StateLobbyTest {
protected:
    void SetUp() override
    {
        StateLobbyTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // asked for here before the lobby is used.
        if (HasFatalFailure())
            return;
        // OpenScreen is virtual: the match lobby's fixture changes the opening and keeps the
        // remaining steps. The wrapper stops SetUp if the opening failed fatally.
        ASSERT_NO_FATAL_FAILURE(OpenScreen());
        FinishEntry();
        users = &lobby->GetUserLists();
    }
    virtual void OpenScreen() { Open(); }
    CCtlReportList* List(CUserLists::EList which) { return users->GetList(which); }
    // The first cells of a list's rows, in order.
    std::vector<std::string> Rows(CUserLists::EList which)
    {
        // A null list gives no names, the same result as a list without rows.
        std::vector<std::string> names;
        CCtlReportList* list = List(which);
        for (std::int32_t i = 0; list && i < list->GetRowCount(); ++i) {
            std::string name;
            list->GetCellText(i, 0, name);
            names.push_back(name);
        }
        return names;
    }
    // Finds the row by name, not by index, since broadcasts move rows. The result points into the
    // list's own row and is null if the list or the name is not there, so read it before the next
    // message.
    const CCtlListCtrl::Cell* CellOf(CUserLists::EList which, const std::string& name, int column)
    {
        CCtlReportList* list = List(which);
        const std::int32_t row = list ? list->FindItem(name.c_str()) : -1;
        const auto* found = row >= 0 ? list->FindRow(row) : nullptr;
        return found ? &found->cells[std::size_t(column)] : nullptr;
    }
    // "(no row)" differs from "", which is what a grey row's level and place hold, so a lost row
    // can't pass for a blanked one.
    std::string Cell(CUserLists::EList which, const std::string& name, int column)
    {
        const auto* cell = CellOf(which, name, column);
        return cell ? cell->text : "(no row)";
    }
    // Reads the name cell as the sign for the row. 0 for an unknown name equals neither kWhite nor
    // kGrey.
    std::uint32_t Colour(CUserLists::EList which, const std::string& name)
    {
        const auto* cell = CellOf(which, name, CUserLists::kName);
        return cell ? cell->colour : 0;
    }
    std::string BoxText()
    {
        CMessageBoxDlg* box = ui.GetMessageBox();
        return box ? box->GetText() : std::string("(no box)");
    }
    // The channel as the server lists it: the local player first.
    void ListChannel(const std::vector<Entry>& others)
    {
        // The local player has to be part of the answer to get his row; ListChannel({}) therefore
        // lists "Dancer" alone. The list goes out in one piece with `more` 0, so the rows are
        // there at once.
        std::vector<Entry> all = {{"Dancer", 9, 1, kKeys, -1, kNoBadge}};
        all.insert(all.end(), others.begin(), others.end());
        Receive(kUserListAck, UserList(all, 0));
    }

    CFamilyInfo family;
    CFriendNoticeQueue notices;
    // Borrowed from the lobby in SetUp, not owned.
    CUserLists* users = nullptr;
};

// The same lists in the match lobby, come to from the web page.
class MatchLobbyUsersTest : public StateLobbyUsersTest {
protected:
    void OpenScreen() override { Open(10, 4); }
};

} // namespace

// While pieces are still to come the rows stay empty, yet broadcasts are taken into account. Bob
// enters and Gone leaves between the pieces, and the last piece then shows Dancer, Bob, Ann, Cid:
// Bob plays on the mat and so stands right behind the local player.
TEST_F(StateLobbyUsersTest, TheUserListInPiecesWithBroadcastsBetweenThemListsEveryoneOnce)
{
    Receive(kUserListAck, UserList({{"Dancer", 9, 1, kKeys, -1, kNoBadge}, {"Ann", 4, 0, kKeys, 7, kNoBadge},
                                    {"Gone", 2, 1, kKeys, -1, kNoBadge}},
                                   1));
    EXPECT_TRUE(users->IsUserListPending());
    EXPECT_TRUE(Rows(CUserLists::kAllUsers).empty());
    // Between the pieces: one player enters, one of the first piece leaves.
    Receive(kEnter, Enter("Bob", kMat));
    Receive(kLeave, Payload().str("Gone"));
    EXPECT_TRUE(Rows(CUserLists::kAllUsers).empty());
    Receive(kUserListAck, UserList({{"Cid", 5, 1, kKeys, 12, kNoBadge}}, 0));
    EXPECT_FALSE(users->IsUserListPending());
    EXPECT_EQ(Rows(CUserLists::kAllUsers), (std::vector<std::string>{"Dancer", "Bob", "Ann", "Cid"}));
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Ann", CUserLists::kPlace), "007");
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Ann", CUserLists::kLevel), "4");
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Bob", CUserLists::kPlace), G("大厅"));
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Cid", CUserLists::kName), "Cid");
    EXPECT_EQ(CellOf(CUserLists::kAllUsers, "Ann", CUserLists::kSex)->picture, pictures.GetPic("Lobby\\female.an"));
    EXPECT_EQ(CellOf(CUserLists::kAllUsers, "Cid", CUserLists::kSex)->picture, pictures.GetPic("Lobby\\male.an"));
    // Leaving clears the mark for the user list but keeps the player's record. The ASSERT guards
    // the dereference that follows.
    ASSERT_NE(players.FindPlayer("Gone"), nullptr);
    EXPECT_FALSE(players.FindPlayer("Gone")->inUserList);

    // A broadcast for a player already listed moves his one row.
    Receive(kEnter, Enter("Cid", kMat));
    // Cid was last with the keyboard; entering again on the mat he moves up behind Dancer, and his
    // old row is gone.
    EXPECT_EQ(Rows(CUserLists::kAllUsers), (std::vector<std::string>{"Dancer", "Cid", "Bob", "Ann"}));
}

TEST_F(StateLobbyUsersTest, PlayersEnterInTheOrderOfPartnerMatPlayersNewestFirstThenKeyboards)
{
    // Set before anybody enters, because the partner's place is decided by comparing names on
    // entry.
    LocalPlayer().coupleName = "Love";
    ListChannel({});
    Receive(kEnter, Enter("Key1", kKeys));
    Receive(kEnter, Enter("Mat1", kMat));
    // Mat1 came after Key1 but stands above him: mat players go in near the top, keyboard players
    // at the end.
    EXPECT_EQ(Rows(CUserLists::kAllUsers), (std::vector<std::string>{"Dancer", "Mat1", "Key1"}));
    Receive(kEnter, Enter("Love", kKeys, 8, 0));
    Receive(kEnter, Enter("Mat2", kMat));
    Receive(kEnter, Enter("Key2", kKeys));
    // Love takes the second row in spite of her keyboard. Mat2 goes below her and above Mat1,
    // being newer, and Key2 goes to the end.
    EXPECT_EQ(Rows(CUserLists::kAllUsers),
              (std::vector<std::string>{"Dancer", "Love", "Mat2", "Mat1", "Key1", "Key2"}));

    // Who leaves goes; a broadcast about nobody known changes nothing.
    Receive(kLeave, Payload().str("Mat1"));
    Receive(kLeave, Payload().str("Nobody"));
    Receive(kStatus, Payload().str("Nobody").i32(3));
    // This payload stops after the level, so the broadcast can't be read whole and "Cut" gets no
    // row.
    Receive(kEnter, Payload().str("Cut").u32(1));
    EXPECT_EQ(Rows(CUserLists::kAllUsers), (std::vector<std::string>{"Dancer", "Love", "Mat2", "Key1", "Key2"}));
}

TEST_F(StateLobbyUsersTest, PlacesAndMarks)
{
    // The badge's picture name comes from the dress table, so the item has to be there before the
    // list arrives that refers to it.
    GetDressTable().Set(200001, {"", "badge_star.an", -1});
    ListChannel({{"Star", 3, 1, kKeys, -1, 200001}, {"Mat", 3, 1, kMat, -1, kNoBadge},
                 {"Keys", 3, 1, kKeys, -1, kNoBadge}});
    EXPECT_EQ(CellOf(CUserLists::kAllUsers, "Star", CUserLists::kName)->picture,
              pictures.GetPic("Item2D_PackUse\\badge_star.an"));
    // Without a badge the name cell falls back to the mat picture, or to the empty one for a
    // keyboard player.
    EXPECT_EQ(CellOf(CUserLists::kAllUsers, "Mat", CUserLists::kName)->picture, pictures.GetPic("Lobby\\twt.an"));
    EXPECT_EQ(CellOf(CUserLists::kAllUsers, "Keys", CUserLists::kName)->picture,
              pictures.GetPic("Item2D_PackUse\\empty.an"));

    Receive(kStatus, Payload().str("Keys").i32(7));
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Keys", CUserLists::kPlace), "007");
    // A status broadcast changes the player's record as well as the cell, so rows filled later
    // from the record show the new room.
    EXPECT_EQ(players.FindPlayer("Keys")->roomNumber, 7);
    Receive(kStatus, Payload().str("Keys").i32(-1));
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Keys", CUserLists::kPlace), G("大厅"));

    // The edges of the place text: -1 is the lobby, 0 to 199 are padded to three digits, and 200
    // or anything below -1 gives an empty text.
    const std::pair<std::int32_t, std::string> places[] = {
        {-1, G("大厅")}, {0, "000"}, {7, "007"}, {199, "199"}, {200, ""}, {-2, ""}};
    for (const auto& [room, text] : places)
        EXPECT_EQ(CUserLists::PlaceText(room), text) << room;
}

TEST_F(StateLobbyUsersTest, FriendsInTheChannelComeFirstAndAFriendWhoLeavesTurnsGreyUntilHeReturns)
{
    ListChannel({{"Ann", 4, 0, kKeys, 7, kNoBadge}, {"Bob", 6, 1, kMat, -1, kNoBadge}});
    // Present friends at the top in reverse order, absent ones after, grey.
    Receive(kFriendListAck, Names(0, 3, {"Ann", "Far", "Bob"}));
    // Taken in the answer's order: Ann goes to the top, Far is absent and goes to the end, then
    // Bob goes to the top above Ann.
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Bob", "Ann", "Far"}));
    EXPECT_EQ(Colour(CUserLists::kFriends, "Far"), kGrey);
    EXPECT_EQ(Cell(CUserLists::kFriends, "Far", CUserLists::kLevel), "");
    EXPECT_EQ(Colour(CUserLists::kFriends, "Ann"), kWhite);
    EXPECT_EQ(Cell(CUserLists::kFriends, "Ann", CUserLists::kPlace), "007");
    EXPECT_EQ(CellOf(CUserLists::kFriends, "Bob", CUserLists::kName)->picture, pictures.GetPic("Lobby\\twt.an"));
    // A keyboard player has picture 0 here, whereas the list of all users gives him the empty
    // picture.
    EXPECT_EQ(CellOf(CUserLists::kFriends, "Ann", CUserLists::kName)->picture, 0u);
    // The absent friend counts too.
    EXPECT_EQ(players.friendCount, 3);

    // A second answer lists them anew; a refused one changes nothing; a
    // count past the bytes lists what the bytes hold.
    Receive(kFriendListAck, Names(0, 9, {"Ann", "Far"}));
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Ann", "Far"}));
    Receive(kFriendListAck, Names(1, 1, {"Zed"}));
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Ann", "Far"}));

    Receive(kLeave, Payload().str("Ann"));
    // A friend who leaves keeps his row and its position; the row turns grey and its level, place
    // and sex are blanked.
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Ann", "Far"}));
    EXPECT_EQ(Colour(CUserLists::kFriends, "Ann"), kGrey);
    EXPECT_EQ(Cell(CUserLists::kFriends, "Ann", CUserLists::kPlace), "");
    EXPECT_EQ(Cell(CUserLists::kFriends, "Ann", CUserLists::kLevel), "");
    EXPECT_EQ(CellOf(CUserLists::kFriends, "Ann", CUserLists::kSex)->picture, pictures.GetPic("Lobby\\empty.an"));

    Receive(kEnter, Enter("Far", kKeys, 11));
    // Entering moves the friend to the top and fills the row from the broadcast, here with level
    // 11.
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Far", "Ann"}));
    EXPECT_EQ(Colour(CUserLists::kFriends, "Far"), kWhite);
    EXPECT_EQ(Cell(CUserLists::kFriends, "Far", CUserLists::kLevel), "11");
    Receive(kStatus, Payload().str("Far").i32(42));
    EXPECT_EQ(Cell(CUserLists::kFriends, "Far", CUserLists::kPlace), "042");
}

// The answers run one after another on the same lists, so the order of the cases matters: each
// starts from the rows and the count the case before it left behind.
TEST_F(StateLobbyUsersTest, AddingAndRemovingMovesRowsBetweenTheListsAndSaysSo)
{
    ListChannel({{"Ann", 4, 0, kMat, -1, kNoBadge}});
    Receive(kBlackListAck, Names(0, 2, {"Ann", "Far"}));
    EXPECT_EQ(Rows(CUserLists::kBlackList), (std::vector<std::string>{"Ann", "Far"}));
    EXPECT_EQ(Colour(CUserLists::kBlackList, "Far"), kGrey);

    struct Case {
        std::uint16_t id;
        const char* name;
        std::int32_t status;
        const char* box;
        // The rows expected after the answer, not before it. A refused answer repeats the rows of
        // the case above it.
        std::vector<std::string> friends, black;
        std::int32_t friendCount;
    };
    // A name stands in one of the two lists at a time: Ann leaves the black list on becoming a
    // friend and the friends on being black-listed. That last move leaves friendCount at 2; Far's
    // removal then takes it to 1.
    const Case cases[] = {
        {kFriendAddAck, "Ann", 0, "已将Ann添加到好友列表", {"Ann"}, {"Far"}, 1},
        {kFriendAddAck, "Ann", 1, "添加好友失败或该用户已在好友列表中", {"Ann"}, {"Far"}, 1},
        {kFriendAddAck, "Far", 0, "已将Far添加到好友列表", {"Ann", "Far"}, {}, 2},
        {kBlackAddAck, "Ann", 0, "已将Ann添加到黑名单", {"Far"}, {"Ann"}, 2},
        {kBlackAddAck, "Ann", 3, "添加黑名单失败或该用户已在黑名单中", {"Far"}, {"Ann"}, 2},
        {kFriendDelAck, "Far", 0, "已将Far从好友列表删除", {}, {"Ann"}, 1},
        {kFriendDelAck, "Far", 1, "删除好友失败", {}, {"Ann"}, 1},
        {kBlackDelAck, "Ann", 0, "已将Ann从黑名单中删除", {}, {}, 1},
        {kBlackDelAck, "Ann", 2, "删除黑名单失败", {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        Receive(c.id, Payload().str(c.name).i32(c.status));
        EXPECT_EQ(BoxText(), G(c.box));
        EXPECT_EQ(Rows(CUserLists::kFriends), c.friends);
        EXPECT_EQ(Rows(CUserLists::kBlackList), c.black);
        EXPECT_EQ(players.friendCount, c.friendCount);
        if (CMessageBoxDlg* box = ui.GetMessageBox())
            box->Close();
        // Closing takes some steps to finish; without them the next case could still find this
        // box.
        Step(30);
    }
    // The present friend was filled as in the channel, the absent one grey.
    Receive(kFriendAddAck, Payload().str("Ann").i32(0));
    // Ann was in neither list by now but is still in the channel, so her new row gets its place
    // from her record.
    EXPECT_EQ(Cell(CUserLists::kFriends, "Ann", CUserLists::kPlace), G("大厅"));
}

TEST_F(StateLobbyUsersTest, TheFamilyListIsRefilledFromEmptyWithPresentMembersFirst)
{
    LocalPlayer().familyName = "Stars";
    // The own family's answer, then its members.
    Payload info;
    info.i32(0).str("Stars").str("Bo").str("Up").str("Hi").i32(0).u16(0xFFFF).u16(0).u16(3).i32(-1);
    Receive(kFamilyInfoAck, info);
    // The member list below is for this family, so the test stops here if the name did not arrive.
    ASSERT_EQ(family.Info().name, "Stars");
    ListChannel({{"Cid", 5, 1, kKeys, 3, kNoBadge}});
    const Payload members = Payload().u8(1).i32(3).u8(1).str("Ann").i32(0).str("").i32(1).str("Cid").i32(0).str("")
                                .i32(1).str("Dancer").i32(0).str("").i32(1);
    Receive(kFamilyListAck, members);
    // Present members keep the answer's order, Cid before Dancer, where the friends list would
    // turn it round; Ann is away and comes last.
    EXPECT_EQ(Rows(CUserLists::kFamily), (std::vector<std::string>{"Cid", "Dancer", "Ann"}));
    EXPECT_EQ(Colour(CUserLists::kFamily, "Ann"), kGrey);
    EXPECT_EQ(Cell(CUserLists::kFamily, "Cid", CUserLists::kPlace), "003");
    // 256 members' low count byte is 0: still no row twice.
    Receive(kFamilyListAck, Payload().u8(1).i32(0).u8(0));
    // An answer without members refills the list from those already known, so the rows are neither
    // lost nor doubled.
    EXPECT_EQ(Rows(CUserLists::kFamily), (std::vector<std::string>{"Cid", "Dancer", "Ann"}));
    Receive(kEnter, Enter("Ann", kKeys));
    EXPECT_EQ(Rows(CUserLists::kFamily), (std::vector<std::string>{"Ann", "Cid", "Dancer"}));
    Receive(kLeave, Payload().str("Cid"));
    // Cid moves from second to last on leaving. A friend in the friends list would have stayed
    // where he was.
    EXPECT_EQ(Rows(CUserLists::kFamily), (std::vector<std::string>{"Ann", "Dancer", "Cid"}));
    EXPECT_EQ(Colour(CUserLists::kFamily, "Cid"), kGrey);
}

TEST_F(StateLobbyUsersTest, TabsRowShortcutsAndTheFriendNotice)
{
    ListChannel({{"Ann", 4, 0, kKeys, -1, kNoBadge}});
    Receive(kBlackListAck, Names(0, 1, {"Ann"}));
    EXPECT_TRUE(Visible("AllUserList"));
    EXPECT_FALSE(Visible("FriendList"));
    // AllUserButton comes last on purpose: the checks after the loop rely on the list of all users
    // being shown.
    for (const char* tab : {"FamilyButton", "BlacklistButton", "FriendButton", "AllUserButton"}) {
        Press(tab);
        for (const auto& [list, button] : std::vector<std::pair<const char*, const char*>>{
                 {"AllUserList", "AllUserButton"}, {"FriendList", "FriendButton"},
                 {"FamilyList", "FamilyButton"}, {"BlackList", "BlacklistButton"}}) {
            EXPECT_EQ(Visible(list), std::string(button) == tab) << tab << " " << list;
            EXPECT_EQ(Control<CCtl3StateButton>(button)->IsTicked(), std::string(button) == tab) << tab;
        }
    }

    // A notice shows its picture; the friends' tab then waits for the
    // notices, which the lobby is asked to show.
    Receive(kFriendNotice, Payload().str("Ann"));
    EXPECT_TRUE(Visible("FriendNotice"));
    int asked = 0;
    // Replaces the handler, so the press is counted here and no dialog of the lobby's opens.
    users->onFriendNotices = [&] { ++asked; };
    Press("FriendButton");
    EXPECT_EQ(asked, 1);
    // The press was spent on the notice: the shown list stays and the friends' button is not
    // ticked.
    EXPECT_TRUE(Visible("AllUserList"));
    EXPECT_FALSE(Control<CCtl3StateButton>("FriendButton")->IsTicked());

    std::vector<std::string> profiles;
    users->onProfile = [&](const std::string& name) { profiles.push_back(name); };
    CCtlReportList* all = List(CUserLists::kAllUsers);
    // Row 1 is Ann, since row 0 is the local player. The right click asks for her profile and also
    // makes her the selected name.
    all->GetRightClickList().Fire2(all, 1);
    EXPECT_EQ(profiles, (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(users->GetSelectedName(), "Ann");

    auto* edit = Control<CCtlEdit>("ChatEdit");
    ASSERT_NE(edit, nullptr);
    all->GetRowDoubleClickList().Fire2(all, 0);  // oneself
    EXPECT_EQ(BoxTextOf(edit), "");
    CCtlReportList* black = List(CUserLists::kBlackList);
    // The same name does nothing from the black list, while a double click on her row among all
    // users starts a chat line to her.
    black->GetRowDoubleClickList().Fire2(black, 0);
    EXPECT_EQ(BoxTextOf(edit), "");
    all->GetRowDoubleClickList().Fire2(all, 1);
    EXPECT_EQ(BoxTextOf(edit), "[Ann] ");
}

// An invitation is kept as a room number until it is accepted, with -1 for none. The payload's
// last byte tells whether the room wants a password, and so whether accepting sends the join at
// once or asks first.
TEST_F(StateLobbyUsersTest, AnInvitationIsAnsweredIntoTheRoomOrThroughItsPassword)
{
    ListChannel({{"Ann", 4, 0, kKeys, 7, kNoBadge}, {"Foe", 4, 0, kKeys, 8, kNoBadge}});
    Receive(kBlackListAck, Names(0, 1, {"Foe"}));
    // Takes away any dialog on top, so that finding no message box below speaks for the ignored
    // invitations.
    ui.CloseTopDialog();
    Step(30);
    // From the black list, or to no room: nothing.
    Receive(kInviteAck, Payload().str("Foe").i32(8).u8(0));
    Receive(kInviteAck, Payload().str("Ann").i32(-1).u8(0));
    // The password byte is not there, so the invitation is cut short and ignored, although Ann and
    // room 7 are fine.
    Receive(kInviteAck, Payload().str("Ann").i32(7));
    EXPECT_EQ(ui.GetMessageBox(), nullptr);
    EXPECT_EQ(lobby->GetInviteRoom(), -1);

    Receive(kInviteAck, Payload().str("Ann").i32(7).u8(0));
    EXPECT_EQ(BoxText(), G("玩家Ann邀请你进入房间7游戏，是否同意？"));
    net.sent.clear();
    lobby->OnInviteAnswer(2);  // cancelled
    EXPECT_TRUE(net.sent.empty());
    // Cancelling sent nothing and kept the room, so accepting afterwards still joins room 7.
    lobby->OnInviteAnswer(1);
    ASSERT_EQ(net.sent.size(), 1u);
    // 3002: room 7, an empty password.
    EXPECT_EQ(LastFrame(), (Bytes{0x09, 0x00, 0xBA, 0x0B, 0x07, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(lobby->GetInviteRoom(), -1);
    EXPECT_TRUE(lobby->IsJoinPending());

    Receive(kInviteAck, Payload().str("Ann").i32(9).u8(1));
    net.sent.clear();
    lobby->OnInviteAnswer(1);
    EXPECT_TRUE(net.sent.empty());
    // The cast gives null both for no dialog and for one of another type, so this one check covers
    // the two.
    EXPECT_NE(dynamic_cast<CPasswordDlg*>(lobby->GetDialog(CStateLobby::kPasswordDlg)), nullptr);
}

// Here the lobby's own handlers are in place, so the buttons open real dialogs. Each is closed and
// stepped until it is gone before the next part begins.
TEST_F(StateLobbyUsersTest, TheFriendDialogsOpenOnceAndTheNoticePictureGoesWithTheLastNotice)
{
    Press("AddFriend");
    Press("AddFriend");
    auto* add = dynamic_cast<CAddFriendDlg*>(lobby->GetDialog(CStateLobby::kAddFriendDlg));
    ASSERT_NE(add, nullptr);
    Step(50);
    add->Close();
    StepUntilClosed(CStateLobby::kAddFriendDlg);

    Receive(kFriendNotice, Payload().str("Ann"));
    Press("FriendButton");
    auto* notice = dynamic_cast<CFriendNoticeDlg*>(lobby->GetDialog(CStateLobby::kFriendNoticeDlg));
    ASSERT_NE(notice, nullptr);
    // The picture stays while the dialog is open; it goes when closing the dialog has used up the
    // last notice.
    EXPECT_TRUE(Visible("FriendNotice"));
    Step(50);
    notice->Close();
    StepUntilClosed(CStateLobby::kFriendNoticeDlg);
    EXPECT_EQ(notices.GetCount(), 0u);
    EXPECT_FALSE(Visible("FriendNotice"));
    // With no notice left the tab is a tab again.
    Press("FriendButton");
    EXPECT_TRUE(Visible("FriendList"));
}

TEST_F(MatchLobbyUsersTest, PlayersEnterAtTheEndOrSecondOnTheMatAndFriendsKeepTheAnswersOrder)
{
    LocalPlayer().coupleName = "Kay";
    ListChannel({});
    // The partner has no place of his own; a mat player comes second.
    for (const auto& [name, input] : std::vector<std::pair<const char*, std::uint8_t>>{
             {"Kay", kKeys}, {"Mat", kMat}, {"Key", kKeys}})
        Receive(kEnter, Enter(name, input));
    // Kay is the partner and still goes to the end; Mat goes in behind Dancer and pushes her down;
    // Key follows at the end.
    EXPECT_EQ(Rows(CUserLists::kAllUsers), (std::vector<std::string>{"Dancer", "Mat", "Kay", "Key"}));

    // The friends in the answer's order, a friend who enters where he stands.
    Receive(kFriendListAck, Names(0, 3, {"Zed", "Kay", "Amy"}));
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Zed", "Kay", "Amy"}));
    EXPECT_EQ(Colour(CUserLists::kFriends, "Amy"), kGrey);
    // The match lobby lists its friends without touching the count, which stays 0 to the end of
    // the test.
    EXPECT_EQ(players.friendCount, 0);
    Receive(kEnter, Enter("Amy", kKeys));
    // Amy's row turns white without moving; the other lobby would have put her at the top.
    EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Zed", "Kay", "Amy"}));
    EXPECT_EQ(Colour(CUserLists::kFriends, "Amy"), kWhite);
    Receive(kStatus, Payload().str("Kay").i32(5));
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Kay", CUserLists::kPlace), "005");
    EXPECT_EQ(Cell(CUserLists::kFriends, "Kay", CUserLists::kPlace), "005");

    // An added or removed friend: the box, and the whole list asked for
    // again; the black list loses the new friend at once.
    Receive(kBlackListAck, Names(0, 1, {"Bob"}));
    for (const auto& [id, name, text] : std::vector<std::tuple<std::uint16_t, const char*, const char*>>{
             {kFriendAddAck, "Bob", "已将Bob添加到好友列表"}, {kFriendDelAck, "Kay", "已将Kay从好友列表删除"}}) {
        // Emptied for each case, so that the single frame found below was sent by this answer.
        net.sent.clear();
        Receive(id, Payload().str(name).i32(0));
        EXPECT_EQ(BoxText(), G(text));
        ASSERT_EQ(net.sent.size(), 1u);
        // A bare request: length 4 and id 0x07EF, 2031, one below the friend list answer's 2032.
        EXPECT_EQ(LastFrame(), (Bytes{0x04, 0x00, 0xEF, 0x07}));
        // The rows stay as they were because they change with the new list's answer, which this
        // test does not send.
        EXPECT_EQ(Rows(CUserLists::kFriends), (std::vector<std::string>{"Zed", "Kay", "Amy"}));
        // Puts the box away, so the second case reads its own text.
        ui.PressMessageBoxButton(1);
    }
    EXPECT_TRUE(Rows(CUserLists::kBlackList).empty());
    EXPECT_EQ(players.friendCount, 0);
}

TEST_F(MatchLobbyUsersTest, TheFamilyListsTheMembersThePlayerManagerKnowsPresentFirst)
{
    LocalPlayer().familyName = "Stars";
    Payload info;
    info.i32(0).str("Stars").str("Bo").str("Up").str("Hi").i32(0).u16(0xFFFF).u16(0).u16(3).i32(-1);
    Receive(kFamilyInfoAck, info);
    ListChannel({{"Cid", 5, 1, kKeys, 3, kNoBadge}});
    const Payload members = Payload().u8(1).i32(3).u8(1).str("Ann").i32(0).str("").i32(1).str("Cid").i32(0).str("")
                                .i32(1).str("Dancer").i32(0).str("").i32(1);
    // Ann has no record: she is not listed.
    Receive(kFamilyListAck, members);
    // A member needs a record in the player manager to be listed; being named in the answer is not
    // enough.
    EXPECT_EQ(Rows(CUserLists::kFamily), (std::vector<std::string>{"Cid", "Dancer"}));
    // Known and away, she comes last, grey; no field of the answer is read.
    SUserInfo ann;
    ann.nickname = "Ann";
    // Gives Ann a record without putting her in the channel, which is what makes her a known but
    // absent member.
    players.AddPlayer(ann, false, false);
    // Even an empty payload refills the list, because the message serves as a signal and the names
    // come from what is already held.
    Receive(kFamilyListAck, Payload());
    EXPECT_EQ(Rows(CUserLists::kFamily), (std::vector<std::string>{"Cid", "Dancer", "Ann"}));
    EXPECT_EQ(Colour(CUserLists::kFamily, "Ann"), kGrey);
    // A move leaves the family's row as it was.
    Receive(kStatus, Payload().str("Cid").i32(8));
    EXPECT_EQ(Cell(CUserLists::kAllUsers, "Cid", CUserLists::kPlace), "008");
    // The status reached the list of all users, "008", while the family's row keeps the room it
    // was filled with.
    EXPECT_EQ(Cell(CUserLists::kFamily, "Cid", CUserLists::kPlace), "003");
}
