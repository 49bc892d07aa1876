/*
 * Shows a 3D stage whose buildings are pointed at and clicked through six invisible-to-the-stage
 * 2D controls. Hovering goes through Point and Unpoint, which start and stop stage motions; clicks
 * either open a window or go through Exit to another screen. OnUpdate ticks the windows and
 * deletes closed ones, and OnMessage passes messages to those open. Each window is an owned raw
 * pointer, null while closed. Once m_change has a change pending, no new window opens and no
 * second exit is accepted.
 */
#include "State/StateCommunity.h"

#include "2DControl/CtlBase.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "State/ScreenMsg.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/GameConfig.h"
#include "System/Model.h"
#include "System/RenderQueue.h"
#include "System/TextureMgrD3D.h"
#include "System/UIPicMgr.h"
#include "dialogs/FamilyDlg.h"
#include "dialogs/GamingDlg.h"
#include "dialogs/MailDlg.h"
#include "dialogs/MailMsg.h"
#include "dialogs/MerryDlg.h"
#include "dialogs/PlayerListMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/MailList.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "world/Stage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// PreLoad loads these folders and Leave unloads them from the same table, which keeps the two in
// step.
constexpr const char* kPictureFolders[] = {"StateCommunity\\", "MerryDlg\\", "FamilyDlg\\", "GamingDlg\\"};

const D3DXVECTOR3 kEye(280.83f, 250.0f, -724.04f);
const D3DXVECTOR3 kTarget(18.006f, 0.0f, 226.939f);

// Ties a 2D control to what it moves on the stage: props are object indices for GetObjectNode and
// GetObjectMotion, and flag is a pointer to a CStage member, so Point and Unpoint need no case for
// each building.
struct SBuilding {
    const char* control;
    std::vector<std::size_t> props;
    // The stage's pointed-at flag; the chapel has none.
    std::int32_t CStage::*flag;
};

// In the order of CStateCommunity::Building.
const SBuilding kBuildings[CStateCommunity::kBuildingCount] = {
    {"building", {10, 11, 12, 14}, &CStage::playzoneActive},
    {"exit", {}, &CStage::exitActive},
    {"family", {8}, &CStage::lampsActive},
    {"myhouse", {1}, &CStage::myhomeActive},
    {"ranking", {3}, &CStage::adActive},
    {"wedding", {4, 6}, nullptr},
};

} // namespace

CStateCommunity::CStateCommunity()
{
    m_entry.canAnswer = [this] { return !m_change.IsPending(); };
    // Goes through Exit like the clicks, so a change already pending wins over entering the room.
    m_entry.entered = [this] { Exit(kStateRoom); };

    SetArcFolder("Datas\\Loading.bin");
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        // The remainder plus one gives 1 to 4: a random 7 leaves 3 and picks "LoadingS_4.png".
        const std::string name = "LoadingS_" + std::to_string(std::rand() % 4 + 1) + ".png";
        if (const TextureHandle picture = textures->Load(name, 1, true, false))
            m_loadingPictures.push_back(picture);
    }
    SetArcFolder("Datas\\UI.bin");
    // Bottom right: a picture of 200 by 50 lands at 600, 550 on the 800 by 600 screen. If none was
    // loaded, index 0 is out of range and the call returns without drawing.
    DrawLoadingPicture(0, 2, 8);
}

CStateCommunity::~CStateCommunity() { DeleteDialogs(); }

void CStateCommunity::PreLoad()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->LoadPics(folder);
}

void CStateCommunity::Initialize()
{
    m_change.Cancel();
    m_pointed = -1;
    m_stage = std::make_unique<CStage>(kStageType);
    if (CRenderQueue* queue = CRenderQueue::GetInstance(); queue && queue->GetRoot() && m_stage->GetRoot())
        queue->GetRoot()->AddChild(m_stage->GetRoot());

    m_camera = std::make_unique<CCamera>();
    m_camera->InitFixed(kEye, kTarget);
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        cameras->ChangeCamera(m_camera.get());
        // The field of view is set on the manager, not on this camera, so it would outlast the
        // screen; Leave puts it back.
        cameras->SetFieldOfView(kFieldOfView);
        cameras->MarkProjectionsDirty();
    }

    // Sent before the interface is looked up, so it goes out even without a UI manager. OnMessage
    // hands the answer to CRoomEntry.
    if (CGameNetHandler* net = screen_ui::Net()) {
        CMsg request;
        mail_msg::WriteMailCheckReq(request, mail_msg::MailCheckForm::kCommunity);
        net->Send(&request, true, 0);
    }

    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    SetArcFolder("Datas\\UI.bin");
    ui->CreateMainScreen(kLayout);
    ui->CloseTopDialog();
    using Click = void (CStateCommunity::*)(int, CCtlBase*, std::uint32_t);
    // Index b picks the click here, the row of kBuildings and the entry of m_areas, so all three
    // must keep the order of Building.
    const Click clicks[kBuildingCount] = {&CStateCommunity::OnBuildingClick, &CStateCommunity::OnExitClick,
                                          &CStateCommunity::OnFamilyClick,   &CStateCommunity::OnMyHouseClick,
                                          &CStateCommunity::OnRankingClick,  &CStateCommunity::OnWeddingClick};
    for (int b = 0; b < kBuildingCount; ++b) {
        m_areas[b] = screen_ui::Find(kBuildings[b].control);
        // A control missing from the layout leaves a null area and that building cannot be pointed
        // at or clicked; the others still work.
        if (!m_areas[b])
            continue;
        m_areas[b]->GetClickList().Add(MakeDelegate(this, clicks[b]));
        m_areas[b]->GetHoverList().Add(MakeDelegate(this, &CStateCommunity::OnHover));
    }
    ui->ReverseFade();
}

void CStateCommunity::Leave()
{
    // With the stage gone Point and Unpoint return at once, so a late hover report cannot reach
    // freed nodes.
    m_stage.reset();
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        cameras->SetFieldOfView(D3DX_PI / 4);
        cameras->MarkProjectionsDirty();
        // Has to come before m_camera.reset(), or the manager would keep a pointer to a freed
        // camera. Another screen's camera is left alone.
        if (cameras->GetCurrentCamera() == m_camera.get())
            cameras->ChangeCamera(&cameras->GetDefaultCamera());
    }
    m_camera.reset();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        for (const char* folder : kPictureFolders)
            pictures->UnloadPics(folder);
    if (CMailList* mail = CMailList::GetInstance())
        mail->Clear();
    DeleteDialogs();
    for (CCtlBase*& area : m_areas)
        area = nullptr;
    m_pointed = -1;
}

// Runs from Leave and again from the destructor. Each pointer is nulled after its delete, so the
// second run deletes nothing twice.
void CStateCommunity::DeleteDialogs()
{
    delete m_merryDlg;
    m_merryDlg = nullptr;
    delete m_familyDlg;
    m_familyDlg = nullptr;
    delete m_gamingDlg;
    m_gamingDlg = nullptr;
    delete m_mailDlg;
    m_mailDlg = nullptr;
    m_entry.DeleteDialogs();
}

void CStateCommunity::Render()
{
    if (m_stage)
        m_stage->Render();
}

// --- pointing at the buildings

bool CStateCommunity::IsDialogOpen(int building) const
{
    // The other buildings lead straight to another screen and have no window. An open mailbox does
    // not count as the lottery's window.
    switch (building) {
    case kFamily: return m_familyDlg != nullptr;
    case kWedding: return m_merryDlg != nullptr;
    case kLottery: return m_gamingDlg != nullptr;
    default: return false;
    }
}

void CStateCommunity::OnHover(CCtlBase* sender, int code)
{
    for (int b = 0; b < kBuildingCount; ++b) {
        if (sender != m_areas[b])
            continue;
        // The list tells of a leave more than once; only the building
        // pointed at is let go.
        if (code == 0)
            Point(b);
        else
            Unpoint(b);
        return;
    }
}

void CStateCommunity::Point(int building)
{
    // Pointing again at the same building would restart its motions, and one whose window is open
    // does not react.
    if (!m_stage || m_pointed == building || IsDialogOpen(building))
        return;
    // Only one building is lit at a time, and an enter may arrive before the old building's leave.
    // Unpoint also sets the idle prop going again, so it must run before that prop is paused and
    // its time saved below.
    if (m_pointed != -1)
        Unpoint(m_pointed);
    for (const std::size_t prop : kBuildings[building].props)
        if (CModelNode* node = m_stage->GetObjectNode(prop))
            node->PlayMotion(m_stage->GetObjectMotion(prop), true, false, 0, 0);
    // The idle prop rests while a building is pointed at. Its time is kept so that Unpoint can go
    // on from there: paused at 1.5, it resumes at 1.5.
    if (CModelNode* idle = m_stage->GetObjectNode(kIdleProp))
        if (const CAnimController* controller = idle->PauseMotion())
            m_idleTime = controller->m_time;
    // A null member pointer must not be applied, hence the test. The get() is needed because
    // unique_ptr has no ->* operator.
    if (kBuildings[building].flag)
        m_stage.get()->*kBuildings[building].flag = 1;
    m_pointed = building;
}

void CStateCommunity::Unpoint(int building)
{
    // Does nothing unless this very building is pointed at, so callers need not check first.
    if (!m_stage || m_pointed != building)
        return;
    // Back to time 0, so the props rest in their starting pose and not wherever the pointer left
    // them.
    for (const std::size_t prop : kBuildings[building].props)
        if (CModelNode* node = m_stage->GetObjectNode(prop))
            if (CAnimController* controller = node->PauseMotion())
                controller->SetTime(0);
    if (CModelNode* idle = m_stage->GetObjectNode(kIdleProp)) {
        idle->PlayMotion(m_stage->GetObjectMotion(kIdleProp), true, false, 0, 0);
        // PauseMotion serves here to get at the controller. The playing flag is therefore set
        // again after the time is restored, so that the motion runs on.
        if (CAnimController* controller = idle->PauseMotion()) {
            controller->SetTime(m_idleTime);
            controller->m_flags |= CAnimController::kPlaying;
        }
    }
    if (kBuildings[building].flag)
        m_stage.get()->*kBuildings[building].flag = 0;
    m_pointed = -1;
}

// --- the frame

void CStateCommunity::OnUpdate()
{
    if (m_stage)
        m_stage->Update();
    if (m_merryDlg) {
        m_merryDlg->Tick();
        if (m_merryDlg->IsClosed()) {
            delete m_merryDlg;
            m_merryDlg = nullptr;
            Unpoint(kWedding);
        }
    }
    if (m_familyDlg) {
        m_familyDlg->Tick();
        if (m_familyDlg->IsClosed()) {
            delete m_familyDlg;
            m_familyDlg = nullptr;
            Unpoint(kFamily);
        }
    }
    if (m_gamingDlg) {
        m_gamingDlg->Tick();
        if (m_gamingDlg->IsClosed()) {
            // Asked before the delete, as the answer is needed after the window is gone.
            const bool toMail = m_gamingDlg->GoesToMail();
            delete m_gamingDlg;
            m_gamingDlg = nullptr;
            if (toMail && !m_mailDlg && !m_change.IsPending())
                m_mailDlg = new CMailDlg;
            // Matters when the mailbox opened this window: that way skips Unpoint, and the
            // building could be pointed at while only the mailbox was open.
            Unpoint(kLottery);
        }
    }
    // The mailbox the lottery handed over to hands back to it.
    if (m_mailDlg) {
        // A mailbox opened just above gets its first tick in this same frame; a lottery window
        // opened below waits for the next.
        m_mailDlg->Tick();
        if (m_mailDlg->IsClosed()) {
            delete m_mailDlg;
            m_mailDlg = nullptr;
            if (!m_gamingDlg && !m_change.IsPending())
                m_gamingDlg = new CGamingDlg;
        }
    }
    m_entry.Tick();
    // Ticked last, so a change requested earlier in this frame is already there to be handled.
    m_change.Tick();
}

void CStateCommunity::OnMessage(CMsg& message)
{
    // The ids only choose what the screen handles itself; the open windows below get every
    // message, listed or not.
    switch (message.GetID()) {
    case kMsgInviteAck: m_entry.OnInviteAck(message); break;
    case kMsgIntoRoomAck: m_entry.OnEnterRoomAck(message); break;
    case kMsgMailCheckAck: CRoomEntry::OnMailCheckAck(message); break;
    default: break;
    }
    // Each window reads the message from the payload's start, whatever was
    // read of it before.
    if (m_merryDlg) {
        message.Clear();
        m_merryDlg->OnMessage(message);
    }
    if (m_familyDlg) {
        message.Clear();
        m_familyDlg->OnMessage(message);
    }
    if (m_gamingDlg) {
        message.Clear();
        m_gamingDlg->OnMessage(message);
    }
    if (m_mailDlg) {
        message.Clear();
        m_mailDlg->OnMessage(message);
    }
}

// --- the buildings' clicks

void CStateCommunity::OnBuildingClick(int, CCtlBase*, std::uint32_t)
{
    // The mailbox blocks the click too, because closing it reopens the lottery window by itself.
    if (m_gamingDlg || m_mailDlg || m_change.IsPending())
        return;
    m_gamingDlg = new CGamingDlg;
    // Stops the building's motions; with the window now set, Point refuses this building until it
    // closes.
    Unpoint(kLottery);
}

void CStateCommunity::OnWeddingClick(int, CCtlBase*, std::uint32_t)
{
    if (m_merryDlg || m_change.IsPending())
        return;
    m_merryDlg = new CMerryDlg;
    Unpoint(kWedding);
}

void CStateCommunity::OnFamilyClick(int, CCtlBase*, std::uint32_t)
{
    if (m_familyDlg || m_change.IsPending())
        return;
    m_familyDlg = new CFamilyDlg;
    Unpoint(kFamily);
}

void CStateCommunity::OnExitClick(int, CCtlBase*, std::uint32_t) { Exit(kStateLobby); }

void CStateCommunity::OnMyHouseClick(int, CCtlBase*, std::uint32_t) { Exit(kStateMyHouse); }

void CStateCommunity::OnRankingClick(int, CCtlBase*, std::uint32_t)
{
    // The page is chosen only if this click's request was accepted, so a refused click leaves the
    // selector as it was.
    if (!Exit(kStateWeb))
        return;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_webPageSelector = kStatusBoardPage;
}

// The first request wins: later ones get false until it is no longer pending. The box is shown
// only for an accepted request.
bool CStateCommunity::Exit(std::int32_t next)
{
    if (m_change.IsPending() || !m_change.Request(next, true))
        return false;
    screen_ui::ShowBox(0, {});
    return true;
}

// The same way out as the "exit" building. That handler ignores its arguments, so zeros and null
// will do.
void CStateCommunity::OnEscape() { OnExitClick(0, nullptr, 0); }
