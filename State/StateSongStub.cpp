/*
 * Turns the room's state into a message box and waits for the player to dismiss it. Initialize
 * builds the screen and ties the box's result to OnBoxClosed, which shares BackToRoom with Escape.
 * BackToRoom only files a request in m_change, and OnUpdate must keep ticking it for the request
 * to progress. Leave then clears the controls and sends the server its message.
 */
#include "State/StateSongStub.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "game/RoomModes.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "platform/Gbk.h"

namespace {

constexpr std::uint16_t kReturnRoomReq = 3013;

} // namespace

std::string CStateSongStub::Summary()
{
    const CRoomState* room = CRoomState::GetInstance();
    // Without a room the text is empty, yet Initialize still shows the box, so there is a way
    // back.
    if (!room)
        return {};
    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
    // The title below is read up to the first zero byte, so the array must end in one.
    song.caption.back() = '\0';
    // A song the list does not name is told by its number.
    const std::string title = song.caption[0] ? std::string(song.caption.data()) : "#" + std::to_string(room->musicId);
    // Only the literals are converted to GBK; the title, mode and dancer names are appended byte
    // for byte.
    std::string text = gbk::FromUtf8("歌曲演奏还没有加入这个版本的客户端\n歌曲: ") + title;
    const std::int32_t mode = GameModeIndex(room->roomMode, room->subMode, room->modeRule);
    text += gbk::FromUtf8("\n模式: ");
    // The sign is tested before the cast, which would turn -1 into a huge index; an index outside
    // the table leaves the mode blank.
    if (mode >= 0 && std::size_t(mode) < RoomModeNames.size())
        text += std::string(RoomModeNames[std::size_t(mode)]);
    text += gbk::FromUtf8("\n舞者:");
    for (const std::string& name : room->dancerNames)
        if (!name.empty())
            text += " " + name;
    text += gbk::FromUtf8(room->chartHeader ? "\n谱面已收到" : "\n谱面未收到");
    return text;
}

void CStateSongStub::Initialize()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    ui->ClearMainScreen();
    if (CCtlStatic* root = ui->GetLayer(IUIMgr::kMainLayer)) {
        // A one-pixel control on the main layer passes key releases to the manager; it has to be
        // made after ClearMainScreen.
        auto* escape = new CCtlStatic;
        const RECT pixel{0, 0, 1, 1};
        escape->Create(nullptr, &pixel, root, 0);
        escape->GetKeyUpList().Add(MakeDelegate(ui, &CQelUIMgr::OnScreenKeyUp));
    }
    ui->EnableMainScreen(true);
    if (ui->IsFading())
        ui->ReverseFade();
    screen_ui::ShowBox(1, Summary());
    // Fetched after ShowBox, so the delegate joins the box now showing.
    if (CMessageBoxDlg* box = ui->GetMessageBox())
        box->GetResultList().Add(MakeDelegate(this, &CStateSongStub::OnBoxClosed));
}

void CStateSongStub::Leave()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ClearMainScreen();
    screen_ui::SendEmpty(kReturnRoomReq, true);
    if (CRoomState* room = CRoomState::GetInstance())
        room->acceptRoomMessages = 1;
}

void CStateSongStub::OnUpdate() { m_change.Tick(); }

void CStateSongStub::OnBoxClosed(int) { BackToRoom(); }

void CStateSongStub::BackToRoom()
{
    // Closing the box and pressing Escape can both arrive; while one request is pending, the
    // second is dropped.
    if (!m_change.IsPending())
        m_change.Request(kStateRoom, false);
}
