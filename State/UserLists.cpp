/*
 * Keeps the channel's user, friend, family and black lists in step with the server's answers. Bind
 * finds the four lists and their tabs and has to come before messages arrive; OnMessage then sends
 * each answer to a handler, which brings the player's record up to date before the rows, since
 * FillPresent and the family refill read from the record. Rows are found by the nickname in their
 * first cell. Entering and leaving players wait in a queue until the user list is complete. The
 * match flag selects the rules by which the match lobby differs.
 */
#include "State/UserLists.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/Delegate.h"
#include "State/ScreenMsg.h"
#include "System/UIPicMgr.h"
#include "game/FamilyInfo.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "world/DressTable.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint16_t kChannelEnterAck = 2026, kChannelLeaveAck = 2027, kUserStatusAck = 2028;
// Both ends count: 200000 and 299999 are badges with a picture of their own, 199999 and 300000 are
// not.
constexpr std::int32_t kBadgeFirst = 200000, kBadgeLast = 299999;
constexpr std::uint8_t kDanceMat = 0;

// Both tables are indexed by EList, so their order is tied to the enum's.
const char* const kListNames[CUserLists::kListCount] = {"AllUserList", "FriendList", "FamilyList", "BlackList"};
const char* const kTabNames[CUserLists::kListCount] = {"AllUserButton", "FriendButton", "FamilyButton",
                                                       "BlacklistButton"};

CPlayerMgr* Players() { return CPlayerMgr::GetInstance(); }

SUserInfo* FindPlayer(const std::string& nickname)
{
    CPlayerMgr* players = Players();
    return players ? players->FindPlayer(nickname) : nullptr;
}

using screen_ui::LocalPlayer;

TextureHandle Picture(const std::string& name)
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    return pictures ? pictures->GetPic(name) : 0;
}

// A cell in its column's font.
void SetCell(CCtlReportList* list, std::int32_t row, std::int32_t column, const std::string& text,
             std::uint32_t colour = 0)
{
    const auto& columns = list->GetColumns();
    const std::uint32_t font = std::size_t(column) < columns.size() ? columns[std::size_t(column)].font : 0;
    list->SetItemText(row, column, text.c_str(), font, colour);
}

// The nicknames of a list answer, as far as its bytes go.
std::vector<std::string> ReadNames(ByteReader& in)
{
    std::vector<std::string> names;
    const std::uint32_t count = game_msg::U32(in);
    // The count is only the sender's claim, so the bytes left decide: a count of 500 followed by
    // three names yields three. A name cut short is dropped.
    for (std::uint32_t i = 0; i < count && in.Ok() && in.Remaining() > 0; ++i) {
        std::string name = game_msg::Text(in, SUserInfo::kNameSize);
        if (!in.Ok())
            break;
        names.push_back(std::move(name));
    }
    return names;
}

// One row's cells written through the row itself, as SetCell and
// SetCellPicture write them (a text in its column's font, colour 0 meaning
// the column's): the channel's list fills hundreds of rows at once, and
// looking the row up again for every cell costs more than writing it. A
// list without columns gets its own calls, and their error.
class RowCells {
public:
    // Looks the row up once and keeps the pointer, so use the object straight away and build a new
    // one after rows are added or removed.
    RowCells(CCtlReportList* list, std::int32_t row)
        : m_list(list), m_index(row), m_row(list->FindRow(row)), m_columns(list->GetColumns())
    {
    }
    void Text(std::int32_t column, const std::string& text, std::uint32_t colour = 0)
    {
        if (m_columns.empty()) {
            SetCell(m_list, m_index, column, text, colour);
            return;
        }
        if (CCtlListCtrl::Cell* cell = At(column)) {
            const CCtlListCtrl::Column& look = m_columns[std::size_t(column)];
            cell->text = text;
            cell->font = look.font;
            cell->colour = colour != 0 ? colour : look.colour;
        }
    }
    void Picture(std::int32_t column, TextureHandle picture)
    {
        if (m_columns.empty()) {
            m_list->SetCellPicture(m_index, column, picture);
            return;
        }
        if (CCtlListCtrl::Cell* cell = At(column)) {
            cell->picture = picture;
            cell->animation.reset();
        }
    }

private:
    CCtlListCtrl::Cell* At(std::int32_t column) const
    {
        // The column has to exist both in the row and in the list, since the cell comes from one
        // and its look from the other. A row that was not found also ends here as null, and the
        // write is skipped.
        if (!m_row || column < 0 || std::size_t(column) >= m_row->cells.size() ||
            std::size_t(column) >= m_columns.size())
            return nullptr;
        return &m_row->cells[std::size_t(column)];
    }

    CCtlReportList* m_list;
    std::int32_t m_index;
    CCtlListCtrl::Row* m_row;
    const std::vector<CCtlListCtrl::Column>& m_columns;
};

// A new row at `at` (-1: the end) whose first cell, the nickname the row is
// found by, takes its column's font and colour: the layout keeps that column
// unseen.
std::int32_t NewRow(CCtlReportList* list, const std::string& nickname, std::int32_t at = -1)
{
    const std::int32_t row = at < 0 ? list->AddItem(nickname.c_str()) : list->InsertItem(at, nickname.c_str());
    if (row >= 0)
        RowCells(list, row).Text(CUserLists::kNameKey, nickname);
    return row;
}

// The source text is UTF-8 while the interface takes GBK, so literals are converted on the way.
void Box(const char* utf8) { screen_ui::ShowBox(1, gbk::FromUtf8(utf8)); }

} // namespace

CUserLists::CUserLists() = default;
CUserLists::~CUserLists() = default;

void CUserLists::Bind(const std::string& folder)
{
    // Pictures() builds its names from this folder once and caches the handles, so the folder has
    // to be set before the first row is filled.
    m_folder = folder;
    for (int i = 0; i < kListCount; ++i) {
        auto* list = screen_ui::Find<CCtlReportList>(kListNames[i]);
        m_lists[std::size_t(i)] = list;
        m_tabs[std::size_t(i)] = screen_ui::Find<CCtl3StateButton>(kTabNames[i]);
        if (m_tabs[std::size_t(i)])
            m_tabs[std::size_t(i)]->GetClickList().Add(MakeDelegate(this, &CUserLists::OnTabClick));
        if (!list)
            continue;
        // The match lobby's lists stand their cell pictures in the middle of
        // the row's height, but for the black list, and at the cell's left.
        if (m_match) {
            list->m_picAlignH = 0;
            if (i != kBlackList)
                list->m_picAlignV = CCtlReportList::kPicCentreY;
        }
        // Profiles open from all four lists, whispers never from the black list.
        list->GetRightClickList().Add(MakeDelegate(this, &CUserLists::OnRowRightClick));
        if (i != kBlackList)
            list->GetRowDoubleClickList().Add(MakeDelegate(this, &CUserLists::OnRowDoubleClick));
    }
    ShowList(kAllUsers);
}

void CUserLists::ShowList(EList shown)
{
    for (int i = 0; i < kListCount; ++i) {
        const bool on = i == shown;
        if (CCtlReportList* list = m_lists[std::size_t(i)]) {
            list->SetVisible(on);
            list->SetEnabled(on);
        }
        if (CCtl3StateButton* tab = m_tabs[std::size_t(i)])
            tab->SetTicked(on);
    }
    m_shown = shown;
}

void CUserLists::OnTabClick(int, CCtlBase* sender, std::uint32_t)
{
    for (int i = 0; i < kListCount; ++i) {
        if (!sender || sender != m_tabs[std::size_t(i)])
            continue;
        const CFriendNoticeQueue* notices = CFriendNoticeQueue::GetInstance();
        if (i == kFriends && notices && notices->GetCount() > 0) {
            // The notices come first; the tab stays as it was.
            m_tabs[kFriends]->SetTicked(m_shown == kFriends);
            if (onFriendNotices)
                onFriendNotices();
            return;
        }
        ShowList(EList(i));
        return;
    }
}

void CUserLists::OnRowRightClick(CCtlBase* sender, int row)
{
    auto* list = dynamic_cast<CCtlReportList*>(sender);
    std::string name;
    // The name comes from the hidden first cell, which refreshing a row does not rewrite, rather
    // than from the cell the player sees.
    if (!list || !list->GetCellText(row, kNameKey, name))
        return;
    m_selectedName = name;
    if (onProfile)
        onProfile(name);
}

void CUserLists::OnRowDoubleClick(CCtlBase* sender, int row)
{
    auto* list = dynamic_cast<CCtlReportList*>(sender);
    std::string name;
    if (!list || list == m_lists[kBlackList] || !list->GetCellText(row, kNameKey, name))
        return;
    // Set before the test for the player's own row, so that row becomes the selection too but
    // starts no whisper.
    m_selectedName = name;
    const SUserInfo* local = LocalPlayer();
    if (local && local->nickname == name)
        return;
    if (onWhisper)
        onWhisper(name);
}

// The lobby gets its word, a room from 0 to kLastRoom its number with leading zeros, and anything
// else an empty text. Room 7 becomes "007"; for room 123 the digits are 123 / 100 = 1, 12 % 10 = 2
// and 123 % 10 = 3. kLastRoom has to stay below 1000, or the first digit leaves the range of '0'
// to '9'.
std::string CUserLists::PlaceText(std::int32_t room)
{
    static const std::string lobby = gbk::FromUtf8("大厅");
    if (room == kLobbyRoom)
        return lobby;
    if (room < 0 || room > kLastRoom)
        return {};
    // Three digits without a formatter: the channel's list writes one for
    // every player.
    const char text[3] = {char('0' + room / 100), char('0' + room / 10 % 10), char('0' + room % 10)};
    return std::string(text, sizeof text);
}

// Picks one picture in order of rank: a badge, then the dance mat, then the blank mark. Only the
// all-users list uses the full rule; the others show no badge and get 0, no picture, for a player
// without a mat.
TextureHandle CUserLists::MarkOf(const SUserInfo& player, bool fullRule)
{
    if (fullRule) {
        const std::int32_t badge = player.activeItems[SUserInfo::kBadge].code;
        if (badge >= kBadgeFirst && badge <= kBadgeLast)
            return Picture("Item2D_PackUse\\" + GetDressTable().Find(badge).viewName);
    }
    if (player.inputKind == kDanceMat)
        return Pictures().danceMat;
    return fullRule ? Pictures().noMark : 0;
}

// Writes the cells of a player who is in the channel from his record, so the record has to be
// current before the call. The hidden name cell is left alone, as FindRow depends on it.
void CUserLists::FillPresent(EList which, std::int32_t row, const SUserInfo& player)
{
    CCtlReportList* list = m_lists[which];
    if (!list || row < 0)
        return;
    RowCells cells(list, row);
    cells.Text(kName, player.nickname, kPresentColour);
    cells.Picture(kName, MarkOf(player, which == kAllUsers));
    cells.Text(kPlace, PlaceText(player.roomNumber));
    cells.Text(kLevel, std::to_string(player.level));
    cells.Picture(kSex, player.sex == 1 ? Pictures().male : Pictures().female);
}

// The name is read back from the row itself, because a player who is away may have no record. The
// pictures are blanked only when the row showed a present player; a new row has none yet.
void CUserLists::FillAbsent(EList which, std::int32_t row, bool wasPresent)
{
    CCtlReportList* list = m_lists[which];
    std::string name;
    if (!list || !list->GetCellText(row, kNameKey, name))
        return;
    if (wasPresent) {
        list->SetCellPicture(row, kSex, Pictures().empty);
        list->SetCellPicture(row, kName, Pictures().empty);
    }
    SetCell(list, row, kLevel, {});
    SetCell(list, row, kPlace, {});
    SetCell(list, row, kName, name, kAbsentColour);
}

std::int32_t CUserLists::FindRow(EList which, const std::string& nickname) const
{
    return m_lists[which] ? m_lists[which]->FindItem(nickname.c_str()) : -1;
}

void CUserLists::DeleteRow(EList which, const std::string& nickname)
{
    const std::int32_t row = FindRow(which, nickname);
    if (row >= 0) {
        m_lists[which]->DeleteItem(row);
        Relayout(which);
    }
}

void CUserLists::Relayout(EList which)
{
    if (m_lists[which])
        m_lists[which]->UpdateScrollRange();
}

std::int32_t CUserLists::AppendByPresence(EList which, const std::string& nickname)
{
    CCtlReportList* list = m_lists[which];
    if (!list)
        return -1;
    const std::int32_t row = NewRow(list, nickname);
    const SUserInfo* player = FindPlayer(nickname);
    // Being known is not enough: the record of a player who left stays, with inUserList at 0.
    if (player && player->inUserList)
        FillPresent(which, row, *player);
    else
        FillAbsent(which, row, false);
    Relayout(which);
    return row;
}

std::int32_t CUserLists::InsertPresentAtTop(EList which, const SUserInfo& player)
{
    CCtlReportList* list = m_lists[which];
    if (!list)
        return -1;
    const std::int32_t row = NewRow(list, player.nickname, 0);
    FillPresent(which, row, player);
    Relayout(which);
    return row;
}

const CUserLists::SPictures& CUserLists::Pictures()
{
    // Looked up once, on the main thread, when the first row is filled.
    if (!m_pictures.loaded) {
        m_pictures.male = Picture(m_folder + "male.an");
        m_pictures.female = Picture(m_folder + "female.an");
        m_pictures.danceMat = Picture(m_folder + "twt.an");
        m_pictures.empty = Picture(m_folder + "empty.an");
        m_pictures.noMark = Picture("Item2D_PackUse\\empty.an");
        m_pictures.loaded = true;
    }
    return m_pictures;
}

bool CUserLists::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgUserListAck: OnUserList(message); return true;
    case kChannelEnterAck:
    case kChannelLeaveAck:
        // The rows are built only with the last part of the user list. A player entering or
        // leaving before that is queued, so that his change is applied to the finished list and in
        // the order it came.
        if (m_userListPending)
            m_waiting.push_back(message);
        else if (message.GetID() == kChannelEnterAck)
            OnChannelEnter(message);
        else
            OnChannelLeave(message);
        return true;
    case kUserStatusAck: OnUserStatus(message); return true;
    case kMsgFriendListAck: OnNameList(message, true); return true;
    case kMsgBlackListAck: OnNameList(message, false); return true;
    case kMsgFriendAddAck: OnAdded(message, true); return true;
    case kMsgBlackAddAck: OnAdded(message, false); return true;
    case kMsgFriendDelAck: OnRemoved(message, true); return true;
    case kMsgBlackDelAck: OnRemoved(message, false); return true;
    case kMsgFamilyListAck: {
        // The match lobby reads no field of it.
        ByteReader in = game_msg::PayloadOf(message);
        if (m_match || (game_msg::U8(in) != 0 && in.Ok()))
            RefillFamily();
        return true;
    }
    default: return false;
    }
}

void CUserLists::OnUserList(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    game_msg::U32(in);
    const std::uint8_t more = game_msg::U8(in);
    if (!in.Ok())
        return;
    m_userListPending = more;
    if (more)
        return;
    CCtlReportList* list = m_lists[kAllUsers];
    if (CPlayerMgr* players = Players(); players && list) {
        // A player listed before (by an earlier list) keeps his one row.
        const bool fresh = list->GetRowCount() == 0;
        for (const SUserInfo& player : players->Players()) {
            // On an empty list no name can be there from before, so the search is spared;
            // otherwise each player costs a lookup among the rows.
            if (!player.inUserList || (!fresh && list->FindItem(player.nickname.c_str()) >= 0))
                continue;
            FillPresent(kAllUsers, NewRow(list, player.nickname), player);
        }
        Relayout(kAllUsers);
    }
    while (!m_waiting.empty()) {
        // Oldest first: a player who entered and then left has to end up out of the list, not in
        // it. The message is copied out before the pop, which destroys the stored one.
        CMsg waiting = m_waiting.front();
        m_waiting.pop_front();
        waiting.Clear();
        if (waiting.GetID() == kChannelEnterAck)
            OnChannelEnter(waiting);
        else
            OnChannelLeave(waiting);
    }
}

void CUserLists::OnChannelEnter(CMsg& message)
{
    using namespace game_msg;
    ByteReader in = PayloadOf(message);
    SUserInfo record;
    record.nickname = Text(in, SUserInfo::kNameSize);
    record.level = U32(in);
    record.sex = U8(in);
    record.inputKind = U8(in);
    record.activeItems[SUserInfo::kBadge].code = I32(in);
    record.roomNumber = kLobbyRoom;
    record.inUserList = 1;
    CPlayerMgr* players = Players();
    // One test after all the reads is enough, because a failed read leaves the reader not Ok.
    // Nothing is stored from a message cut short or without a nickname.
    if (!in.Ok() || record.nickname.empty() || !players)
        return;
    SUserInfo* player = players->AddPlayer(record, false, false);
    if (!player)
        return;
    // The broadcast says how he plays now; the listed record may be older.
    player->inputKind = record.inputKind;
    player->roomNumber = kLobbyRoom;
    player->activeItems[SUserInfo::kBadge].code = record.activeItems[SUserInfo::kBadge].code;

    if (CCtlReportList* list = m_lists[kAllUsers]) {
        // An old row goes first, so that a repeated entry does not list the player twice and the
        // row count below is already without him.
        DeleteRow(kAllUsers, player->nickname);
        const SUserInfo* local = LocalPlayer();
        const bool isPartner = local && !local->coupleName.empty() && local->coupleName == player->nickname;
        // Row 0 is kept for the local player, whose mark RefreshLocalMark writes there. The
        // partner goes to row 1; a dance mat player goes to row 1 as well, or to row 2 when the
        // partner is in the channel; other players go to the end. The match lobby has no partner
        // rule.
        std::int32_t at = list->GetRowCount();
        if (m_match) {
            if (player->inputKind == kDanceMat)
                at = 1;
        } else if (isPartner) {
            at = 1;
        } else if (player->inputKind == kDanceMat) {
            const SUserInfo* partner = local && !local->coupleName.empty() ? FindPlayer(local->coupleName) : nullptr;
            at = partner && partner->inUserList ? 2 : 1;
        }
        // The list may be shorter than the wished place: with one row and place 2, min(2, 1) gives
        // 1, the end. On an empty list the place is 0.
        at = std::min(at, list->GetRowCount());
        FillPresent(kAllUsers, NewRow(list, player->nickname, at), *player);
        Relayout(kAllUsers);
    }
    if (const std::int32_t row = FindRow(kFriends, player->nickname); row >= 0) {
        // In the match lobby a friend keeps his row; elsewhere he moves to the top, where the
        // friends in the channel stand.
        if (m_match) {
            FillPresent(kFriends, row, *player);
        } else {
            DeleteRow(kFriends, player->nickname);
            InsertPresentAtTop(kFriends, *player);
        }
    }
    RefillFamily();
    if (const std::int32_t row = FindRow(kBlackList, player->nickname); row >= 0)
        FillPresent(kBlackList, row, *player);
}

void CUserLists::OnChannelLeave(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::string nickname = game_msg::Text(in, SUserInfo::kNameSize);
    SUserInfo* player = FindPlayer(nickname);
    if (!in.Ok() || !player)
        return;
    // The record's own spelling: rows are found byte for byte.
    const std::string listed = player->nickname;
    // Cleared before the rows are touched, as RefillFamily sorts the members by this flag. The
    // record stays with the player manager.
    player->inUserList = 0;
    DeleteRow(kAllUsers, listed);
    // These two lists hold players whether present or not, so the row stays and only changes its
    // look.
    for (const EList which : {kFriends, kBlackList})
        if (const std::int32_t row = FindRow(which, listed); row >= 0)
            FillAbsent(which, row, true);
    RefillFamily();
}

void CUserLists::OnUserStatus(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::string nickname = game_msg::Text(in, SUserInfo::kNameSize);
    const std::int32_t room = game_msg::I32(in);
    SUserInfo* player = FindPlayer(nickname);
    if (!in.Ok() || !player)
        return;
    player->roomNumber = room;
    for (const EList which : {kAllUsers, kFriends, kFamily})
        if (const std::int32_t row = FindRow(which, player->nickname); row >= 0 && !(m_match && which == kFamily)) {
            SetCell(m_lists[which], row, kName, player->nickname, kPresentColour);
            SetCell(m_lists[which], row, kPlace, PlaceText(room));
        }
}

void CUserLists::OnNameList(CMsg& message, bool friends)
{
    ByteReader in = game_msg::PayloadOf(message);
    if (game_msg::I32(in) != 0 || !in.Ok())
        return;
    const std::vector<std::string> names = ReadNames(in);
    const EList which = friends ? kFriends : kBlackList;
    CCtlReportList* list = m_lists[which];
    if (friends && !m_match)
        if (CPlayerMgr* players = Players())
            players->friendCount = std::int32_t(names.size());
    if (!list)
        return;
    list->Clear();
    // The match lobby keeps the order of the answer. Elsewhere present friends are each put at the
    // top, so they end up in reverse: of A, B and C with B absent, the rows grow as A, then A B,
    // then C A B.
    for (const std::string& name : names)
        if (m_match)
            AppendByPresence(which, name);
        else
            ListName(which, name);
    Relayout(which);
}

// An add or remove answer: its nickname when it says done, after the box
// that tells either way.
bool CUserLists::ReadAnswer(CMsg& message, const char* refused, const char* done, std::string& nickname)
{
    ByteReader in = game_msg::PayloadOf(message);
    nickname = game_msg::Text(in, SUserInfo::kNameSize);
    const std::int32_t status = game_msg::I32(in);
    // A broken answer says nothing about the outcome, so it shows no box and counts as not done.
    if (!in.Ok())
        return false;
    if (status != 0) {
        Box(refused);
        return false;
    }
    screen_ui::ShowBox(1, gbk::FromUtf8("已将") + nickname + gbk::FromUtf8(done));
    return true;
}

void CUserLists::ListName(EList which, const std::string& nickname)
{
    // Friends in the channel come first.
    const SUserInfo* player = FindPlayer(nickname);
    if (which == kFriends && player && player->inUserList)
        InsertPresentAtTop(kFriends, *player);
    else
        AppendByPresence(which, nickname);
}

void CUserLists::OnAdded(CMsg& message, bool friends)
{
    std::string nickname;
    if (!ReadAnswer(message, friends ? "添加好友失败或该用户已在好友列表中" : "添加黑名单失败或该用户已在黑名单中",
                    friends ? "添加到好友列表" : "添加到黑名单", nickname))
        return;
    const EList which = friends ? kFriends : kBlackList;
    if (friends && m_match) {
        // The friend's row comes with the whole list asked for again.
        screen_ui::SendEmpty(kMsgFriendListReq, true);
        DeleteRow(kBlackList, nickname);
        return;
    }
    // A second answer for the same name does not list it twice.
    DeleteRow(which, nickname);
    if (friends)
        if (CPlayerMgr* players = Players())
            ++players->friendCount;
    ListName(which, nickname);
    // A name is meant to stand on one of the two lists at a time, so adding it here takes its row
    // off the other.
    DeleteRow(friends ? kBlackList : kFriends, nickname);
}

void CUserLists::OnRemoved(CMsg& message, bool friends)
{
    std::string nickname;
    if (!ReadAnswer(message, friends ? "删除好友失败" : "删除黑名单失败", friends ? "从好友列表删除" : "从黑名单中删除",
                    nickname))
        return;
    // The match lobby does not edit the friend rows itself but asks for the list again; a black
    // list removal is handled below in both lobbies.
    if (friends && m_match) {
        screen_ui::SendEmpty(kMsgFriendListReq, true);
        return;
    }
    DeleteRow(friends ? kFriends : kBlackList, nickname);
    if (friends)
        if (CPlayerMgr* players = Players())
            --players->friendCount;
}

void CUserLists::RefillFamily()
{
    CCtlReportList* list = m_lists[kFamily];
    const CFamilyInfo* family = CFamilyInfo::GetInstance();
    // Emptied before the test for a family, so that the match lobby shows no old members once
    // there is none.
    if (m_match && list)
        list->Clear();
    if (!list || !family || family->Info().name.empty())
        return;
    if (m_match) {
        RefillFamilyKnown();
        return;
    }
    // Always from empty: the refill adds every member the family record holds.
    list->Clear();
    // Members in the channel are listed at once and the absent ones after them: A absent, B and C
    // present gives B, C, A. The pointers refer to names inside the family record, which has to
    // stay unchanged until the second loop ends.
    std::vector<const std::string*> absent;
    for (const SFamilyMember& member : family->Info().members) {
        const SUserInfo* player = FindPlayer(member.name);
        if (player && player->inUserList)
            FillPresent(kFamily, NewRow(list, member.name), *player);
        else
            absent.push_back(&member.name);
    }
    for (const std::string* name : absent)
        FillAbsent(kFamily, NewRow(list, *name), false);
    Relayout(kFamily);
}

void CUserLists::RefillFamilyKnown()
{
    // The members the player manager knows, those in the channel first;
    // each member's cells are set on his own new row.
    CCtlReportList* list = m_lists[kFamily];
    const CFamilyInfo* family = CFamilyInfo::GetInstance();
    // Two passes over the members, first for those present, then for the absent; a member without
    // a player record appears in neither. RefillFamily has already checked the list and the
    // family, which are used here untested.
    for (const bool present : {true, false})
        for (const SFamilyMember& member : family->Info().members) {
            const SUserInfo* player = FindPlayer(member.name);
            if (!player || (player->inUserList != 0) != present)
                continue;
            if (present)
                FillPresent(kFamily, NewRow(list, member.name), *player);
            else
                FillAbsent(kFamily, NewRow(list, member.name), false);
        }
    Relayout(kFamily);
}

void CUserLists::RefreshLocalMark(const SUserInfo& local)
{
    CCtlReportList* list = m_lists[kAllUsers];
    // Row 0 is taken to be the local player's own; with no rows there is none to mark.
    if (!list || list->GetRowCount() == 0)
        return;
    const std::int32_t badge = local.activeItems[SUserInfo::kBadge].code;
    TextureHandle mark = 0;
    if (badge != kNoItem)
        mark = Picture("Item2D_PackUse\\" + GetDressTable().Find(badge).viewName);
    else
        mark = local.inputKind == kDanceMat ? Pictures().danceMat : Pictures().noMark;
    list->SetCellPicture(0, kName, mark);
}
