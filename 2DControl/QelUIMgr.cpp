/*
 * Builds the 2D interface from XML layouts, one control tree per layer, and drives it each frame.
 * Initialize must come first, since it makes the layers and the renderer that the rest works on. A
 * frame then passes through HandleInput, Update and the separate drawing passes, each bracketed by
 * Begin2D and End2D. Opening a dialog clears its layer, reads the layout, may disable the layers
 * below and adds a shade; closing enables them again. Dialog content and message boxes that are
 * dropped go to retired lists, which the next Update or Shutdown frees. Controls and effects enter
 * and leave the name maps under one mutex.
 */
#include "2DControl/QelUIMgr.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/DlgBase.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/UIFolder.h"
#include "System/FrameNow.h"
#include "System/HwBufferMgrD3D.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "System/Render2D.h"
#include "System/RenderSysD3D.h"
#include "State/StateBase.h"
#include "System/Timer.h"
#include "game/Banner.h"
#include "game/StateMgr.h"
#include "platform/D3D9Device.h"

#include <algorithm>

namespace {

// The virtual screen every layout is laid out in.
constexpr std::int32_t kScreenWidth = 800, kScreenHeight = 600;
// Depth covered by one band. Begin2D turns band 0 into the z range 0 to 1024 and band 1 into -1024
// to 0.
constexpr float kBandDepth = 1024;
constexpr std::int32_t kLayerDepth[IUIMgr::kLayerCount] = {0, 0, 2000, 3000, 4000, 5000, 6000};
constexpr std::uint32_t kEscapeKey = 1;

// The layout of each screen number that builds its main screen from one.
constexpr const char* kScreenLayouts[] = {
    "",
    "Login\\QelLogin.xml",
    "LobbySel\\QelLobbySel.xml",
    "Lobby\\QelLobby.xml",
    "MatchLobby\\QelLobby.xml",
    "Room\\QelRoom.xml",
    "Room\\QelRoom.xml",
    "",
    "",
};

// "解析xml文件错误！\n请安装IE6.0或以上版本,  或者安装微软XML Parser(MSXML) 3.0的最新版本。"
constexpr const char* kLayoutError =
    "\xBD\xE2\xCE\xF6xml\xCE\xC4\xBC\xFE\xB4\xED\xCE\xF3\xA3\xA1\n\xC7\xEB\xB0\xB2\xD7\xB0IE6.0\xBB\xF2\xD2\xD4"
    "\xC9\xCF\xB0\xE6\xB1\xBE,  \xBB\xF2\xD5\xDF\xB0\xB2\xD7\xB0\xCE\xA2\xC8\xEDXML Parser(MSXML) 3.0\xB5\xC4"
    "\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA1\xA3";

// Keeps the trailing separator and accepts either slash: "Room\\QelRoom.xml" gives "Room\\", and a
// bare file name gives an empty string. The argument must not be null, so callers test the layout
// first.
std::string FolderOf(const char* file)
{
    const std::string path(file);
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

CQelUIMgr::CQelUIMgr() = default;

// Members die in reverse order of declaration, so the name maps and their mutex would go before
// m_layers. Emptying the layers here lets dying controls still take their names out of live maps.
// The dialogs on the stack are only pointers and are not deleted.
CQelUIMgr::~CQelUIMgr()
{
    Shutdown();
    m_dialogs.clear();
}

// The renderer is made and published before the first control. The tip detach matters on a
// repeated call: replacing the old tip layer with tips still attached would delete controls that
// belong to others.
void CQelUIMgr::Initialize()
{
    m_render2D = std::make_unique<CRender2D>();
    CRender2D::SetInstance(m_render2D.get());

    m_defaultEdit = std::make_unique<CCtlEdit>();
    m_defaultEdit->AddEditFlags(CCtlEdit::kHiddenDefault);
    const RECT editRect{0, 0, 50, 50};
    m_defaultEdit->Create(nullptr, &editRect, nullptr, 0);
    m_defaultEdit->SetEnabled(false);
    m_defaultEdit->SetVisible(false);
    m_defaultEdit->SetSingleLine(false);
    m_defaultEdit->GetEditCore()->SetLimit(50);

    if (m_layers[kTipLayer])
        m_layers[kTipLayer]->DetachChildren();
    for (auto& layer : m_layers)
        layer = std::make_unique<CCtlStatic>();
    // Both shades were children of the layers just replaced, so the old pointers must not survive
    // them.
    m_dialogShade = m_topDialogShade = nullptr;
    for (CCtlStatic*& panel : m_panels) {
        panel = new CCtlStatic;
        m_layers[kPanelLayer]->AddChild(panel);
    }
    const RECT screen{0, 0, kScreenWidth, kScreenHeight};
    for (int layer : {kDialogLayer, kPopMenuLayer, kTipLayer})
        m_layers[std::size_t(layer)]->Create(nullptr, &screen, nullptr, 0);
}

// Takes things down in dependency order: borrowed tips are detached, the layers go with their
// trees, then the raw pointers into those trees are cleared. The renderer goes last, after every
// control that could use it. A second call finds only nulls and empty lists.
void CQelUIMgr::Shutdown()
{
    if (m_layers[kTipLayer])
        m_layers[kTipLayer]->DetachChildren();
    for (auto& layer : m_layers)
        layer.reset();
    m_panels.fill(nullptr);
    m_dialogShade = m_topDialogShade = nullptr;
    // No later Update can be counted on to free the retired objects, so the current box is retired
    // and the lists are emptied at once.
    RetireMessageBox();
    DeleteRetired();
    m_defaultEdit.reset();
    // Another renderer may have been published since; only our own is withdrawn.
    if (CRender2D::GetInstance() == m_render2D.get())
        CRender2D::SetInstance(nullptr);
    m_render2D.reset();
}

bool CQelUIMgr::IsLoading()
{
    const CStateMgr* states = CStateMgr::GetInstance();
    return states && states->IsLoading();
}

bool CQelUIMgr::HandleInput(const InputEvent& event)
{
    if (IsLoading())
        return true;
    // Both flags belong to this one event. Clearing m_escapeHandled here lets the first Escape
    // control reached act, and makes those on lower layers skip the same key.
    m_walkingInput = true;
    m_escapeHandled = false;
    bool taken = false;
    for (int layer = kTipLayer; layer > kBackgroundLayer; --layer) {
        CCtlStatic* root = m_layers[std::size_t(layer)].get();
        if (!root)
            continue;
        taken = root->HandleInputTree(event);
        // The panels see what the main screen took.
        if (taken && layer != kMainLayer)
            break;
    }
    m_walkingInput = false;
    return taken;
}

// Clearing the pointer at once turns the text, item and button calls into no-ops, while the object
// itself stays valid until DeleteRetired runs.
void CQelUIMgr::RetireMessageBox()
{
    if (m_messageBox)
        m_retiredBoxes.push_back(m_messageBox);
    m_messageBox = nullptr;
}

// Retired objects are freed first, before this pass calls into any control. Whatever is retired
// during the pass therefore lives until the following Update, so a handler that closes its own
// dialog can return normally.
void CQelUIMgr::Update()
{
    DeleteRetired();
    const bool loading = IsLoading();
    for (int layer = 0; layer < kLayerCount; ++layer)
        if (CCtlStatic* root = m_layers[std::size_t(layer)].get(); root && (layer == kBackgroundLayer || !loading))
            root->Update();
    if (!m_messageBox || loading)
        return;
    m_messageBox->Tick();
    // A closed box takes the whole top dialog layer with it, and that call also enables the layers
    // below and retires the box.
    if (m_messageBox->IsClosed())
        CloseTopDialogScreen();
}

// The matrix is kept in m_projection, so GetProjection reports the pass set up last. Passing 600
// as bottom and 0 as top is what makes y grow downwards. Without a render system nothing is set,
// the 2D renderer included.
void CQelUIMgr::Begin2D(int band)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!render)
        return;
    render->SetViewMatrix(D3DXMATRIX());
    D3DXMatrixOrthoOffCenterLH(&m_projection, 0, float(kScreenWidth), float(kScreenHeight), 0,
                               -kBandDepth * float(band), -kBandDepth * float(band) + kBandDepth);
    render->SetProjectionMatrix(&m_projection);
    render->SetLighting(false);
    render->SetDepth(false, false);
    render->SetAlphaTest(kCmpAlways, 0);
    render->SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    render->SetTextureAddress(0, kAddressClamp);
    if (m_render2D) {
        m_render2D->SetBatching(false);
        m_render2D->Reset();
    }
}

void CQelUIMgr::End2D()
{
    // Flushed before the address mode changes, so that anything still queued is drawn with
    // clamping.
    if (m_render2D)
        m_render2D->Flush();
    if (CRenderSysD3D* render = CRenderSysD3D::GetInstance())
        render->SetTextureAddress(0, kAddressWrap);
}

void CQelUIMgr::RenderBackground()
{
    Begin2D(1);
    if (CCtlStatic* root = m_layers[kBackgroundLayer].get())
        root->Render(nullptr);
    End2D();
}

void CQelUIMgr::RenderPanels()
{
    if (IsLoading())
        return;
    Begin2D(1);
    if (CCtlStatic* root = m_layers[kPanelLayer].get())
        root->Render(nullptr);
    End2D();
}

// Starts at the main layer because layers 0 and 1 have passes of their own. Ascending order paints
// tips over everything else in the trees. The bulletin board and banner come last and are drawn
// during loading too.
void CQelUIMgr::Render()
{
    Begin2D(0);
    if (!IsLoading())
        for (int layer = kMainLayer; layer < kLayerCount; ++layer)
            if (CCtlStatic* root = m_layers[std::size_t(layer)].get())
                root->Render(nullptr);
    if (CBulletinBoard* board = CBulletinBoard::GetInstance())
        board->Draw();
    if (CBanner* banner = CBanner::GetInstance())
        banner->Draw();
    End2D();
}

// Relies on the alpha blending set by Begin2D, so it must be called between Begin2D and End2D. If
// the device, buffer or lock is missing, nothing is drawn.
void CQelUIMgr::DrawFadeQuad(std::uint8_t alpha)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    CHwBufferMgr* buffers = CHwBufferMgr::GetInstance();
    platform::D3D9Device* device = render ? render->GetDevice() : nullptr;
    if (!render || !buffers || !device)
        return;
    CHwVtxBufferD3D* vb = buffers->GetDynamicVB(SVertexColor::s_format);
    if (!vb)
        return;
    render->SetWorldMatrix(D3DXMATRIX());
    render->SetTexture(0, 0);
    render->SetVertexBuffer(0, vb);
    device->SetFVF(VertexFormatTable::Get(SVertexColor::s_format).fvf);
    std::uint32_t first = 0;
    auto* out = static_cast<SVertexColor*>(vb->LockAppend(first, 4));
    if (!out)
        return;
    // Alpha sits in the top byte over zero red, green and blue: 128 gives 0x80000000,
    // half-transparent black.
    const std::uint32_t colour = std::uint32_t(alpha) << 24;
    const float w = float(kScreenWidth), h = float(kScreenHeight);
    // Strip order: top left, top right, bottom left, bottom right. Four vertices make the two
    // triangles drawn below, starting at the index that LockAppend reported.
    out[0] = SVertexColor{0, 0, 0, colour};
    out[1] = SVertexColor{w, 0, 0, colour};
    out[2] = SVertexColor{0, h, 0, colour};
    out[3] = SVertexColor{w, h, 0, colour};
    vb->Unlock();
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first, 2);
}

// Draws the alpha worked out on the previous call, then computes the next one, so a new fade shows
// its starting alpha for one frame.
void CQelUIMgr::RenderFade()
{
    Begin2D(0);
    if (m_fadeActive) {
        DrawFadeQuad(m_fadeAlpha);
        const CFrameTimer* frame = CFrameTimer::GetInstance();
        // Unsigned subtraction stays right when the millisecond counter wraps. Without a frame
        // timer the elapsed time is 0 and the fade stands still.
        const std::uint32_t elapsed = (frame ? frame->GetNow() : m_fadeStart) - m_fadeStart;
        // A duration of 0 always ends here, so the division below never sees a zero divisor.
        if (elapsed >= m_fadeDuration) {
            if (m_fadeToBlack) {
                // Held black until stopped or replaced.
                m_fadeDone = true;
                m_fadeAlpha = 255;
                // Drawn again over the older alpha, so the screen is already fully black in the
                // frame where m_fadeDone turns true.
                DrawFadeQuad(255);
            } else {
                // A finished fade from black leaves m_fadeDone false; its end shows through
                // IsFading.
                m_fadeActive = false;
            }
        } else {
            const std::uint32_t part = m_fadeToBlack ? elapsed : m_fadeDuration - elapsed;
            // With a 1000 ms fade at 250 ms, a fade to black gives 250 * 255 / 1000 = 63 and a
            // fade from black 750 * 255 / 1000 = 191. The 64-bit product keeps long fades from
            // overflowing.
            m_fadeAlpha = std::uint8_t(std::uint64_t(part) * 255 / m_fadeDuration);
        }
    }
    End2D();
}

void CQelUIMgr::StartFadeOut(std::uint32_t ms)
{
    m_fadeActive = true;
    m_fadeToBlack = true;
    m_fadeDone = false;
    m_fadeAlpha = 0;
    m_fadeDuration = ms;
    m_fadeStart = FrameNow();
}

// A screen held black still counts as running, so this is how it is brought back. The duration of
// the earlier fade is reused, and the new one starts from full black whatever alpha had been
// reached.
bool CQelUIMgr::ReverseFade()
{
    if (!m_fadeActive)
        return false;
    m_fadeToBlack = false;
    m_fadeAlpha = 255;
    m_fadeDone = false;
    m_fadeStart = FrameNow();
    return true;
}

// Reports done even if no fade was running, and leaves the last alpha in place.
void CQelUIMgr::StopFade()
{
    m_fadeActive = false;
    m_fadeDone = true;
}

void CQelUIMgr::StartFadeIn(std::uint32_t ms)
{
    m_fadeActive = true;
    m_fadeToBlack = false;
    m_fadeDone = false;
    m_fadeAlpha = 255;
    m_fadeDuration = ms;
    m_fadeStart = FrameNow();
}

CCtlBase* CQelUIMgr::GetTipLayer() const { return m_layers[kTipLayer].get(); }

// The layer only borrows the tip. Its depth is set after the tip is added.
void CQelUIMgr::ShowTip(float x, float y, CCtlBase* tip)
{
    CCtlStatic* layer = m_layers[kTipLayer].get();
    if (!tip || !layer)
        return;
    tip->m_x = x;
    tip->m_y = y;
    layer->AddChild(tip);
    layer->SetDepth(kLayerDepth[kTipLayer]);
}

void CQelUIMgr::HideTip()
{
    if (CCtlStatic* layer = m_layers[kTipLayer].get())
        layer->DetachChildren();
}

CCtlStatic* CQelUIMgr::GetLayer(int index) const
{
    return index >= 0 && index < kLayerCount ? m_layers[std::size_t(index)].get() : nullptr;
}

CCtlStatic* CQelUIMgr::GetPanel(int index) const
{
    return index >= 0 && index < kPanelCount ? m_panels[std::size_t(index)] : nullptr;
}

// The order is checked in full before anything moves: sixteen entries, all in range and none
// repeated, can only be a permutation.
bool CQelUIMgr::SetPanelOrder(const int order[kPanelCount])
{
    CCtlStatic* layer = m_layers[kPanelLayer].get();
    if (!layer || !order)
        return false;
    std::array<bool, kPanelCount> seen{};
    for (int k = 0; k < kPanelCount; ++k) {
        if (order[k] < 0 || order[k] >= kPanelCount || seen[std::size_t(order[k])])
            return false;
        seen[std::size_t(order[k])] = true;
    }
    // Children are kept oldest first: the first in the chain is the last.
    std::vector<CCtlBase*> chain;
    // Filled backwards, so order[0] is pushed last and ends up at the back of the child list. With
    // order[0] = 3, panel 3 becomes the last child.
    for (int k = kPanelCount; k-- > 0;)
        chain.push_back(m_panels[std::size_t(order[k])]);
    // Anything else on the layer stays behind the panels, as it was.
    std::vector<CCtlBase*> others;
    for (CCtlBase* child : layer->m_children)
        if (std::find(chain.begin(), chain.end(), child) == chain.end())
            others.push_back(child);
    others.insert(others.end(), chain.begin(), chain.end());
    layer->m_children.swap(others);
    return true;
}

// The Escape control and the shade count as children too, so even a layout without controls of its
// own can leave a layer with content.
bool CQelUIMgr::HasContent(int layer) const
{
    const CCtlStatic* root = GetLayer(layer);
    return root && root->GetChildCount() != 0;
}

// Three kinds of emptying: tips are detached because others own them, the two dialog layers are
// retired, and the rest are deleted at once. A handler of a control on one of those other layers
// must therefore not clear its own layer.
void CQelUIMgr::ClearLayer(int layer)
{
    CCtlStatic* root = GetLayer(layer);
    if (!root)
        return;
    if (layer == kTipLayer)
        root->DetachChildren();
    else if (layer == kDialogLayer || layer == kTopDialogLayer)
        RetireChildren(root);
    else
        root->DeleteChildren();
    if (layer == kDialogLayer)
        m_dialogShade = nullptr;
    if (layer == kTopDialogLayer)
        m_topDialogShade = nullptr;
}

// Names are removed for the whole subtree, but only the direct children are kept for deletion,
// since each takes its own children along. A panel with two buttons loses three names and adds one
// entry to the list.
void CQelUIMgr::RetireChildren(CCtlStatic* root)
{
    std::vector<CCtlBase*> pending;
    for (std::size_t k = 0; k < root->GetChildCount(); ++k)
        pending.push_back(root->GetChild(k));
    // Gone from the names at once, so that the next layout's controls are
    // the ones found; the objects themselves live until the next update.
    for (std::vector<CCtlBase*> walk = pending; !walk.empty();) {
        CCtlBase* control = walk.back();
        walk.pop_back();
        OnControlDestroyed(control);
        for (std::size_t k = 0; k < control->GetChildCount(); ++k)
            walk.push_back(control->GetChild(k));
    }
    root->DetachChildren();
    m_retiredControls.insert(m_retiredControls.end(), pending.begin(), pending.end());
}

// Each list is swapped into a local first, so a destructor that retires something more adds to the
// emptied member and does not disturb the loop.
void CQelUIMgr::DeleteRetired()
{
    // Boxes first: their destructors may still look at their controls' names.
    std::vector<CMessageBoxDlg*> boxes;
    boxes.swap(m_retiredBoxes);
    for (CMessageBoxDlg* box : boxes)
        delete box;
    std::vector<CCtlBase*> controls;
    controls.swap(m_retiredControls);
    for (CCtlBase* control : controls)
        delete control;
}

void CQelUIMgr::SetLayerEnabled(int layer, bool enable)
{
    if (CCtlStatic* root = GetLayer(layer))
        root->SetEnabled(enable);
}

// The layer is cleared before the layout is tested, which is how a null layout empties it. The
// folder is set before reading, so it is in force while the layout's controls are made.
void CQelUIMgr::CreateScreenFromXml(int layer, const char* layout)
{
    CCtlStatic* root = GetLayer(layer);
    if (!root)
        return;
    m_loadingLayer = layer;
    ClearLayer(layer);
    if (!layout)
        return;
    SetCurrentUIFolder(FolderOf(layout));
    BuildLayout(root, layout);
    // The top dialog layer gets none, because OnScreenKeyUp leaves Escape to the dialog there. The
    // control hangs under the root and so goes with the layer's other content.
    if (layer >= kPanelLayer && layer <= kDialogLayer) {
        auto* escape = new CCtlStatic;
        const RECT pixel{0, 0, 1, 1};
        escape->Create(nullptr, &pixel, root, 0);
        escape->GetKeyUpList().Add(MakeDelegate(this, &CQelUIMgr::OnScreenKeyUp));
    }
}

void CQelUIMgr::BuildLayout(CCtlStatic* root, const char* layout)
{
    if (m_reader.LoadScreen(root, layout))
        return;
    // The player sees the system's one text; the log says what it was.
    LOG_EVENT(2, m_reader.GetLastError().c_str());
    THROW_ERROR("%s", kLayoutError);
}

// Tips are hidden first, since one may belong to a control about to be retired. With disableMain
// false the main screen keeps the state it had; with it true, even a null layout disables it.
void CQelUIMgr::CreateDialogScreen(const char* layout, bool disableMain)
{
    CCtlStatic* root = GetLayer(kDialogLayer);
    if (!root)
        return;
    HideTip();
    CreateScreenFromXml(kDialogLayer, layout);
    if (disableMain)
        SetLayerEnabled(kMainLayer, false);
    root->SetDepth(kLayerDepth[kDialogLayer]);
    if (!layout || m_dialogShade)
        return;
    m_dialogShade = CreateShade(root);
    // Set a second time because the shade joined the layer after the first call.
    root->SetDepth(kLayerDepth[kDialogLayer]);
}

// The folder is switched only for the length of this function, as the picture lives apart from the
// layout's own files. If Create fails the shade is deleted here, and the dialog goes without one.
CCtlStatic* CQelUIMgr::CreateShade(CCtlStatic* root)
{
    const CUIFolderScope folder("LoginDlg\\");
    auto* shade = new CCtlStatic;
    const RECT screen{0, 0, kScreenWidth, kScreenHeight};
    if (!shade->Create("bg.an", &screen, root, -1)) {
        delete shade;
        return nullptr;
    }
    shade->m_stretch = true;
    return shade;
}

void CQelUIMgr::CreateTopDialogScreen(const char* layout, bool disableBelow)
{
    CCtlStatic* root = GetLayer(kTopDialogLayer);
    if (!root)
        return;
    HideTip();
    CreateScreenFromXml(kTopDialogLayer, layout);
    if (disableBelow) {
        SetLayerEnabled(kDialogLayer, false);
        SetLayerEnabled(kMainLayer, false);
    }
    root->SetDepth(kLayerDepth[kTopDialogLayer]);
    // Over a dialog that already has a shade no second one is made, so the screen is not darkened
    // twice.
    if (!layout || m_dialogShade || m_topDialogShade)
        return;
    m_topDialogShade = CreateShade(root);
    root->SetDepth(kLayerDepth[kTopDialogLayer]);
}

void CQelUIMgr::CloseTopDialogScreen()
{
    ClearLayer(kTopDialogLayer);
    SetLayerEnabled(kDialogLayer, true);
    // The main screen stays as it was while a dialog is still open beneath. CloseDialogScreen
    // makes the matching test, so whichever of the two closes last gives the main screen back.
    if (!HasContent(kDialogLayer))
        SetLayerEnabled(kMainLayer, true);
    RetireMessageBox();
}

// Leaves the m_dialogs stack alone; entries leave it through PopDialog.
void CQelUIMgr::CloseDialogScreen()
{
    ClearLayer(kDialogLayer);
    if (!HasContent(kTopDialogLayer))
        SetLayerEnabled(kMainLayer, true);
}

// Shows the layer again because HidePopMenu only hides it and keeps its content. It does not go
// through CreateScreenFromXml, so a menu gets no Escape control.
void CQelUIMgr::CreatePopMenu(const char* layout)
{
    CCtlStatic* root = GetLayer(kPopMenuLayer);
    if (!root)
        return;
    ClearLayer(kPopMenuLayer);
    root->SetVisible(true);
    root->SetEnabled(true);
    if (!layout)
        return;
    SetCurrentUIFolder(FolderOf(layout));
    BuildLayout(root, layout);
    root->SetDepth(kLayerDepth[kPopMenuLayer]);
}

void CQelUIMgr::HidePopMenu()
{
    if (CCtlStatic* root = GetLayer(kPopMenuLayer))
        root->SetVisible(false);
}

void CQelUIMgr::CreateStateScreen(int screen)
{
    if (screen < 0 || screen >= int(std::size(kScreenLayouts)))
        return;
    CreateMainScreen(kScreenLayouts[screen]);
}

void CQelUIMgr::CreateMainScreen(const char* layout)
{
    CreateScreenFromXml(kMainLayer, layout);
    if (CCtlStatic* root = GetLayer(kMainLayer))
        root->SetDepth(kLayerDepth[kMainLayer]);
}

void CQelUIMgr::CreateBackgroundScreen(const char* layout)
{
    CreateScreenFromXml(kBackgroundLayer, layout);
    if (CCtlStatic* root = GetLayer(kBackgroundLayer))
        root->SetDepth(kLayerDepth[kBackgroundLayer]);
}

void CQelUIMgr::ClearMainScreen() { ClearLayer(kMainLayer); }
void CQelUIMgr::ClearBackgroundScreen() { ClearLayer(kBackgroundLayer); }

void CQelUIMgr::EnableMainScreen(bool enable) { SetLayerEnabled(kMainLayer, enable); }
void CQelUIMgr::EnableDialogScreen(bool enable) { SetLayerEnabled(kDialogLayer, enable); }

void CQelUIMgr::ShowMainScreen(bool show)
{
    if (CCtlStatic* root = GetLayer(kMainLayer))
        root->SetVisible(show);
}

// Layer 4 is never reported, even while a top dialog is open.
int CQelUIMgr::GetTopDialogLayer() const { return HasContent(kDialogLayer) ? kDialogLayer : kMainLayer; }

bool CQelUIMgr::IsDialogOpen() const { return HasContent(kDialogLayer) || HasContent(kTopDialogLayer); }

void CQelUIMgr::ShowDialogShade(bool show)
{
    if (m_dialogShade)
        m_dialogShade->SetVisible(show);
}

void CQelUIMgr::ShowTopDialogShade(bool show)
{
    if (m_topDialogShade)
        m_topDialogShade->SetVisible(show);
}

void CQelUIMgr::PushDialog(CDlgBase* dialog)
{
    if (dialog)
        m_dialogs.push_back(dialog);
}

void CQelUIMgr::PopDialog(CDlgBase* dialog)
{
    const auto it = std::find(m_dialogs.rbegin(), m_dialogs.rend(), dialog);
    // A reverse iterator's base lies one past its element, so it is advanced before converting to
    // erase the right one. The search runs from the newest end: popping A from A, B, A leaves A,
    // B.
    if (it != m_dialogs.rend())
        m_dialogs.erase(std::next(it).base());
}

// A layer that is hidden or disabled is passed over, so with the dialog layer disabled and no top
// dialog the answer can be the main layer.
int CQelUIMgr::FindTopOpenLayer() const
{
    for (int layer : {kTopDialogLayer, kDialogLayer, kMainLayer}) {
        const CCtlStatic* root = GetLayer(layer);
        if (root && root->GetChildCount() != 0 && root->IsVisible() && !root->IsDisabled())
            return layer;
    }
    return 0;
}

void CQelUIMgr::OnScreenKeyUp(std::uint32_t key, std::uint32_t, CCtlBase*)
{
    if (key != kEscapeKey)
        return;
    // Each layer with a screen hears the same key; one Escape acts once.
    if (m_walkingInput && m_escapeHandled)
        return;
    // Set before acting, because Close may empty the dialog layer. The main screen's Escape
    // control, reached later in the same walk, would then find no dialog on top and pass the key
    // to the state as well.
    m_escapeHandled = true;
    const int top = FindTopOpenLayer();
    if (top == kDialogLayer) {
        // With content on the layer but no dialog on the stack, the key is used up without effect.
        if (!m_dialogs.empty())
            m_dialogs.back()->Close();
        return;
    }
    // A top dialog or message box answers its own keys.
    if (top == kTopDialogLayer)
        return;
    if (const CStateMgr* states = CStateMgr::GetInstance())
        if (IState* screen = states->GetCurrentState())
            screen->OnEscape();
}

// The manager keeps ownership. The returned pointer is good until the first Update after the box
// is closed or replaced, so callers should not hold on to it.
CMessageBoxDlg* CQelUIMgr::CreateMessageBox(int type, int flag)
{
    RetireMessageBox();
    m_messageBox = new CMessageBoxDlg(type, flag);
    ++m_messageBoxesCreated;
    return m_messageBox;
}

void CQelUIMgr::SetMessageBoxText(const std::string& text)
{
    if (m_messageBox)
        m_messageBox->SetText(text);
}

void CQelUIMgr::SetMessageBoxItem(int itemId, const std::string& text)
{
    if (m_messageBox)
        m_messageBox->SetItem(itemId, text);
}

// A closed box stays in m_messageBox until Update retires it, hence the second test.
bool CQelUIMgr::IsMessageBoxShown() const { return m_messageBox && !m_messageBox->IsClosed(); }

int CQelUIMgr::GetMessageBoxType() const { return m_messageBox ? m_messageBox->GetType() : 0; }

const std::string& CQelUIMgr::GetMessageBoxText() const
{
    // Static, because the caller receives a reference that must outlive this call.
    static const std::string none;
    return m_messageBox ? m_messageBox->GetText() : none;
}

CCallbackList<int>& CQelUIMgr::GetMessageBoxResultList()
{
    if (m_messageBox)
        return m_messageBox->GetResultList();
    // Emptied on each request, so callbacks added while no box existed do not pile up.
    m_noMessageBoxResults.Clear();
    return m_noMessageBoxResults;
}

void CQelUIMgr::PressMessageBoxButton(int result)
{
    if (m_messageBox)
        m_messageBox->Press(result);
}

// One control may hold several names. Registering a name again replaces the entry and leaves the
// earlier control without that name.
void CQelUIMgr::RegisterControl(const std::string& name, CCtlBase* control)
{
    if (!control)
        return;
    const std::lock_guard lock(m_namesMutex);
    control->m_registered = true;
    m_controls[name] = control;
}

// Goes by name alone: if a later control has taken the name over, it is that control's entry that
// disappears.
void CQelUIMgr::UnregisterControl(const std::string& name)
{
    const std::lock_guard lock(m_namesMutex);
    m_controls.erase(name);
}

// The lock covers the lookup only; it does not keep the returned control alive afterwards.
CCtlBase* CQelUIMgr::FindControl(const std::string& name)
{
    const std::lock_guard lock(m_namesMutex);
    const auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

// Scans the whole map, since a control may stand under several names. Only the address is
// compared, so it can be called for an object being destroyed, and calling it again after
// RetireChildren does no harm.
void CQelUIMgr::OnControlDestroyed(const CCtlBase* control)
{
    const std::lock_guard lock(m_namesMutex);
    std::erase_if(m_controls, [control](const auto& entry) { return entry.second == control; });
}

void CQelUIMgr::RegisterEffect(const std::string& name, CEftTimed* effect)
{
    if (!effect)
        return;
    const std::lock_guard lock(m_namesMutex);
    effect->m_registered = true;
    m_effects[name] = effect;
}

CEftTimed* CQelUIMgr::FindEffect(const std::string& name)
{
    const std::lock_guard lock(m_namesMutex);
    const auto it = m_effects.find(name);
    return it == m_effects.end() ? nullptr : it->second;
}

// Works like OnControlDestroyed, on the effects map.
void CQelUIMgr::OnEffectDestroyed(const CEftTimed* effect)
{
    const std::lock_guard lock(m_namesMutex);
    std::erase_if(m_effects, [effect](const auto& entry) { return entry.second == effect; });
}
