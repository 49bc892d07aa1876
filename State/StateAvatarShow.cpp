/*
 * Runs a viewer that dresses one 3D figure from a text list of parts. Initialize builds the
 * layout, the figure and the camera, then reads the list into m_parts. After that the list
 * selections drive it: a gender row rebuilds the figure and empties the model list, a part row
 * refills that list from m_parts, and a model row loads its mesh into the slot of the selected
 * part row. The handlers share m_avatar, which stays null when no skeleton could be loaded. Escape
 * only sets the leaving phase; Leave then asks for the menu and releases figure and camera.
 */
#include "State/StateAvatarShow.h"

#if TARNWICK_DEV_SCREENS

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/FileWin.h"
#include "System/FreeCamera.h"
#include "System/Hierarchy.h"
#include "System/InputMgrDInput.h"
#include "System/Mesh.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/StateMgr.h"
#include "world/Avatar.h"

#include <cctype>
#include <cstdlib>
#include <iterator>

namespace {

constexpr std::uint32_t kKeyEscape = 1;
// The figures and their parts are loaded from here for the whole screen.
constexpr const char* kAvatarFolder = "datas\\avatar.bin";
// A field of the part list is cut after this many characters; the rest
// starts the next field.
constexpr std::size_t kMaxWord = 99;
// The figure stands at the origin facing -z, about 70 units tall: from here
// the whole of it shows, head to feet. Through the camera of the screen
// before (a menu leaves the default one, at a figure's hips) only its middle
// filled the view.
const D3DXVECTOR3 kViewerEye(0, 40, -150), kViewerTarget(0, 36, 0);

struct SPartType {
    const char* text;
    std::int32_t slot;
};
// The order counts: Initialize adds these as the rows of "PartType" and SlotOfRow indexes the
// table by row. Row 3, "body", gives slot 2.
constexpr SPartType kPartTypes[] = {
    {"hair", 1}, {"head", 0}, {"hand", 4}, {"body", 2}, {"leg", 3}, {"foot", 5},
};

struct SDefaultPart {
    std::int32_t slot;
    const char* man;
    const char* woman;
};
// Holds one part for each slot of kPartTypes, so a fresh figure is given something in all six.
constexpr SDefaultPart kDefaultParts[] = {
    {1, "m0007_hair.msh", "w0007_hair.msh"},   {0, "m0007_head.msh", "w0007_head.msh"},
    {2, "m0007_upper.msh", "w0007_upper.msh"}, {3, "m0007_under.msh", "w0007_under.msh"},
    {5, "m0007_foot.msh", "w0007_foot.msh"},   {4, "m0007_glove.msh", "w0007_glove.msh"},
};

// Reads the part list the way a "%99s %99s %99s %d" scan does, one record
// after the other.
class CPartScanner {
public:
    // Only a reference is kept, so the text must outlive the scanner; a temporary string would
    // leave it dangling.
    explicit CPartScanner(const std::string& text) : m_text(text) {}

    // False only at the end of the text, since whatever follows the blanks starts a word. A run of
    // 120 characters comes out as two words, of 99 and 21.
    bool Word(std::string& word)
    {
        SkipBlanks();
        word.clear();
        while (m_at < m_text.size() && !IsBlank(m_text[m_at]) && word.size() < kMaxWord)
            word += m_text[m_at++];
        return !word.empty();
    }
    // Checks for a number without keeping its value. m_at moves past the digits only on success,
    // and no blank is required after them: "12ab" passes and "ab" begins the next record.
    bool Number()
    {
        SkipBlanks();
        std::size_t at = m_at;
        if (at < m_text.size() && (m_text[at] == '+' || m_text[at] == '-'))
            ++at;
        const std::size_t digits = at;
        while (at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[at])))
            ++at;
        if (at == digits)
            return false;
        m_at = at;
        return true;
    }

private:
    // The cast is needed because isspace is undefined for negative values, which bytes above 0x7F
    // are where char is signed.
    static bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void SkipBlanks()
    {
        while (m_at < m_text.size() && IsBlank(m_text[m_at]))
            ++m_at;
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

// The list's own references are the avatar's now.
void WearFile(CAvatar& avatar, CResourceMgr* resources, std::int32_t slot, const std::string& file)
{
    CMesh* mesh = resources ? resources->LoadMesh(file) : nullptr;
    // When no mesh was loaded the call is still made, with null.
    avatar.SetPart(slot, mesh, false);
    if (mesh)
        ReleaseResource(mesh);
}

} // namespace

CStateAvatarShow::CStateAvatarShow() = default;

// Release tests both members before use, so running it again after Leave changes nothing.
CStateAvatarShow::~CStateAvatarShow() { Release(); }

std::int32_t CStateAvatarShow::SlotOfWord(const std::string& word)
{
    for (const SPartType& type : kPartTypes)
        if (word == type.text)
            return type.slot;
    return kNoSlot;
}

std::int32_t CStateAvatarShow::SlotOfRow(int row)
{
    // The range is tested before the table is read, so row -1 or 6 gives kNoSlot.
    return row >= 0 && row < int(std::size(kPartTypes)) ? kPartTypes[row].slot : kNoSlot;
}

std::vector<CStateAvatarShow::ViewerPart> CStateAvatarShow::ParsePartList(const std::string& text)
{
    std::vector<ViewerPart> parts;
    CPartScanner scan(text);
    for (;;) {
        std::string model, gender, part;
        // The || chain reads the fields strictly in file order and stops at the first one missing,
        // so a half-read record is dropped and the loop ends.
        if (!scan.Word(model) || !scan.Word(gender) || !scan.Word(part) || !scan.Number())
            break;
        // "m0007_hair.msh boy hair 1" becomes female 0, slot 1. Any gender word but "boy" counts
        // as female.
        parts.push_back({model, gender == "boy" ? 0 : 1, SlotOfWord(part)});
    }
    return parts;
}

std::vector<CStateAvatarShow::ViewerPart> CStateAvatarShow::LoadPartList()
{
    CFileWin file;
    // Without the file the viewer still runs; "PartModel" just stays empty.
    if (!file.Open(kPartListFile))
        return {};
    std::string text(file.GetSize(), '\0');
    // Cut to what was really read: leftover zero characters are not blanks, so the scanner would
    // take them for a word.
    text.resize(file.Read(text.data(), std::uint32_t(text.size())));
    return ParsePartList(text);
}

void CStateAvatarShow::Initialize()
{
    SetArcFolder("Datas\\UI.bin");
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CreateMainScreen(kLayout);
    SetArcFolder(kAvatarFolder);
    if (auto* preview = screen_ui::Find<CCtlAvtShow>("AvatarShow")) {
        preview->SetModelFromFile("male.hrc", true);
        preview->SetFirstPartFromFile("m0007_head.msh");
    }
    if (CCtlListCtrl* gender = screen_ui::Find<CCtlListCtrl>("Gender")) {
        gender->AddItemAndRefresh("boy");
        gender->AddItemAndRefresh("girl");
        gender->GetSelectList().Add(MakeDelegate(this, &CStateAvatarShow::OnGenderChange));
        gender->SelectItem(0);
    }
    // Called directly so that there is a male figure even without a "Gender" list or a report from
    // SelectItem. Should the handler have run already, this run replaces its figure.
    OnGenderChange(nullptr, 0);
    if (CCtlListCtrl* types = screen_ui::Find<CCtlListCtrl>("PartType")) {
        for (const SPartType& type : kPartTypes)
            types->AddItemAndRefresh(type.text);
        types->GetSelectList().Add(MakeDelegate(this, &CStateAvatarShow::OnPartTypeChange));
    }
    if (CCtlListCtrl* models = screen_ui::Find<CCtlListCtrl>("PartModel"))
        models->GetSelectList().Add(MakeDelegate(this, &CStateAvatarShow::OnPartModelChange));
    m_camera = std::make_unique<CFreeCamera>(kViewerEye, kViewerTarget);
    if (CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        // Must be read before ChangeCamera, or Release would find this screen's own camera here.
        m_previousCamera = cameras->GetCurrentCamera();
        cameras->ChangeCamera(m_camera.get());
    }
    m_parts = LoadPartList();
}

void CStateAvatarShow::OnGenderChange(CCtlBase*, int row)
{
    delete m_avatar;
    // Cleared before loading, so a failed load leaves null, which OnPartModelChange and Release
    // test for.
    m_avatar = nullptr;
    // Another screen's loads may have moved the folder since.
    SetArcFolder(kAvatarFolder);
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CHierarchy* skeleton = resources ? resources->LoadHierarchy(row == 0 ? "male.hrc" : "female.hrc") : nullptr;
    if (skeleton) {
        m_avatar = NewAvatar(skeleton);
        ReleaseResource(skeleton);
        // The parts go on before the figure joins the scene, so it appears dressed.
        for (const SDefaultPart& part : kDefaultParts)
            WearFile(*m_avatar, resources, part.slot, row == 0 ? part.man : part.woman);
        if (CRenderQueue* queue = CRenderQueue::GetInstance())
            queue->GetRoot()->AddChild(m_avatar);
    }
    // The rows listed belong to the gender before. They are not refilled here but at the next
    // "PartType" selection.
    if (CCtlListCtrl* models = screen_ui::Find<CCtlListCtrl>("PartModel")) {
        models->Clear();
        models->UpdateScrollRange();
    }
}

void CStateAvatarShow::OnPartTypeChange(CCtlBase*, int row)
{
    const std::int32_t slot = SlotOfRow(row);
    const CCtlListCtrl* gender = screen_ui::Find<CCtlListCtrl>("Gender");
    // The rows of "Gender" match ViewerPart::female: 0 is boy, 1 is girl. Without the list, -1
    // matches no part.
    const std::int32_t female = gender ? gender->GetSelectedIndex() : -1;
    CCtlListCtrl* models = screen_ui::Find<CCtlListCtrl>("PartModel");
    if (!models)
        return;
    models->Clear();
    for (const ViewerPart& part : m_parts)
        if (part.slot == slot && part.female == female)
            models->AddItem(part.modelFile.c_str());
    models->UpdateScrollRange();
}

void CStateAvatarShow::OnPartModelChange(CCtlBase*, int row)
{
    const CCtlListCtrl* models = screen_ui::Find<CCtlListCtrl>("PartModel");
    const CCtlListCtrl* types = screen_ui::Find<CCtlListCtrl>("PartType");
    std::string file;
    // The file name is taken from the row's text because the list is filtered: its row 0 may be
    // any entry of m_parts.
    if (!m_avatar || !models || !types || !models->GetCellText(row, 0, file))
        return;
    SetArcFolder(kAvatarFolder);
    WearFile(*m_avatar, CResourceMgr::GetInstance(), SlotOfRow(types->GetSelectedIndex()), file);
}

void CStateAvatarShow::OnUpdate()
{
    // The camera manager moves the screen's camera by its keys: it is the
    // current one.
    const CInputMgrDInput* input = CInputMgrDInput::GetInstance();
    // Leave is not called from here; IState::Update does that on its next call, once it sees the
    // phase.
    if (input && input->IsKeyPressed(kKeyEscape))
        SetPhase(kLeaving);
}

void CStateAvatarShow::Leave()
{
    // Left once by Escape and once more when the state manager replaces the
    // screen: only the first asks for the menu.
    if (m_avatar || m_camera) {
        if (CStateMgr* states = CStateMgr::GetInstance())
            states->ChangeState(kStateDbgMenu);
    }
    Release();
}

void CStateAvatarShow::Release()
{
    // Unlinked before it is deleted, so that the scene is not left with a pointer to a dead
    // figure.
    if (m_avatar) {
        if (CSceneNode* parent = m_avatar->GetParent())
            parent->RemoveChild(m_avatar);
        delete m_avatar;
        m_avatar = nullptr;
    }
    CCameraMgr* cameras = CCameraMgr::GetInstance();
    // The manager must let go of the camera before reset frees it. If another camera is current by
    // now, that one stays.
    if (m_camera && cameras && cameras->GetCurrentCamera() == m_camera.get())
        cameras->ChangeCamera(m_previousCamera ? m_previousCamera : &cameras->GetDefaultCamera());
    m_camera.reset();
}

#endif // TARNWICK_DEV_SCREENS
