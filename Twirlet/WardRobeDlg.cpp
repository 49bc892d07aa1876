/*
 * Builds the wardrobe window out of several pictures kept between paints: the preview, the grid of
 * cells and the page numbers, which PaintBackground lays over the background. Models are drawn
 * into off-screen targets and read back into pictures, each pass running from BeginTarget through
 * drawing and EndScene to EndTarget and ReadBack. Items are rendered once by BuildWardrobe, while
 * the preview and the grid are redrawn on a timer as long as the window is visible. Trying an item
 * on only sends a request; the preview changes when the server's answers come in through
 * OnMessage. The targets must exist before BuildWardrobe runs, or it makes no item pictures.
 */
#include "Twirlet/WardRobeDlg.h"

#include "Lerko/Msg.h"
#include "System/ArcFile.h"
#include "System/Hierarchy.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/TextureMgrD3D.h"
#include "Twirlet/SkinLoader.h"
#include "Twirlet/TwirletCore.h"
#include "Twirlet/TwirletMsg.h"
#include "platform/D3DXMath.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kFolder = "UI_Twirl/WardRobeDlg/";
constexpr float kPi = 3.14159265f;
constexpr int kLeftButton = 1;
constexpr std::int32_t kFlaggedItemsFirst = 40000, kFlaggedItemsLast = 49999;
// The left and top edges of the cells in window coordinates, row by row. They must agree with the
// grid's rectangle: the last cell ends at 327 + 65 = 392, which is kGridX + kGridWidth, and at 146
// + 81 = 227, which is kGridY + kGridHeight.
constexpr int kCellX[CWardRobeDlg::kCellsPerPage] = {185, 256, 327, 185, 256, 327};
constexpr int kCellY[CWardRobeDlg::kCellsPerPage] = {60, 60, 60, 146, 146, 146};

// RenderItem applies the scale on all three axes and uses the height as the model's vertical
// position, so that the part worn at that height on the body comes before a camera aimed at the
// origin.
struct Placement {
    float scale, height;
};
// Kinds 0 to 10 (men's) and 100 to 110 (women's).
constexpr Placement kMenPlacements[11] = {{9.0f, -550}, {9.0f, -550}, {5.5f, -240}, {5.5f, -150},
                                          {10.0f, -400}, {5.8f, -50},  {10.0f, -600}, {10.0f, -600},
                                          {4.0f, -220},  {15.0f, -820}, {1.0f, 0}};
constexpr Placement kWomenPlacements[11] = {{9.0f, -500}, {9.0f, -500}, {5.5f, -220}, {5.5f, -150},
                                            {10.0f, -360}, {6.5f, -60},  {10.0f, -550}, {10.0f, -550},
                                            {4.0f, -220},  {15.0f, -770}, {1.0f, 0}};

bool IsPackItem(std::int32_t id) { return id >= CWardRobeDlg::kFirstPackItem && id <= CWardRobeDlg::kLastPackItem; }

// Goods (loudspeakers, message styles, cards...) have no avatar slot; their
// models lie in the item folder, on the item skeleton, as the bag shows them.
constexpr std::int32_t kFirstGood = 100000, kLastGood = 199999;
constexpr const char* kGoodsFolder = "Datas\\daoju.bin";
constexpr const char* kGoodsSkeleton = "daoju.hrc";
constexpr int kGoodsSlot = 1;
// The goods are a few tens of units across, about the item skeleton's root.
constexpr float kGoodsScale = 6.0f, kGoodsHeight = -12.0f;

// Both tests are needed: an id in the goods range that has a dress kind of its own is still
// treated as clothing.
bool IsGood(std::int32_t id, int kind) { return kind < 0 && id >= kFirstGood && id <= kLastGood; }

// Kinds 4 and 104 have skeletons of their own. Any other kind below 100, a negative one included,
// gets the men's common skeleton.
const char* ShopSkeletonOfKind(int kind)
{
    if (kind == 4)
        return "mshop0002.hrc";
    if (kind == 104)
        return "wshop0002.hrc";
    return kind >= 100 ? "wshop0001.hrc" : "mshop0001.hrc";
}

// Gives null when the manager or the texture is missing. BeginTarget refuses a null target, so a
// texture that could not be made ends in no picture rather than a failed draw.
std::shared_ptr<platform::D3D9Surface> SurfaceOf(TextureHandle handle)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const auto texture = textures != nullptr ? textures->GetD3DTexture(handle) : nullptr;
    return texture != nullptr ? texture->GetSurfaceLevel(0) : nullptr;
}

// Uses the renderer without a null check, so call it only after BeginTarget has given true. The
// angle of 45 degrees is vertical: at a distance of 220 the view is about 2 * 220 * tan(22.5) =
// 182 units high, and at 85 about 70 units. The aspect must follow the target's width over its
// height, or the picture comes out stretched.
void SetCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, float aspect)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, aspect, 5.0f, 750000.0f);
    render->SetViewMatrix(view);
    render->SetProjectionMatrix(&projection);
}

bool RenderReady()
{
    const CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    return render != nullptr && render->IsReady() && CTextureMgr::GetInstance() != nullptr;
}

} // namespace

CWardRobeDlg::CWardRobeDlg(CTwirletCore& core) : CSkinWindow(kWidth, kHeight), m_core(core) {}

// The timer's callback and the message delegate both hold this window, so both are taken away
// here. A window whose OnInitDialog never ran has no timer and no services, and skips those steps.
CWardRobeDlg::~CWardRobeDlg()
{
    if (m_timer != 0)
        platform::KillDeskTimer(m_timer);
    ReleaseTargets(false);
    DeletePreview();
    if (m_services != nullptr) {
        RemoveMsgListener(m_services->GetNetHandler(), new CMsgDelegate(this, &CWardRobeDlg::OnMessage));
        ReleaseSysServices();
    }
}

// The window owns the preview avatar. Pointers handed out by GetPreviewAvatar end here, and so
// with each BuildWardrobe; the null lets this be called again before a new avatar is made.
void CWardRobeDlg::DeletePreview()
{
    delete m_previewAvatar;
    m_previewAvatar = nullptr;
}

void CWardRobeDlg::OnInitDialog()
{
    const std::string folder = kFolder;
    m_mainCanvas = LoadSkin(folder + "WardRobe_MainBg.png");
    m_avatarCanvas = LoadSkin(folder + "WardRobe_AvtBg.png");
    m_gridCanvas = LoadSkin(folder + "WardRobe_WardRobeBg.png");
    m_pageCanvas = LoadSkin(folder + "WardRobe_PageBg.png");
    m_background = LoadSkin(folder + "WardRobe_Bg.png");
    m_backNormal = LoadSkin(folder + "WardRobe_Back_Normal.png");
    m_foreNormal = LoadSkin(folder + "WardRobe_Fore_Normal.png");
    m_backSelect = LoadSkin(folder + "WardRobe_Back_Select.png");
    // The canvases are drawn on; without their pictures they are made blank
    // at their sizes, so the window still shows the preview and the items.
    auto ensure = [](std::unique_ptr<platform::Picture>& canvas, int w, int h) {
        if (canvas == nullptr)
            canvas = platform::Picture::Create(w, h);
    };
    ensure(m_mainCanvas, kWidth, kHeight);
    ensure(m_avatarCanvas, kPreviewWidth, kPreviewHeight);
    ensure(m_gridCanvas, kGridWidth, kGridHeight);
    ensure(m_pageCanvas, kPageWidth, kPageHeight);

    // The flat picture's name comes from the dress table's view name, with a closing ".an" turned
    // into ".png": "x.an" gives "x.png". A name that ends otherwise is passed over, and that
    // item's entry stays null.
    for (std::int32_t id = kFirstPackItem; id <= kLastPackItem; ++id) {
        std::string name = "UI/Item2D_Pack/" + GetDressTable().Find(id).viewName;
        const std::size_t dot = name.rfind(".an");
        // npos is tested first because npos + 3 would wrap round to 2. The second test wants the
        // suffix at the very end, so "x.an2" is not changed.
        if (dot == std::string::npos || dot + 3 != name.size())
            continue;
        name.replace(dot, 3, ".png");
        m_packPictures[std::size_t(id - kFirstPackItem)] = LoadSkin(name);
    }

    const struct {
        COwnerDrawButton& button;
        const char* base;
        int x, y;
    } buttons[] = {{m_prev, "WardRobe_Pre", 306, 242},
                   {m_next, "WardRobe_Next", 373, 242},
                   {m_close, "WardRobe_Close", 373, 15},
                   {m_ok, "WardRobe_OK", 245, 239}};
    for (const auto& b : buttons) {
        b.button.LoadImages(folder + b.base, "png", 0);
        b.button.Place(b.x, b.y);
        AddControl(b.button);
    }
    // A double click is bound to the same turn as a click, so quick presses on the arrows also
    // move the page.
    m_prev.SetClicked([this] { OnPrevPage(); });
    m_prev.SetDoubleClicked([this] { OnPrevPage(); });
    m_next.SetClicked([this] { OnNextPage(); });
    m_next.SetDoubleClicked([this] { OnNextPage(); });
    m_close.SetClicked([this] { Hide(); });
    m_ok.SetClicked([this] { Hide(); });

    // Taken once here and given back in the destructor; the two calls must stay paired. m_services
    // staying null means there is no server to talk to, and TryOn then does nothing.
    m_services = GetSysServices();
    if (INetHandler* net = m_services != nullptr ? m_services->GetNetHandler() : nullptr)
        net->m_listeners.push_back(new CMsgDelegate(this, &CWardRobeDlg::OnMessage));

    // Creating the targets comes before the build, which draws into them. The render target in use
    // before is put back afterwards, since the device is shared with the companion's other
    // drawing.
    if (RenderReady()) {
        CRenderSysD3D* render = CRenderSysD3D::GetInstance();
        std::shared_ptr<platform::D3D9Surface> saved;
        render->GetRenderTarget(0, saved);
        CreateTargets(false);
        BuildWardrobe();
        if (saved != nullptr)
            render->SetRenderTarget(0, saved);
    } else {
        // Without a device BeginTarget refuses every target, so this build makes no item pictures
        // but still sets up the avatar, the picture slots and the page count.
        BuildWardrobe();
    }
    // Started last, so that the first tick finds the canvases, the targets and the item pictures
    // already set up.
    m_timer = platform::SetDeskTimer(kTimerMs, [this] { OnTimer(); });
}

// Makes the textures in pairs: a target to draw into and a texture of the same size and format to
// read it back into, as GetRenderTargetData demands. With targetsOnly just the two targets are
// made again, after a ReleaseTargets(true) that kept the read-back textures.
void CWardRobeDlg::CreateTargets(bool targetsOnly)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!RenderReady())
        return;
    m_avatarTargetTexture = textures->CreateNamed("WardRobeTarget1", kPreviewWidth, kPreviewHeight, 1, D3DFMT_A8R8G8B8);
    m_itemTargetTexture = textures->CreateNamed("WardRobeTarget2", kCellWidth, kCellHeight, 1, D3DFMT_A8R8G8B8);
    m_avatarTarget = SurfaceOf(m_avatarTargetTexture);
    m_itemTarget = SurfaceOf(m_itemTargetTexture);
    if (targetsOnly)
        return;
    m_avatarTexture = textures->CreateNamed("WardRobeAvatar", kPreviewWidth, kPreviewHeight, 2, D3DFMT_A8R8G8B8);
    m_itemTextures.clear();
    for (int i = 0; i < kItemPictures; ++i)
        m_itemTextures.push_back(
            textures->CreateNamed("WardRobeNo" + std::to_string(i), kCellWidth, kCellHeight, 2, D3DFMT_A8R8G8B8));
}

// Undoes CreateTargets. With targetsOnly the read-back textures stay, because Direct3D 9 asks only
// for resources such as render targets to be gone before a device is reset. The item pictures are
// copies in memory and are not touched either way.
void CWardRobeDlg::ReleaseTargets(bool targetsOnly)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    // If a pass is still open, the former target is bound again first, so that the device does not
    // go on drawing into a surface given up below.
    if (m_savedTarget != nullptr && render != nullptr && render->IsReady())
        render->SetRenderTarget(0, m_savedTarget);
    m_savedTarget.reset();
    // The surfaces go before the textures they belong to, since a surface still held keeps its
    // texture alive.
    m_avatarTarget.reset();
    m_itemTarget.reset();
    // The handle is zeroed even when the manager is already gone, so a second call finds nothing
    // left to release.
    auto release = [textures](std::uint32_t& handle) {
        if (textures != nullptr && handle != 0)
            textures->Release(handle);
        handle = 0;
    };
    release(m_avatarTargetTexture);
    release(m_itemTargetTexture);
    if (targetsOnly)
        return;
    release(m_avatarTexture);
    for (std::uint32_t& handle : m_itemTextures)
        release(handle);
    m_itemTextures.clear();
}

// After true the caller must call EndScene and then EndTarget; after false there is nothing to
// undo. Only one former target is remembered, so passes cannot be nested.
bool CWardRobeDlg::BeginTarget(const std::shared_ptr<platform::D3D9Surface>& target)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (target == nullptr || !RenderReady())
        return false;
    m_savedTarget.reset();
    render->GetRenderTarget(0, m_savedTarget);
    render->SetRenderTarget(0, target);
    // When the scene does not start, the target has already been switched, so EndTarget has to put
    // the former one back before giving up.
    if (!render->BeginScene()) {
        EndTarget();
        return false;
    }
    // Colour 0 has alpha 0 as well, so whatever the model does not cover stays transparent in the
    // picture read back.
    render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    return true;
}

// Does not end the scene; callers do that before. Dropping the saved surface also keeps
// ReleaseTargets from binding it a second time.
void CWardRobeDlg::EndTarget()
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (render != nullptr && m_savedTarget != nullptr)
        render->SetRenderTarget(0, m_savedTarget);
    m_savedTarget.reset();
}

// Copies the target into the read-back texture on the device's side, then locks that texture and
// copies its pixels into a picture. Call it after EndScene, with a texture of the target's own
// size and format. A failed step gives null. The pitch is handed on because a row may be longer
// than its pixels: 65 of them take 260 bytes, but the next row can start later.
std::unique_ptr<platform::Picture> CWardRobeDlg::ReadBack(const std::shared_ptr<platform::D3D9Surface>& target,
                                                          std::uint32_t texture, int width, int height)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const auto memory = textures->GetD3DTexture(texture);
    if (memory == nullptr || Failed(render->GetDevice()->GetRenderTargetData(target, memory->GetSurfaceLevel(0))))
        return nullptr;
    D3DLOCKED_RECT locked;
    if (Failed(memory->LockRect(0, locked, nullptr, D3DLOCK_READONLY)))
        return nullptr;
    // A copy at the lock's own pitch, made before the lock ends.
    auto picture =
        platform::Picture::FromPixels(width, height, static_cast<const std::uint32_t*>(locked.pBits), locked.Pitch);
    memory->UnlockRect(0);
    return picture;
}

// Starts the wardrobe afresh from the core's present user record and item list, and goes back to
// the first page. The core's record must exist, as it is used unchecked. Page buttons and message
// answers do not come through here, so the item pictures and the page count stay as this call left
// them.
void CWardRobeDlg::BuildWardrobe()
{
    DeletePreview();
    m_previewAvatar = BuildDressedAvatar(*m_core.GetUserInfo());
    const int sex = m_core.GetUserInfo()->sex;
    if (m_previewAvatar != nullptr && BeginTarget(m_avatarTarget)) {
        SetCamera({0, 31, -85}, {0, 31, 0}, 0.74333f);
        m_previewAvatar->UpdateTransform(true);
        m_previewAvatar->Draw();
        CRenderSysD3D::GetInstance()->EndScene();
        EndTarget();
    }
    SetAvatarAnimationSpeed(m_previewAvatar, 0.03f);
    PlayRestMotionOn(m_previewAvatar, sex);

    const int count = m_core.GetItemCount();
    m_itemPictures.clear();
    // Sized before the loop because RenderItem stores its picture by index; an item that is not
    // rendered leaves its entry null.
    m_itemPictures.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        RenderItem(i);
    m_pageStart = 0;
    m_page = 1;
    // Rounds up: 13 items give (13 + 5) / 6 = 3 pages and 12 give 2. An empty bag still counts as
    // one page.
    m_pages = std::max(1, (count + kCellsPerPage - 1) / kCellsPerPage);
    DrawPageNumbers();
}

// Women's kinds fold onto the men's through the remainder, so 107 gives slot 7 just as 7 does.
// Kinds 50, 51 and 57 share the slots of 2, 0 and 7 with either sex's prefix. What is left over,
// negative remainders included, falls to slot 0.
int CWardRobeDlg::SlotOfKind(int kind)
{
    const int slot = kind % 100;
    if (slot == 50)
        return 2;
    if (slot == 51)
        return 0;
    if (slot == 57)
        return 7;
    // Wings, bells and the other kinds up to 10 keep their own slots.
    return slot >= 0 && slot <= 10 ? slot : 0;
}

// The remainder picks the row and the full kind picks the table: 150 becomes row 2 of the women's,
// scale 5.5 and height -220. Kind 51 has no row and gets scale 1 at height 0. On false, scale and
// height keep the caller's values.
bool CWardRobeDlg::PlacementOfKind(int kind, float& scale, float& height)
{
    if (kind < 0)
        return false;
    int row = kind % 100;
    if (row == 50)
        row = 2;
    else if (row == 57)
        row = 7;
    // Kinds without a row of their own stand as they are.
    if (row < 0 || row > 10) {
        scale = 1.0f;
        height = 0;
        return true;
    }
    const Placement& p = (kind >= 100 ? kWomenPlacements : kMenPlacements)[row];
    scale = p.scale;
    height = p.height;
    return true;
}

// Draws one item on a shop skeleton into the shared item target and keeps a copy as its picture.
// Pack items are left out, as DrawItemPage shows their flat pictures. The entry in m_itemPictures
// must already exist.
void CWardRobeDlg::RenderItem(int index)
{
    const STwirletItem* item = m_core.GetItem(index);
    if (item == nullptr || IsPackItem(std::int32_t(item->itemId)) || !RenderReady() || m_itemTarget == nullptr)
        return;
    const std::int32_t id = std::int32_t(item->itemId);
    const DressEntry& entry = GetDressTable().Find(id);
    const bool good = IsGood(id, entry.kind);
    // The folder is chosen before the skeleton is loaded, because goods and clothes lie in
    // different archives.
    SetArcFolder(good ? kGoodsFolder : "Datas\\Avatar.bin");
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CHierarchy* skeleton =
        resources != nullptr ? resources->LoadHierarchy(good ? kGoodsSkeleton : ShopSkeletonOfKind(entry.kind)) : nullptr;
    if (skeleton == nullptr)
        return;
    CAvatar* model = NewAvatar(skeleton);
    // Our hold on the skeleton ends as soon as the model is built, which leaves only the model to
    // delete at the end.
    ReleaseResource(skeleton);
    model->ChangePart(good ? kGoodsSlot : SlotOfKind(entry.kind), id,
                      id >= kFlaggedItemsFirst && id <= kFlaggedItemsLast);
    if (BeginTarget(m_itemTarget)) {
        SetCamera({0, 0, -220}, {0, 0, 0}, 0.80247f);
        // The goods' placement is the starting value, and for a good the test below stops before
        // PlacementOfKind can overwrite it. An item with a negative kind that is not a good gets
        // neither, and keeps the model's own placement.
        float scale = kGoodsScale, height = kGoodsHeight;
        if (good || PlacementOfKind(entry.kind, scale, height)) {
            model->SetObjectScaleXYZ(scale, scale, scale);
            model->SetObjectPositionXYZ(0, height, 0);
        }
        model->UpdateTransform(true);
        model->Draw();
        CRenderSysD3D::GetInstance()->EndScene();
        EndTarget();
        // Items past the pool's end get pictures of their own.
        while (int(m_itemTextures.size()) <= index)
            m_itemTextures.push_back(CTextureMgr::GetInstance()->CreateNamed(
                "WardRobeNo" + std::to_string(m_itemTextures.size()), kCellWidth, kCellHeight, 2, D3DFMT_A8R8G8B8));
        m_itemPictures[std::size_t(index)] = ReadBack(m_itemTarget, m_itemTextures[std::size_t(index)], kCellWidth,
                                                      kCellHeight);
    }
    delete model;
}

// Null for an index outside the last build as well, so an item list that has grown since then does
// not read past the pictures.
const platform::Picture* CWardRobeDlg::ItemPicture(int index) const
{
    return index >= 0 && index < int(m_itemPictures.size()) ? m_itemPictures[std::size_t(index)].get() : nullptr;
}

void CWardRobeDlg::UpdatePreviewAvatar() { RedressAvatarParts(m_previewAvatar, *m_core.GetUserInfo()); }

// Draws the background's cut first, which wipes out the previous frame. If the avatar or the
// target is missing, the canvas is left with that background alone. The result reaches the window
// only when it is next painted.
void CWardRobeDlg::RenderPreview()
{
    if (m_avatarCanvas == nullptr)
        return;
    platform::Canvas canvas(*m_avatarCanvas);
    canvas.Clear();
    canvas.CopyPicture(m_background.get(), 0, 0, kPreviewX, kPreviewY, kPreviewWidth, kPreviewHeight);
    if (m_previewAvatar == nullptr || !BeginTarget(m_avatarTarget))
        return;
    SetCamera({0, 31, -85}, {0, 31, 0}, 0.74333f);
    m_previewAvatar->UpdateTransform(true);
    m_previewAvatar->Draw();
    CRenderSysD3D::GetInstance()->EndScene();
    // The target is named outright, so the copy may be made before EndTarget here and after it in
    // RenderItem; what matters is that the scene has ended.
    const auto picture = ReadBack(m_avatarTarget, m_avatarTexture, kPreviewWidth, kPreviewHeight);
    EndTarget();
    canvas.DrawPicture(picture.get(), 0, 0);
}

// Takes window coordinates. Both edges count, yet no two cells overlap: the first spans x 185 to
// 250 and the next starts at 256. The point (260, 150) lies in cell 4, while (253, 70) falls in
// the gap and gives -1.
int CWardRobeDlg::CellAt(int x, int y)
{
    for (int c = 0; c < kCellsPerPage; ++c)
        if (x >= kCellX[c] && x <= kCellX[c] + kCellWidth && y >= kCellY[c] && y <= kCellY[c] + kCellHeight)
            return c;
    return -1;
}

void CWardRobeDlg::DrawItemPage()
{
    if (m_gridCanvas == nullptr)
        return;
    platform::Canvas canvas(*m_gridCanvas);
    canvas.Clear();
    canvas.CopyPicture(m_background.get(), 0, 0, kGridX, kGridY, kGridWidth, kGridHeight);
    const SUserInfo& player = *m_core.GetUserInfo();
    const int hovered = CellAt(m_hoverX, m_hoverY);
    // The last page may hold fewer: with 13 items and a start of 12 one cell is drawn. If the list
    // has shrunk below the page's start the number is negative and the loop does not run.
    const int shown = std::min(kCellsPerPage, m_core.GetItemCount() - m_pageStart);
    for (int c = 0; c < shown; ++c) {
        // From window to canvas coordinates: cell 4 at (256, 146) is drawn at (71, 86).
        const int x = kCellX[c] - kGridX, y = kCellY[c] - kGridY;
        const STwirletItem* item = m_core.GetItem(m_pageStart + c);
        if (item == nullptr)
            continue;
        const std::int32_t id = std::int32_t(item->itemId);
        canvas.DrawPicture(m_backNormal.get(), x, y);
        if (IsPackItem(id)) {
            const platform::Picture* pack = m_packPictures[std::size_t(id - kFirstPackItem)].get();
            if (pack != nullptr)
                canvas.DrawPicture(pack, x, y, kCellWidth, kCellHeight, 0, 0, pack->Width(), pack->Height());
        } else {
            canvas.DrawPicture(ItemPicture(m_pageStart + c), x, y);
        }
        // Looked up by item id and not by bag position, so two items with the same id are both
        // shown as worn.
        const bool worn = std::find(player.wornItems.begin(), player.wornItems.end(), id) != player.wornItems.end();
        // The pointer wins over the worn state: a worn item under it gets the select frame.
        canvas.DrawPicture(c == hovered ? m_backSelect.get() : worn ? m_backNormal.get() : m_foreNormal.get(), x, y);
    }
}

// The timer does not redraw this canvas, so whatever changes m_page or m_pages has to call this
// itself.
void CWardRobeDlg::DrawPageNumbers()
{
    if (m_pageCanvas == nullptr)
        return;
    platform::Canvas canvas(*m_pageCanvas);
    canvas.Clear();
    canvas.CopyPicture(m_background.get(), 0, 0, kPageX, kPageY, kPageWidth, kPageHeight);
    // 12 points at the desktop's 96 dots per inch.
    constexpr int kTextPixels = 16;
    canvas.DrawText(std::to_string(m_page), 3, 4, kTextPixels, 0xFF000000);
    canvas.DrawText(std::to_string(m_pages), 24, 4, kTextPixels, 0xFF000000);
}

void CWardRobeDlg::PaintBackground(platform::Canvas& canvas)
{
    canvas.DrawPicture(m_background.get(), 0, 0);
    canvas.DrawPicture(m_avatarCanvas.get(), kPreviewX, kPreviewY);
    canvas.DrawPicture(m_gridCanvas.get(), kGridX, kGridY);
    canvas.DrawPicture(m_pageCanvas.get(), kPageX, kPageY);
}

void CWardRobeDlg::OnTimer()
{
    // The preview's rest motion and the pointed cell are for the window
    // alone: a hidden wardrobe renders and draws nothing, and catches up as
    // it shows again.
    if (!IsVisible())
        return;
    RenderPreview();
    DrawItemPage();
    Invalidate();
}

// The canvases may date from before the window was hidden; drawing them here spares the first
// paint an old picture.
void CWardRobeDlg::OnShow()
{
    RenderPreview();
    DrawItemPage();
}

// m_pageStart moves in whole pages and m_page follows it, so that m_page stays m_pageStart / 6 +
// 1. Both must change together.
void CWardRobeDlg::OnPrevPage()
{
    if (m_pageStart < kCellsPerPage)
        return;
    --m_page;
    m_pageStart -= kCellsPerPage;
    DrawPageNumbers();
    DrawItemPage();
    Invalidate();
}

void CWardRobeDlg::OnNextPage()
{
    // Asks the core for the present count: with 13 items a start of 6 may go on to 12, but from 12
    // the sum of 18 stops it.
    if (m_pageStart + kCellsPerPage >= m_core.GetItemCount())
        return;
    ++m_page;
    m_pageStart += kCellsPerPage;
    DrawPageNumbers();
    DrawItemPage();
    Invalidate();
}

// Sends the item's bag position, not its index in the list or its id. Nothing is changed here, so
// a refused or lost request leaves the preview as it was. Empty cells on the last page and a
// missing network do nothing.
void CWardRobeDlg::TryOn(int cell)
{
    const STwirletItem* item = m_core.GetItem(m_pageStart + cell);
    if (cell < 0 || cell >= kCellsPerPage || item == nullptr || m_services == nullptr)
        return;
    if (INetHandler* net = m_services->GetNetHandler()) {
        CMsg request;
        twirlet_msg::WriteItemEquipReq(request, item->position);
        net->Send(&request, true, 0);
    }
}

void CWardRobeDlg::OnMessage(CMsg* message)
{
    if (message == nullptr)
        return;
    if (message->GetID() == twirlet_msg::kPlayerInfoAck) {
        // Dresses the preview from the core's record and not from this message, so it shows
        // whatever the record holds at this moment.
        UpdatePreviewAvatar();
    } else if (message->GetID() == twirlet_msg::kItemEquipAck && m_services != nullptr) {
        // A message of its own: the listeners after this one still read the
        // answer as it came.
        if (INetHandler* net = m_services->GetNetHandler()) {
            // An answer to an equip request, whatever its result, is followed by asking for the
            // item list again.
            CMsg request;
            twirlet_msg::WriteEmptyReq(request, twirlet_msg::kItemListReq);
            net->Send(&request, true, 0);
        }
    }
}

// Only stores the place; the next timer tick redraws the grid with it. A place of (-1, -1) lies in
// no cell and so lights none.
void CWardRobeDlg::SetHover(int x, int y)
{
    m_hoverX = x;
    m_hoverY = y;
}

void CWardRobeDlg::OnMouseDown(int x, int y, int button, int clicks)
{
    // Trying on needs a double click with the left button. The press goes on to the base class in
    // either case, so its own handling is not lost.
    if (button == kLeftButton && clicks >= 2) {
        const int cell = CellAt(x, y);
        if (cell >= 0)
            TryOn(cell);
    }
    CSkinWindow::OnMouseDown(x, y, button, clicks);
}

void CWardRobeDlg::OnMouseMove(int x, int y)
{
    SetHover(x, y);
    CSkinWindow::OnMouseMove(x, y);
}

void CWardRobeDlg::OnMouseLeave()
{
    SetHover(-1, -1);
    CSkinWindow::OnMouseLeave();
}
