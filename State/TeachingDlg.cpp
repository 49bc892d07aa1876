/*
 * Runs the tutorial choice dialog and lends the tutorial its key bindings. Initialize builds the
 * layout, looks up its controls and dresses and poses the four figures; from then on the click and
 * hover handlers react to the player, while Update waits for the chosen figure to stop before it
 * swaps the selection page for the key page. The unlocked range comes from the passed count in the
 * settings, read afresh at each use. A control, figure or motion that is missing is skipped, so
 * the dialog works with what the layout offers.
 */
#include "State/TeachingDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "State/TutorialAvatars.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/Hierarchy.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"
#include "dialogs/DialogHelpers.h"
#include "game/ScreenHelpers.h"
#include "world/Avatar.h"

#include <algorithm>
#include <optional>
#include <string>

using screen_ui::Find;

namespace tutorial_keys {
namespace {

// The player's own keys while the tutorial's are bound.
std::optional<std::array<std::uint8_t, 8>>& Kept()
{
    // A function-local static outlives the dialog, since the keys are put back after it has
    // closed. Being engaged doubles as the flag that the tutorial's keys are bound.
    static std::optional<std::array<std::uint8_t, 8>> kept;
    return kept;
}

} // namespace

void Apply()
{
    CGameConfig* config = CGameConfig::GetInstance();
    if (!config)
        return;
    // Only the first call copies: a second one would read back the tutorial's keys just bound and
    // keep those as the player's own.
    if (!Kept()) {
        std::array<std::uint8_t, 8> own{};
        const std::uint8_t* keys = config->GetKeyBindings();
        std::copy(keys, keys + own.size(), own.begin());
        Kept() = own;
    }
    config->ApplyKeyBindings(kKeys.data());
}

void Restore()
{
    std::optional<std::array<std::uint8_t, 8>>& kept = Kept();
    if (!kept)
        return;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->ApplyKeyBindings(kept->data());
    // Forgetting the copy lets the next Apply take the bindings as they are then, with whatever
    // the options changed in between.
    kept.reset();
}

bool IsApplied() { return Kept().has_value(); }

} // namespace tutorial_keys

namespace {

// Entry i is played by the figure TutorialAvatar(i) dresses, so the order here has to follow the
// table of looks.
constexpr std::array<const char*, CTeachingDlg::kTutorials> kPreviewMotions{"mdance9001.mot", "wdance9003.mot",
                                                                           "mdance9000.mot", "wdance9002.mot"};

struct SPlacement {
    D3DXVECTOR3 position;
    float scale;
};
const std::array<SPlacement, CTeachingDlg::kTutorials> kPlacements{{
    {{-4, 4, 0}, 2.6f},
    {{-12, 4, 0}, 2.6f},
    {{0, 4, 0}, 2.6f},
    {{-25, -3, 0}, 2.3f},
}};

// Null when any link from preview to controller is missing; Update takes that as a dance already
// over.
CAnimController* ControllerOf(CCtlAvtShow* preview)
{
    CAvatar* model = preview ? preview->GetModel() : nullptr;
    CHierarchy* skeleton = model ? model->GetSkeleton() : nullptr;
    return skeleton ? skeleton->GetAnimController() : nullptr;
}

template <class T>
int IndexOf(const std::array<T*, CTeachingDlg::kTutorials>& controls, const CCtlBase* sender)
{
    // A control the layout lacks is a null entry, so a null sender would match the first such
    // entry instead of none.
    if (!sender)
        return -1;
    const auto it = std::find(controls.begin(), controls.end(), sender);
    return it == controls.end() ? -1 : int(it - controls.begin());
}

void SetShown(CCtlBase* control, bool shown)
{
    if (control)
        control->SetVisible(shown);
}

} // namespace

CTeachingDlg::CTeachingDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CTeachingDlg::~CTeachingDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
    // The figures posed by these motions are out of the interface from now
    // on, never drawn or moved again before they go.
    for (CMotion*& motion : m_motions) {
        if (motion)
            ReleaseResource(motion);
        motion = nullptr;
    }
}

// The count is also the index of the last unlocked tutorial. With 1 passed, tutorial 0 carries the
// mark, 1 is open without one, and 2 and 3 are shaded; with 4 passed each index is below the count
// and nothing is shaded. Without settings only tutorial 0 is open.
int CTeachingDlg::Passed()
{
    const CGameConfig* config = CGameConfig::GetInstance();
    return config ? std::min<int>(config->m_tutorialProgress, kTutorials) : 0;
}

CCtlAvtShow* CTeachingDlg::GetPreview(int i) const
{
    return i >= 0 && i < kTutorials ? m_previews[std::size_t(i)] : nullptr;
}

CMotion* CTeachingDlg::GetPreviewMotion(int i) const
{
    return i >= 0 && i < kTutorials ? m_motions[std::size_t(i)] : nullptr;
}

void CTeachingDlg::Show()
{
    for (CCtlAvtShow* preview : m_previews)
        SetShown(preview, true);
}

void CTeachingDlg::Hide()
{
    for (CCtlAvtShow* preview : m_previews)
        SetShown(preview, false);
}

void CTeachingDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;

    const int passed = Passed();
    m_modePage = Find("WinModeSelect");
    if ((m_keyPage = Find("WinKeySelect")))
        m_keyPage->SetVisible(false);
    for (int i = 0; i < kTutorials; ++i) {
        const std::size_t at = std::size_t(i);
        const std::string number = std::to_string(i);
        if ((m_previews[at] = Find<CCtlAvtShow>("Avt" + number)))
            m_previews[at]->SetPlacement(kPlacements[at].position, kPlacements[at].scale);
        if ((m_marks[at] = Find("pass" + number)))
            m_marks[at]->SetVisible(i < passed);
        if ((m_shades[at] = Find("black" + number)))
            m_shades[at]->SetVisible(i > passed);
        if ((m_hovers[at] = Find("Hover" + number)))
            m_hovers[at]->GetHoverList().Add(MakeDelegate(this, &CTeachingDlg::OnHover));
        if ((m_buttons[at] = Find("Button" + number)))
            m_buttons[at]->GetClickList().Add(MakeDelegate(this, &CTeachingDlg::OnButtonClick));
    }
    if ((m_quit = Find("Quit")))
        m_quit->GetClickList().Add(MakeDelegate(this, &CTeachingDlg::OnQuitClick));
    if ((m_prev = Find("prev")))
        m_prev->GetClickList().Add(MakeDelegate(this, &CTeachingDlg::OnPrevClick));
    if ((m_next = Find("next")))
        m_next->GetClickList().Add(MakeDelegate(this, &CTeachingDlg::OnNextClick));
    EnableButtons();

    // The archive folder is a global setting, so the caller's is remembered here and set again
    // once the figures and motions are loaded.
    const std::string callers = GetArcFolder();
    SetArcFolder(kAvatarFolder);
    for (int i = 0; i < kTutorials; ++i) {
        CCtlAvtShow* preview = m_previews[std::size_t(i)];
        if (!preview)
            continue;
        const SUserInfo tutor = TutorialAvatar(i);
        preview->SetModel(CreateAvatar(tutor), tutor.sex != 0);
    }
    SetArcFolder(kMotionFolder);
    CResourceMgr* resources = CResourceMgr::GetInstance();
    for (int i = 0; i < kTutorials; ++i) {
        const std::size_t at = std::size_t(i);
        if (resources && !m_motions[at])
            m_motions[at] = resources->LoadMotion(kPreviewMotions[at]);
        PausePreviewAtStart(i);
    }
    SetArcFolder(callers);
}

void CTeachingDlg::EnableButtons()
{
    const int passed = Passed();
    for (int i = 0; i < kTutorials; ++i)
        if (CCtlBase* button = m_buttons[std::size_t(i)])
            button->SetEnabled(i <= passed);
}

void CTeachingDlg::PausePreviewAtStart(int i)
{
    CCtlAvtShow* preview = GetPreview(i);
    CAvatar* model = preview ? preview->GetModel() : nullptr;
    CMotion* motion = GetPreviewMotion(i);
    if (!model || !motion)
        return;
    // Playing first gives the figure its motion, and pausing before any time passes leaves it on
    // the opening frame.
    model->PlayMotion(motion, false, false, 0, 0);
    model->PauseMotion();
}

void CTeachingDlg::Update()
{
    if (!m_chosen)
        return;
    const CGameConfig* config = CGameConfig::GetInstance();
    const int chosen = config ? config->m_tutorialIndex : 0;
    const CAnimController* controller = ControllerOf(GetPreview(chosen));
    // The page change is held back only while the controller still plays, so a preview without
    // figure or controller cannot block it.
    if (controller && (controller->m_flags & CAnimController::kPlaying))
        return;
    SetShown(m_modePage, false);
    SetShown(m_keyPage, true);
    PausePreviewAtStart(chosen);
    m_chosen = 0;
    // OnButtonClick disabled them all; they have to work again if the player comes back through
    // prev.
    EnableButtons();
}

void CTeachingDlg::Close()
{
    // The result starts as kStart, so a cancelling path has to set it before the close begins, or
    // the owner would read a start.
    m_result = kCancelled;
    StartClose();
}

void CTeachingDlg::OnButtonClick(int, CCtlBase* sender, std::uint32_t)
{
    const int i = IndexOf(m_buttons, sender);
    if (i < 0 || i > Passed())
        return;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_tutorialIndex = std::uint8_t(i);
    m_chosen = 1;
    // No second choice until Update is done: it reads the index from the settings, and a change
    // would make it watch another figure.
    for (CCtlBase* button : m_buttons)
        if (button)
            button->SetEnabled(false);
}

void CTeachingDlg::OnQuitClick(int, CCtlBase*, std::uint32_t)
{
    m_result = kCancelled;
    StartClose();
}

void CTeachingDlg::OnPrevClick(int, CCtlBase*, std::uint32_t)
{
    SetShown(m_modePage, true);
    SetShown(m_keyPage, false);
}

void CTeachingDlg::OnNextClick(int, CCtlBase*, std::uint32_t)
{
    // This is the one handler that binds the tutorial's keys, so cancelling leaves the player's
    // own in place.
    m_result = kStart;
    StartClose();
    tutorial_keys::Apply();
}

void CTeachingDlg::OnHover(CCtlBase* sender, int code)
{
    const int i = IndexOf(m_hovers, sender);
    if (i < 0 || i > Passed())
        return;
    CCtlAvtShow* preview = GetPreview(i);
    CAvatar* model = preview ? preview->GetModel() : nullptr;
    CMotion* motion = GetPreviewMotion(i);
    if (!model || !motion)
        return;
    if (code == 0) {
        model->PlayMotion(motion, true, true, 0, 0);
    } else if (code == 1) {
        if (CAnimController* controller = model->PauseMotion()) {
            // Back on the first frame whole, not part-way through the blend
            // from the pose it left.
            controller->SetTime(controller->WrapTime(0));
            controller->m_flags &= ~CAnimController::kCrossFading;
            controller->m_blendWeight = 0;
        }
    }
}
