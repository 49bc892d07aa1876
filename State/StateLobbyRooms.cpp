// The lobby's room list: its five cells, the two views and the scroll bar,
// the list's answers and broadcasts, and the ways into a room (a double
// click, a locked room's password, the quick-join search) with the
// answers to them.
#include "State/StateLobby.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "State/ScreenMsg.h"
#include "dialogs/PasswordDlg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/RoomModes.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kNameColour = 0xFF373737;

using screen_ui::Show;

} // namespace

using screen_ui::FindRequired;

// Fills m_cells from the layout, where each control's name carries the cell number, and leaves the
// cells in their empty state until ShowRooms draws rooms into them. ShowCell relies on this having
// run, since it uses most of these pointers unchecked.
void CStateLobby::BindRoomCells()
{
    for (int i = 0; i < kCells; ++i) {
        const std::string n = std::to_string(i);
        Cell& c = m_cells[std::size_t(i)];
        c.frame = FindRequired<CCtl3StateButton>("roomchk" + n);
        c.selected = FindRequired("room_chk" + n);
        c.selectedMark = FindRequired("room_chk" + n + "_l");
        c.empty = FindRequired("emptyroom" + n);
        c.inUse = FindRequired("notemptyroom" + n);
        c.inUseWindow = FindRequired("notemptywin" + n);
        c.name = FindRequired<CCtlLabel>("roomname" + n);
        c.mode = FindRequired<CCtlLabel>("roommusic" + n);
        // The name joins cell and figure, so figure 3 of cell 2 is roomplayer2_3.
        for (int f = 0; f < RoomEntry::kFigures; ++f)
            c.figures[std::size_t(f)] = FindRequired("roomplayer" + n + "_" + std::to_string(f));
        c.lock = FindRequired("password" + n);
        c.level = FindRequired("roommusiclevel" + n);
        c.number = FindRequired<CCtlNumLabel>("roomnum" + n);
        c.waiting = FindRequired("roomstate" + n + "_waitting");
        c.playing = FindRequired("roomstate" + n + "_playing");
        c.players = FindRequired<CCtlNumLabel>("roomuser" + n);
        c.capacity = FindRequired<CCtlNumLabel>("roommaxuser" + n);
        c.keyboard = FindRequired("jianpan" + n);
        c.danceMat = FindRequired("tiaowutan" + n);
        c.diamond = FindRequired("Diamond" + n);
        c.ring = FindRequired("Ring" + n);

        // The cells share both handlers. OnCellClick tells them apart by sender, while
        // OnRoomDoubleClick looks for the frame that is ticked.
        c.frame->GetClickList().Add(MakeDelegate(this, &CStateLobby::OnCellClick));
        c.frame->GetDoubleClickList().Add(MakeDelegate(this, &CStateLobby::OnRoomDoubleClick));
        for (CCtlLabel* label : {c.name, c.mode}) {
            label->SetText("");
            label->SetTextColour(kNameColour);
        }
        for (CCtlBase* hidden : {c.waiting, c.playing, c.lock, c.keyboard, c.danceMat, c.diamond, c.ring, c.selected,
                                 c.selectedMark, c.inUseWindow, c.inUse})
            hidden->SetVisible(false);
        c.empty->SetVisible(true);
    }
}

// Unlike BindRoomCells, this stores nothing in m_cells and attaches no click handlers.
void CStateLobby::BindMatchRoomCells()
{
    // The server places the players in the match rooms: the cells are there
    // in the layout, emptied and hidden, and nothing fills them.
    for (int i = 0; i < kCells; ++i) {
        const std::string n = std::to_string(i);
        for (int f = 0; f < RoomEntry::kFigures; ++f)
            FindRequired("roomplayer" + n + "_" + std::to_string(f));
        for (const char* part : {"roommusiclevel", "roomnum", "roomuser", "roommaxuser"})
            FindRequired(part + n);
        for (const std::string& hidden : {"room_chk" + n, "room_chk" + n + "_l", "notemptywin" + n,
                                          "roomstate" + n + "_waitting", "roomstate" + n + "_playing",
                                          "password" + n, "room" + n})
            FindRequired(hidden)->SetVisible(false);
        for (const char* part : {"roomname", "roommusic"}) {
            auto* label = FindRequired<CCtlLabel>(part + n);
            label->SetText("");
            label->SetAlign(0);
            label->SetTextColour(kNameColour);
        }
    }
}

// The waiting view is the default: it holds whenever the show-all button is absent or not ticked.
bool CStateLobby::IsWaitingView() const { return !(m_showAll && m_showAll->IsTicked()); }

// Maps a cell to the entry it shows by adding the scroll offset: with m_firstShown at 10, cell 3
// shows entry 13 of the view in use. Returns null past the end. The waiting view already holds
// pointers, while the full view needs the address of its entry, so the result belongs to m_rooms
// and should not be kept across list changes.
const RoomEntry* CStateLobby::GetShownRoom(int cell) const
{
    const std::size_t index = std::size_t(m_firstShown) + std::size_t(cell);
    // Without this test a negative cell could wrap round to a real row of a scrolled list, as 5
    // plus -1 gives 4.
    if (cell < 0)
        return nullptr;
    if (IsWaitingView())
        return index < m_rooms.Waiting().size() ? m_rooms.Waiting()[index] : nullptr;
    return index < m_rooms.Rooms().size() ? &m_rooms.Rooms()[index] : nullptr;
}

// Draws the cells from the given row of the view in use. The row is stored in m_firstShown, which
// GetShownRoom reads, so it must be set before the loop.
void CStateLobby::ShowRooms(std::int32_t first)
{
    // The match lobby keeps its room list but shows none of it.
    if (m_form.match)
        return;
    const std::int32_t size =
        std::int32_t(IsWaitingView() ? m_rooms.Waiting().size() : m_rooms.Rooms().size());
    // The inner min stops at the last full screen and the outer max covers lists shorter than the
    // screen. With five cells, asking for row 10 of 12 gives 7, and any row of a list of 3 gives
    // 0.
    m_firstShown = std::max(0, std::min(first, size - kCells));
    for (int i = 0; i < kCells; ++i) {
        const RoomEntry* room = GetShownRoom(i);
        // The full view also lists rooms nobody uses, so there IsInUse decides whether the cell is
        // drawn as a room or as an empty slot.
        ShowCell(i, room, room && (IsWaitingView() ? room->state == RoomEntry::kWaiting : room->IsInUse()));
    }
}

// Draws one of three looks: a room in use, an unused room (an empty slot that still has its
// number), or, for a null room, an empty slot without one.
void CStateLobby::ShowCell(int cell, const RoomEntry* room, bool inUse)
{
    Cell& c = m_cells[std::size_t(cell)];
    // BindRoomCells sets the frame together with the cell's other controls, so this one test
    // stands for them all.
    if (!c.frame)
        return;
    // A cell past the end of the list shows an empty slot without a number.
    for (CCtlBase* part : {static_cast<CCtlBase*>(c.number), static_cast<CCtlBase*>(c.players),
                           static_cast<CCtlBase*>(c.capacity), c.level, screen_ui::Find("roomslash" + std::to_string(cell))})
        Show(part, room != nullptr);
    // Written for an unused room too, because its number and counts stay visible on the empty
    // slot.
    if (room) {
        c.number->SetNumber(std::int32_t(room->number));
        c.players->SetNumber(room->players);
        c.capacity->SetNumber(room->capacity);
        c.lock->SetVisible(room->IsLocked());
        c.mode->SetText(std::string(GetRoomModeName(room->mode, room->subMode)));
        // Women take the first figures, men the next, and the rest are empty: 2 women and 1 man
        // fill figures 0 and 1 as female and 2 as male.
        const int women = room->ShownWomen(), men = room->ShownMen();
        for (int f = 0; f < RoomEntry::kFigures; ++f)
            screen_ui::SetPicture(c.figures[std::size_t(f)],
                                  f < women ? m_femaleFigure : f < women + men ? m_maleFigure : m_emptyFigure);
    }
    if (room && inUse) {
        c.frame->SetEnabled(true);
        c.empty->SetVisible(false);
        c.inUse->SetVisible(true);
        c.inUseWindow->SetVisible(true);
        c.waiting->SetVisible(room->state == RoomEntry::kWaiting);
        c.playing->SetVisible(room->state == RoomEntry::kPlaying);
        c.name->SetText(room->name);
        c.name->SetAlign(room->ringKind);
        // Exactly one of the two device icons shows; any inputKind other than 1 counts as the
        // dance mat.
        c.keyboard->SetVisible(room->inputKind == 1);
        c.danceMat->SetVisible(room->inputKind != 1);
        c.ring->SetVisible(room->ringKind == RoomEntry::kRingRoom);
        c.diamond->SetVisible(room->ringKind == RoomEntry::kDiamondRoom);
        // A levelPicture of 3 or more gets the empty picture instead of being used as an index.
        screen_ui::SetPicture(c.level, room->levelPicture < 3 ? m_levelPictures[room->levelPicture] : m_emptyLevel);
        return;
    }
    c.frame->SetEnabled(false);
    c.empty->SetVisible(true);
    for (CCtlBase* hidden : {c.inUse, c.inUseWindow, c.keyboard, c.danceMat, c.diamond, c.ring})
        hidden->SetVisible(false);
    screen_ui::SetPicture(c.level, m_emptyLevel);
}

// Positions count rows and go straight to ShowRooms through OnRoomScroll. ShowRooms clamps them,
// so the maximum may exceed the last possible first row.
void CStateLobby::SetRoomScroll(std::int32_t maximum, std::int32_t position)
{
    if (!m_roomScroll)
        return;
    m_roomScroll->m_page = kCells;
    m_roomScroll->SetRange(0, maximum);
    m_roomScroll->SetPos(position);
    m_roomScroll->SetEnabled(true);
}

// Serves both view buttons and starts the chosen view at its top.
void CStateLobby::OnViewButton(int, CCtlBase* sender, std::uint32_t)
{
    if (!m_showWaiting || !m_showAll)
        return;
    const bool waiting = sender == m_showWaiting;
    // The ticks must change before ShowRooms runs, because IsWaitingView reads them to pick the
    // list.
    m_showWaiting->SetTicked(waiting);
    m_showAll->SetTicked(!waiting);
    SetRoomScroll(waiting ? std::int32_t(m_rooms.Waiting().size()) : CRoomList::kRoomCount - 1, 0);
    ShowRooms(0);
    // The button of the view in use is the hidden one.
    m_showWaiting->SetVisible(!waiting);
    m_showAll->SetVisible(waiting);
}

void CStateLobby::OnRoomScroll(CCtlBase*, int position) { ShowRooms(position); }

// Keeps a single cell chosen by unticking the others. The tick is what OnRoomDoubleClick later
// reads.
void CStateLobby::OnCellClick(int, CCtlBase* sender, std::uint32_t)
{
    for (Cell& c : m_cells) {
        const bool chosen = c.frame == sender;
        if (c.frame)
            c.frame->SetTicked(chosen);
        Show(c.selected, chosen);
        Show(c.selectedMark, chosen);
    }
}

void CStateLobby::OnRoomDoubleClick(CCtlBase*, std::uint32_t)
{
    // Ignored while a join request awaits its answer or a screen change is under way, so one room
    // is asked for at a time.
    if (m_joinPending || m_change.IsPending())
        return;
    int cell = -1;
    for (int i = 0; i < kCells && cell < 0; ++i)
        if (m_cells[std::size_t(i)].frame && m_cells[std::size_t(i)].frame->IsTicked())
            cell = i;
    const RoomEntry* shown = cell >= 0 ? GetShownRoom(cell) : nullptr;
    const RoomEntry* room = shown ? m_rooms.Find(shown->number) : nullptr;
    if (!room)
        return;
    if (room->IsLocked()) {
        // Nothing is sent yet, so m_joinPending stays clear. The number is kept rather than the
        // entry, which may change or go while the dialog is open.
        m_passwordRoom = room->number;
        if (!m_dialogs[kPasswordDlg])
            m_dialogs[kPasswordDlg] = new CPasswordDlg;
        return;
    }
    EnterRoom(room->number, "");
}

// Marks the join as pending. A plain refusal or the end of a quick join clears the mark; after an
// acceptance it stays set while the screen changes.
void CStateLobby::EnterRoom(std::uint32_t number, const char* password)
{
    room_invite::SendIntoRoomReq(number, password);
    m_joinPending = 1;
}

// Each call tries one more candidate. OnIntoRoomAck calls it again after a refusal, so the search
// runs from answer to answer until a room accepts or none is left.
void CStateLobby::RunQuickJoin()
{
    if (const auto room = m_quickJoin.Next(m_rooms)) {
        EnterRoom(*room, "");
        return;
    }
    m_joinPending = 0;
    screen_ui::ShowBox(1, gbk::FromUtf8("没找到符合条件的房间"));
}

void CStateLobby::OnRoomListMessage(CMsg& message)
{
    bool changed = false;
    switch (message.GetID()) {
    case kMsgRoomListAck:
        changed = m_rooms.OnRoomList(message, &m_filter);
        // The bar spans the view in use, as the view buttons set it.
        if (changed && m_roomScroll)
            SetRoomScroll(IsWaitingView() ? std::int32_t(m_rooms.Waiting().size()) : CRoomList::kRoomCount - 1,
                          m_roomScroll->GetPos());
        break;
    case kMsgRoomAddBC: changed = m_rooms.OnRoomAdd(message, &m_filter); break;
    case kMsgRoomUpdateBC: changed = m_rooms.OnRoomUpdate(message); break;
    case kMsgRoomDelBC: changed = m_rooms.OnRoomDelete(message); break;
    case kMsgRoomStateBC: changed = m_rooms.OnRoomState(message); break;
    default: break;
    }
    // Redraws from the same row, so a broadcast does not move the player's place; ShowRooms pulls
    // the row back if the list has shrunk.
    if (changed)
        ShowRooms(m_firstShown);
}

void CStateLobby::OnIntoRoomAck(CMsg& message)
{
    const screen_msg::IntoRoomAck ack = screen_msg::ReadIntoRoomAck(message);
    if (!ack.read)
        return;
    if (ack.status == 0) {
        m_quickJoin.Stop();
        RequestScreen(m_form.roomScreen, gbk::FromUtf8("进入房间中……"));
        return;
    }
    // During a quick join a refusal is not shown: the search moves on to its next room.
    if (m_quickJoin.IsActive()) {
        RunQuickJoin();
        return;
    }
    const std::string text = screen_msg::IntoRoomRefusalText(ack.code);
    // A code without a text shows no box, but the pending mark is still cleared below so the
    // player can try again.
    if (!text.empty())
        screen_ui::ShowBox(1, text);
    m_joinPending = 0;
}

void CStateLobby::OnCreateRoomAck(CMsg& message)
{
    const screen_msg::CreateRoomAck ack = screen_msg::ReadCreateRoomAck(message);
    if (ack.read && ack.status == 0)
        RequestScreen(m_form.roomScreen, gbk::FromUtf8("进入房间中……"));
}
