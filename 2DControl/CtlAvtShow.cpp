/*
 * Shows a 3D figure or item inside a 2D control, or a flat picture fitted into it. The model hangs
 * under a private root node: ApplyView places the model when it or the view changes, while Render
 * sets the root's place, turn and zoom at each draw. ShowItem decides from the item id's range
 * between a dressed mannequin, an item model and a picture. The mannequin skeletons are static and
 * shared by the controls, so CreateHierarchy has to run before GetMannequin can give one. Tick
 * keeps idle motions going, and mouse drags arrive in OnNotify through the control's own click
 * list.
 */
#include "2DControl/CtlAvtShow.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/Hierarchy.h"
#include "System/Mesh.h"
#include "System/QelException.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/SceneNode.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "world/Avatar.h"
#include "world/DressTable.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Radians in one degree: 90 times this is about 1.5708.
constexpr float kDegrees = 0.017453292f;
// In radians, about 30 degrees; ApplyView passes it as the pitch.
constexpr float kTilt = 0.523f;
constexpr int kSlots = CAvatar::kSlotCount;

// X has a scale of its own so that a close-up can be widened: the women's slot 5 uses 6.5 across
// against 5.8 for Y and Z.
struct SCloseUp {
    float x, y, z, scaleX, scaleYZ;
};
// Root placement that frames one part slot, by slot.
constexpr SCloseUp kMenCloseUps[kSlots] = {
    {0, -550, 0, 9, 9},     {0, -550, 0, 9, 9},   {0, -240, 0, 5.5f, 5.5f}, {0, -150, 0, 5.5f, 5.5f},
    {0, -400, 0, 10, 10},   {20, -50, 0, 5.8f, 5.8f}, {0, -600, 0, 10, 10}, {0, -600, 0, 10, 10},
    {0, -180, 0, 3, 3},     {0, -820, 0, 15, 15}, {0, 0, 0, 1, 1},
};
constexpr SCloseUp kWomenCloseUps[kSlots] = {
    {0, -500, 0, 9, 9},     {0, -500, 0, 9, 9},   {0, -220, 0, 5.5f, 5.5f}, {0, -150, 0, 5.5f, 5.5f},
    {0, -360, 0, 10, 10},   {15, -60, 0, 6.5f, 5.8f}, {0, -550, 0, 10, 10}, {0, -550, 0, 10, 10},
    {0, -195, 0, 3, 3},     {0, -770, 0, 15, 15}, {0, 0, 0, 1, 1},
};

// Woman first, then man in each pair, as the index pair * 2 + male in GetMannequin expects: pair 1
// for a man is entry 3, mshop0002.hrc.
const char* const kMannequinFiles[2 * CCtlAvtShow::kMannequinPairs] = {
    "wshop0001.hrc", "mshop0001.hrc", "wshop0002.hrc", "mshop0002.hrc", "wshop0003.hrc", "mshop0003.hrc",
};

constexpr const char* kAvatarFolder = "Datas\\Avatar.bin";
constexpr const char* kItemFolder = "Datas\\daoju.bin";

bool ValidSlot(int slot) { return slot >= 0 && slot < kSlots; }

const std::string& ViewName(std::int32_t id) { return GetDressTable().Find(id).viewName; }

// Falls back to 800 by 600 while no render system is ready, so that Render's bounds test still has
// a size to compare with.
void ScreenSize(std::int32_t& width, std::int32_t& height)
{
    width = 800;
    height = 600;
    const CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (render && render->IsReady()) {
        width = std::int32_t(render->GetPresentParameters().BackBufferWidth);
        height = std::int32_t(render->GetPresentParameters().BackBufferHeight);
    }
}

} // namespace

std::array<CHierarchy*, 2 * CCtlAvtShow::kMannequinPairs> CCtlAvtShow::s_mannequins{};
bool CCtlAvtShow::s_mannequinsLoaded = false;

CCtlAvtShow::CCtlAvtShow() : m_root(new CSceneNode)
{
    GetClickList().Add(MakeDelegate(this, &CCtlAvtShow::OnOwnClick));
}

CCtlAvtShow::~CCtlAvtShow()
{
    // The control owns model and partner itself, and deletes them before the root they hang under.
    DeleteModel();
    delete m_partner;
    m_partner = nullptr;
    delete m_root;
    delete m_pictureLabel;
}

bool CCtlAvtShow::Create(const char* background, const RECT* rect, CCtlBase* parent)
{
    // Without a rectangle the picture box keeps its empty default, and SetPicture then makes no
    // label.
    if (rect)
        m_pictureRect = m_viewRect = *rect;
    return CCtlStatic::Create(background, rect, parent, -1);
}

void CCtlAvtShow::CreateHierarchy()
{
    if (s_mannequinsLoaded)
        return;
    s_mannequinsLoaded = true;
    SetArcFolder(kAvatarFolder);
    CResourceMgr* resources = CResourceMgr::GetInstance();
    for (std::size_t i = 0; i < s_mannequins.size(); ++i) {
        s_mannequins[i] = resources ? resources->LoadHierarchy(kMannequinFiles[i]) : nullptr;
        if (!s_mannequins[i]) {
            // Cleared here as well, so that a failed load does not leave the archive folder set.
            ClearArcFolder();
            ThrowError(__FILE__, __LINE__, "Ctl2D::CCtlAvtShow::CreateHierarchy", "can't load %s",
                       kMannequinFiles[i]);
        }
    }
    ClearArcFolder();
}

void CCtlAvtShow::ReleaseHierarchy()
{
    // Taken by reference so that the array's own entries become null and GetMannequin returns null
    // again; resetting the flag lets CreateHierarchy load anew.
    for (CHierarchy*& skeleton : s_mannequins) {
        ReleaseResource(skeleton);
        skeleton = nullptr;
    }
    s_mannequinsLoaded = false;
}

CHierarchy* CCtlAvtShow::GetMannequin(int pair, bool male)
{
    if (pair < 0 || pair >= kMannequinPairs)
        return nullptr;
    return s_mannequins[std::size_t(pair * 2 + (male ? 1 : 0))];
}

void CCtlAvtShow::DeleteModel()
{
    delete m_model;
    m_model = nullptr;
}

void CCtlAvtShow::TakeModel(CAvatar* model, bool male)
{
    // Handing in the model already held does not delete it, so SetModel can be repeated to change
    // the sex or reset the view. A null model leaves the control empty.
    if (model != m_model)
        DeleteModel();
    m_model = model;
    m_male = male ? 1 : 0;
    if (m_model)
        m_root->AddChild(m_model);
    m_itemView = false;
    ApplyView();
    m_pitch = 0;
    m_yaw = 0;
    m_zoom = 1.0f;
}

void CCtlAvtShow::SetModelFromFile(const char* skeletonFile, bool male)
{
    DeleteModel();
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CHierarchy* skeleton = resources && skeletonFile ? resources->LoadHierarchy(skeletonFile) : nullptr;
    CAvatar* model = skeleton ? NewAvatar(skeleton) : nullptr;
    // Gives back the reference LoadHierarchy took, whether or not an avatar was made.
    // SetModelFromResource leaves its caller's skeleton alone instead.
    ReleaseResource(skeleton);
    TakeModel(model, male);
}

void CCtlAvtShow::SetModelFromResource(CHierarchy* skeleton, bool male)
{
    DeleteModel();
    TakeModel(skeleton ? NewAvatar(skeleton) : nullptr, male);
}

void CCtlAvtShow::SetModel(CAvatar* model, bool male) { TakeModel(model, male); }

void CCtlAvtShow::SetModelPair(CAvatar* model, CAvatar* partner, bool male)
{
    // The same partner passed again is kept; a different one, or null, replaces and deletes the
    // old.
    if (partner != m_partner) {
        delete m_partner;
        m_partner = partner;
        if (m_partner)
            m_root->AddChild(m_partner);
    }
    // Set before TakeModel, whose ApplyView must already see mode 3 to place the partner along
    // with the model.
    m_viewMode = 3;
    TakeModel(model, male);
}

void CCtlAvtShow::SetPartFromFile(int slot, const char* meshFile, bool scroll)
{
    if (!m_model || !ValidSlot(slot))
        return;
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CMesh* mesh = resources && meshFile && *meshFile ? resources->LoadMesh(meshFile) : nullptr;
    m_model->SetPart(slot, mesh, scroll);
    ReleaseResource(mesh);
}

void CCtlAvtShow::ChangePart(int slot, std::int32_t itemId, bool scroll)
{
    if (m_model)
        m_model->ChangePart(slot, itemId, scroll);
}

void CCtlAvtShow::DressAll()
{
    if (!m_model)
        return;
    // The base items fill just the first kBaseSlotCount slots, so parts in the later slots would
    // stay on if they were not emptied first.
    for (int slot = 0; slot < kSlots; ++slot)
        m_model->SetPart(slot, nullptr, false);
    const auto base = m_model->GetBaseItems();
    for (int slot = 0; slot < CAvatar::kBaseSlotCount; ++slot)
        SetPartFromFile(slot, ViewName(base[std::size_t(slot)]).c_str(), false);
}

// The id's range picks the preview: below 100000 a part worn by the mannequin, 100000 to 199999 an
// item model, 200000 to 299999 a picture, 600000 to 639999 one of three fixed models, above
// 1000000 a picture from MatchItems. An id outside these, such as 450000, leaves just the
// mannequin.
void CCtlAvtShow::ShowItem(std::int32_t itemId, bool male)
{
    if (m_model)
        m_model->ReleaseParts();
    // A preview shows one item: the picture of the one before goes too.
    SetPicture("");
    // Has to come before the range tests, where kNoItem would count as an id above 1000000.
    if (itemId == kNoItem)
        return;
    const DressEntry& entry = GetDressTable().Find(itemId);
    // Kinds from 100 up fold onto those below: 104 becomes 4 and stands on mannequin pair 1, as 4
    // does. Kind 5 takes pair 2 and the others pair 0.
    std::int32_t kind = entry.kind >= 100 ? entry.kind - 100 : entry.kind;

    // Loads the skeletons on first use; later calls return at once.
    CreateHierarchy();
    SetModelFromResource(GetMannequin(kind == 4 ? 1 : kind == 5 ? 2 : 0, male), male);
    const auto showPicture = [this](const char* folder, const std::string& name) {
        SetCurrentUIFolder(folder);
        SetPicture(name.c_str());
        if (m_pictureLabel)
            m_pictureLabel->SetVisible(true);
    };
    // The order matters: SetModelFromFile ends in TakeModel, which switches the item view off, so
    // it is turned on and applied afterwards. The mesh goes on last because SetPartFromFile needs
    // the new model.
    const auto showItemModel = [this](const std::string& file) {
        SetArcFolder(kItemFolder);
        SetModelFromFile("daoju.hrc", true);
        m_itemView = true;
        ApplyView();
        SetPartFromFile(1, file.c_str(), false);
    };

    if (itemId < 100000) {
        // The table does not know the item: the mannequin alone.
        if (entry.kind < 0)
            return;
        // There is no return here: these ids show their picture and then go on to dress the
        // mannequin like the rest.
        if (itemId >= 1421 && itemId <= 1432)
            showPicture("Item2D_Pack\\", entry.viewName);
        // The kind is itself the slot, except that 50 goes to slot 2, 57 to slot 7, and 51 to slot
        // 1 with slots 0, 6 and 7 emptied. SetPartFromFile ignores a kind that is no valid slot.
        int slot = kind;
        if (kind == 50) {
            slot = 2;
        } else if (kind == 51) {
            if (m_model)
                for (int emptied : {0, 6, 7})
                    m_model->SetPart(emptied, nullptr, false);
            SetArcFolder(kAvatarFolder);
            SetPartFromFile(1, entry.viewName.c_str(), false);
            return;
        } else if (kind == 57) {
            slot = 7;
        }
        SetArcFolder(kAvatarFolder);
        SetPartFromFile(slot, entry.viewName.c_str(), itemId >= 40000 && itemId <= 49999);
        // An item in slot 1 or 6 is shown with a fixed part in slot 0. Kind 51 has returned by
        // now, so its slot 0 stays empty.
        if (slot == 1 || slot == 6)
            SetPartFromFile(0, ViewName(male ? 900001 : 900007).c_str(), false);
        return;
    }
    if (itemId > 1000000) {
        showPicture("MatchItems\\", entry.viewName);
        return;
    }
    if (itemId < 200000) {
        showItemModel(entry.viewName);
        return;
    }
    if (itemId < 300000) {
        const CStateMgr* states = CStateMgr::GetInstance();
        // Without a state manager this is false and the plain folder is used.
        const bool shop = states && states->GetCurrentStateId() == kStateShop;
        showPicture(shop ? "Item2D_Pack_In_Shop\\" : "Item2D_Pack\\", entry.viewName);
        return;
    }
    if (itemId >= 600000 && itemId < 640000) {
        // The item's own viewName is not used here: 615000 shows the model of 100400, 625000 that
        // of 100796 and 635000 that of 100798.
        const std::int32_t fixed = itemId < 620000 ? 100400 : itemId < 630000 ? 100796 : 100798;
        showItemModel(ViewName(fixed));
    }
}

void CCtlAvtShow::SetPicture(const char* pictureName)
{
    delete m_pictureLabel;
    m_pictureLabel = nullptr;
    if (!pictureName || !*pictureName)
        return;
    std::uint32_t w = 0, h = 0;
    // The name is looked up in the current UI folder, so the folder must be set before SetPicture
    // is called. With no picture manager the size stays 0 and no label is made.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPicSize(CurrentUIFolder() + pictureName, w, h);
    const std::int64_t W = m_pictureRect.right - m_pictureRect.left;
    const std::int64_t H = m_pictureRect.bottom - m_pictureRect.top;
    // A picture that is not there, or a box without area, has no shape to
    // fit: no label rather than a division by zero.
    if (w == 0 || h == 0 || W <= 0 || H <= 0)
        return;
    RECT box{};
    // Compared as W * h > w * H so that no ratio is ever divided out.
    if (W * std::int64_t(h) > std::int64_t(w) * H) {
        // The control is wider in shape than the picture, so the height is filled and the width
        // follows: a 100 by 200 picture in a 300 by 200 control becomes 100 wide and runs from x
        // 100 to 200.
        const std::int64_t width = std::int64_t(w) * H / std::int64_t(h);
        box.left = std::int32_t((W - width) / 2);
        box.right = std::int32_t(box.left + width);
        box.bottom = std::int32_t(H);
    } else {
        // Here the width is filled: a 400 by 100 picture in a 200 by 200 control becomes 50 high
        // and runs from y 75 to 125. Equal shapes also come here and fill the whole box.
        const std::int64_t height = std::int64_t(h) * W / std::int64_t(w);
        box.top = std::int32_t((H - height) / 2);
        box.right = std::int32_t(W);
        box.bottom = std::int32_t(box.top + height);
    }
    auto label = std::make_unique<CCtlLabel>();
    // The picture is scaled into the fitted box, not cut from it.
    label->m_stretch = true;
    // Created without a parent, so this control has to update, draw and delete the label itself.
    // On failure the unique_ptr deletes it and m_pictureLabel stays null.
    if (!label->Create(pictureName, &box, nullptr, -1))
        return;
    m_pictureLabel = label.release();
}

void CCtlAvtShow::ApplyView()
{
    if (!m_model)
        return;
    if (m_itemView) {
        m_model->SetObjectPositionXYZ(0, -37, 0);
        // Arguments run about X, Y and Z: pitch, yaw, roll.
        m_model->SetRotationYawPitchRoll(0, 0, 0);
        return;
    }
    // Women stand 5 percent larger in modes 1 and 2; a man's scale is not touched.
    const float figureScale = m_male ? 1.0f : 1.05f;
    switch (m_viewMode) {
    case 0:
        m_model->SetRotationYawPitchRoll(kTilt, 0, 0);
        break;
    case 1:
        m_model->SetObjectPositionXYZ(0, -37, 0);
        if (!m_male)
            m_model->SetObjectScaleXYZ(figureScale, figureScale, figureScale);
        m_model->SetRotationYawPitchRoll(kTilt, 0, 0);
        break;
    case 2:
        m_model->SetObjectPositionXYZ(0, -37, 0);
        if (!m_male)
            m_model->SetObjectScaleXYZ(figureScale, figureScale, figureScale);
        break;
    case 3:
        m_model->SetObjectPositionXYZ(0, -37, 0);
        if (m_partner)
            m_partner->SetObjectPositionXYZ(0, -37, 0);
        break;
    default:
        break;
    }
}

void CCtlAvtShow::SetViewMode(std::uint8_t mode)
{
    m_viewMode = mode;
    ApplyView();
}

void CCtlAvtShow::SetItemView(bool itemView)
{
    m_itemView = itemView;
    ApplyView();
}

void CCtlAvtShow::SetPartIndex(std::uint8_t slot)
{
    if (ValidSlot(slot))
        m_partIndex = slot;
}

void CCtlAvtShow::SetMotion(std::int32_t group, bool play)
{
    m_motionGroup = group;
    m_playMotions = play;
}

void CCtlAvtShow::StartSpin(std::uint32_t intervalMs)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    m_spinStart = std::int32_t(timer ? timer->GetNow() : 0);
    m_spinInterval = std::int32_t(intervalMs);
}

void CCtlAvtShow::StopSpin()
{
    // Render and IsSpinning take -1 as no spin. Zero could not serve, since StartSpin stores it
    // when there is no timer.
    m_spinStart = -1;
    m_spinInterval = 0;
}

void CCtlAvtShow::TurnLeft()
{
    // One subtraction is enough for a yaw that starts below 360: 358 becomes 363, then 3. Drags in
    // OnNotify change the yaw without wrapping it.
    m_yaw += 5;
    if (m_yaw >= 360)
        m_yaw -= 360;
}

void CCtlAvtShow::TurnRight()
{
    m_yaw -= 5;
    if (m_yaw < 0)
        m_yaw += 360;
}

void CCtlAvtShow::Tick()
{
    UpdateTip();
    CMotionMgr* motions = CMotionMgr::GetInstance();
    if (m_playMotions && m_model && motions && m_model->GetSkeleton()) {
        const CAnimController* controller = m_model->GetSkeleton()->GetAnimController();
        // A new random motion is picked only after the last has stopped, which chains them into
        // idling. Modes 0 and 1 start none.
        if (!(controller->m_flags & CAnimController::kPlaying)) {
            if (m_viewMode == 2) {
                m_model->PlayMotion(motions->GetRandomMotion(m_motionGroup, m_male), false, true, 0, 0);
            } else if (m_viewMode == 3) {
                m_model->PlayMotion(motions->GetRandomMotion(m_motionGroup, m_male), true, false, 0, 0);
                // The partner's own controller is not asked: it gets a motion of the same group
                // for the other sex whenever the model's has ended.
                if (m_partner)
                    m_partner->PlayMotion(motions->GetRandomMotion(m_motionGroup, m_male ? 0 : 1), true, false, 0,
                                          0);
            }
        }
    }
    if (m_pictureLabel)
        m_pictureLabel->Update();
    const float w = float(m_rect.right - m_rect.left), h = float(m_rect.bottom - m_rect.top);
    m_viewRect.left = std::int32_t(m_x - w * (m_scaleX - 1) / 2);
    m_viewRect.top = std::int32_t(m_y - h * (m_scaleY - 1) / 2);
    m_viewRect.right = std::int32_t(m_x + w * m_scaleX);
    m_viewRect.bottom = std::int32_t(m_y + h * m_scaleY);
}

// Chooses the root's place and its scale before zoom: fixed for an item, SetPlacement's values
// outside mode 0, and the close-up table in mode 0. It needs a model, which Render checks first,
// because mode 0 asks it for its parts.
void CCtlAvtShow::PlaceRoot()
{
    if (m_itemView) {
        m_rootPosition = {0, 196, 0};
        m_rootScale = {5.5f, 5.5f, 5.5f};
        return;
    }
    if (m_viewMode != 0) {
        m_rootPosition = m_viewPosition;
        m_rootScale = {m_viewScale, m_viewScale, m_viewScale};
        return;
    }
    int slot = m_partIndex;
    if (slot == kFirstPart) {
        slot = 0;
        // With no part in any slot this ends at kSlots, which ValidSlot turns down below, so the
        // root keeps its last place.
        while (slot < kSlots && !m_model->GetPart(slot))
            ++slot;
    }
    if (!ValidSlot(slot) || !m_model->GetPart(slot))
        return;
    const SCloseUp& c = (m_male ? kMenCloseUps : kWomenCloseUps)[slot];
    m_rootPosition = {c.x, c.y, c.z};
    m_rootScale = {c.scaleX, c.scaleYZ, c.scaleYZ};
}

bool CCtlAvtShow::Render(CCtlElement* parent)
{
    // Cleared before any return, so that an earlier frame's rectangle is not reported for this
    // one.
    m_lastViewport = RECT{};
    if (!CCtlBase::Render(parent))
        return false;
    // Without a model the picture label is not drawn either; ShowItem sets up a mannequin before
    // it shows a picture.
    if (!m_model)
        return true;
    float x = 0, y = 0;
    // Positions are relative to the parent, so they are summed up the chain: x 10 in a panel at x
    // 200 gives 210.
    for (const CCtlBase* c = this; c; c = c->GetParent()) {
        x += c->m_x;
        y += c->m_y;
    }
    const RECT viewport{std::int32_t(x), std::int32_t(y),
                        std::int32_t(x) + (m_viewRect.right - m_viewRect.left),
                        std::int32_t(y) + (m_viewRect.bottom - m_viewRect.top)};
    PlaceRoot();

    // The spin advances at drawing, not in Tick, by at most one 5 degree step per draw. The stamp
    // passes through an unsigned copy and is written back.
    if (m_spinStart != -1) {
        if (const CFrameTimer* timer = CFrameTimer::GetInstance()) {
            std::uint32_t stamp = std::uint32_t(m_spinStart);
            if (CTimer::HasElapsed(*timer, stamp, std::uint32_t(m_spinInterval), 1))
                TurnLeft();
            m_spinStart = std::int32_t(stamp);
        }
    }

    const D3DXVECTOR3 yAxis(0, 1, 0), xAxis(1, 0, 0);
    D3DXQUATERNION yaw, pitch;
    D3DXQuaternionRotationAxis(&yaw, &yAxis, m_yaw * kDegrees);
    D3DXQuaternionRotationAxis(&pitch, &xAxis, m_pitch * kDegrees);
    // D3DX applies the first factor first: the figure turns about its upright axis and is then
    // tilted about the fixed X axis, so the tilt keeps its direction however far the figure is
    // turned.
    D3DXQuaternionMultiply(&m_root->m_localRotation, &yaw, &pitch);
    m_root->SetObjectPosition(m_rootPosition);
    // The zoom is multiplied in here and not stored in m_rootScale, which PlaceRoot may leave from
    // the last frame; stored, it would build up from draw to draw.
    m_root->SetObjectScaleXYZ(m_rootScale.x * m_zoom, m_rootScale.y * m_zoom, m_rootScale.z * m_zoom);
    // The rotation was written straight into the node, so the node is marked dirty by hand before
    // the update.
    m_root->m_dirty = 1;
    m_root->UpdateTransform(true);

    std::int32_t screenW = 0, screenH = 0;
    ScreenSize(screenW, screenH);
    CRender2D* renderer = CRender2D::GetInstance();
    // The model is drawn only if its viewport lies wholly on the screen: at a width of 800, one
    // from x 700 to 850 is skipped. The picture label does not depend on this test.
    const bool inside = viewport.left >= 0 && viewport.top >= 0 && viewport.right <= screenW &&
                        viewport.bottom <= screenH;
    if (renderer && inside) {
        const std::uint32_t layer = std::uint32_t(m_depth);
        renderer->DrawObject3D(&viewport, layer, m_model);
        if (m_viewMode == 3 && m_partner)
            renderer->DrawObject3D(&viewport, layer, m_partner);
        m_lastViewport = viewport;
    }
    if (m_pictureLabel)
        m_pictureLabel->Render(this);
    return true;
}

bool CCtlAvtShow::HandleInput(const InputEvent& event)
{
    // CCtlHandle gets no input while turning is off, so it starts no drag from it.
    if (!m_rotatable)
        return false;
    return CCtlHandle::HandleInput(event);
}

void CCtlAvtShow::OnNotify(int code, CCtlInput*, std::uint32_t param)
{
    const D3DXVECTOR2 point =
        ScreenToLocal(D3DXVECTOR2(float(param & 0xFFFF), float(param >> 16)));
    switch (code) {
    case kHandleLeftDrag: {
        // The offset counts from the grab point, so only its change since the last notice is
        // applied; the whole offset would be added again at each move. Going from 10 to 20 lowers
        // the yaw by 4 degrees.
        const float dx = point.x - GetLeftGrabX(), dy = point.y - GetLeftGrabY();
        m_yaw -= (dx - m_lastDragX) * 0.4f;
        m_pitch = std::clamp(m_pitch - (dy - m_lastDragY) * 0.4f, -30.0f, 15.0f);
        m_lastDragX = dx;
        m_lastDragY = dy;
        break;
    }
    case kHandleLeftDrop:
        // The next drag counts from a new grab point; an offset left over from this one would make
        // its first step jump.
        m_lastDragX = m_lastDragY = 0;
        break;
    case kHandleRightDrag: {
        const float dy = point.y - GetRightGrabY();
        // Dragging down by 100 takes 0.1 off the zoom, so 1.0 becomes 0.9.
        m_zoom = std::clamp(m_zoom - (dy - m_lastRightDragY) * 0.001f, 0.8f, 1.2f);
        m_lastRightDragY = dy;
        break;
    }
    case kHandleRightDrop:
        m_lastRightDragY = 0;
        break;
    default:
        break;
    }
}

namespace {

// The layout element "AvtShow": the common attributes only.
CCtlBase* CreateAvtShow(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    // Held by unique_ptr so that a failed Create deletes it; on success release passes ownership
    // to the caller.
    auto control = std::make_unique<CCtlAvtShow>();
    CXMLInterfacePharse::ReadName(attrs, *control);
    reader.ReadTip(attrs, *control);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    if (!control->Create(background ? background->c_str() : nullptr, &rect, parent))
        return nullptr;
    return control.release();
}

// A static object, so the element name is tied to its factory during static initialisation.
const CLayoutElementRegistrar s_avtShow("AvtShow", "CreateAvtShow", &CreateAvtShow);

} // namespace
