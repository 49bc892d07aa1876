#include "dialogs/OptionDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/GameConfig.h"
#include "System/GlowFilter.h"
#include "System/WindowWnd.h"
#include "dialogs/DialogHelpers.h"
#include "game/ScreenHelpers.h"

#include <algorithm>
#include <string>

using screen_ui::Find;

namespace {

struct SKeyPicture {
    std::uint8_t code;
    const char* file;
};

// The keys a lane can take, by DirectInput code: the letters, the brackets,
// semicolon, comma, period and slash, the keypad's digits and the cursor
// block.
constexpr SKeyPicture kKeyPictures[] = {
    {0x10, "q.png"},        {0x11, "w.png"},       {0x12, "e.png"},      {0x13, "r.png"},
    {0x14, "t.png"},        {0x15, "y.png"},       {0x16, "u.png"},      {0x17, "i.png"},
    {0x18, "o.png"},        {0x19, "p.png"},       {0x1A, "lbracket.png"}, {0x1B, "rbracket.png"},
    {0x1E, "a.png"},        {0x1F, "s.png"},       {0x20, "d.png"},      {0x21, "f.png"},
    {0x22, "g.png"},        {0x23, "h.png"},       {0x24, "j.png"},      {0x25, "k.png"},
    {0x26, "l.png"},        {0x27, "sem.png"},     {0x2C, "z.png"},      {0x2D, "x.png"},
    {0x2E, "c.png"},        {0x2F, "v.png"},       {0x30, "b.png"},      {0x31, "n.png"},
    {0x32, "m.png"},        {0x33, "comma.png"},   {0x34, "period.png"}, {0x35, "slash.png"},
    {0x47, "7.png"},        {0x48, "8.png"},       {0x49, "9.png"},      {0x4B, "4.png"},
    {0x4C, "5.png"},        {0x4D, "6.png"},       {0x4F, "1.png"},      {0x50, "2.png"},
    {0x51, "3.png"},        {0x52, "0.png"},       {0xC7, "home.png"},   {0xC8, "up.png"},
    {0xC9, "PageU.png"},    {0xCB, "left.png"},    {0xCD, "right.png"},  {0xCF, "end.png"},
    {0xD0, "down.png"},     {0xD1, "PageD.png"},   {0xD2, "Insert.png"}, {0xD3, "Delete.png"},
};

// Key events carry the device in the high byte; the keys are the keyboard's.
constexpr std::uint32_t kDeviceMask = 0xFF00;

constexpr int kSetSize = 4;
constexpr int kKeyPage = 0;

// The pairs in their order in the dialog: the first of each is the one a set
// byte ticks.
constexpr const char* kPairNames[][2] = {
    {"fullscreen", "window"},
    {"screenlight_open", "screenlight_close"},
    {"notespadpos_left", "notespadpos_centert"},
    {"view_fixation", "view_default"},
};

std::string SlotSuffix(int slot)
{
    return (slot < kSetSize ? "4-" : "42-") + std::to_string(slot % kSetSize + 1);
}

CGameConfig* Config() { return CGameConfig::GetInstance(); }

} // namespace

COptionDlg::COptionDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
    if (CGameConfig* config = Config()) {
        std::copy(config->GetKeyBindings(), config->GetKeyBindings() + kSlots, m_keys.begin());
        m_chosenScreenMode = config->m_fullScreen != 0 ? 1 : 0;
    }
}

COptionDlg::~COptionDlg()
{
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (const auto& loaded : m_loaded)
            textures->Release(loaded.second);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

const char* COptionDlg::KeyPictureName(std::uint8_t code)
{
    for (const SKeyPicture& key : kKeyPictures)
        if (key.code == code)
            return key.file;
    return nullptr;
}

TextureHandle COptionDlg::LoadPicture(const char* file)
{
    const auto found = m_loaded.find(file);
    if (found != m_loaded.end())
        return found->second;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    const TextureHandle picture =
        textures ? textures->Load(std::string(kKeyPictureFolder) + file, 1, true, false) : 0;
    if (picture)
        m_loaded.emplace(file, picture);
    return picture;
}

bool COptionDlg::GetKeyPicture(std::uint8_t code)
{
    const char* file = KeyPictureName(code);
    if (!file)
        return false;
    m_currentKeyPicture = LoadPicture(file);
    return true;
}

TextureHandle COptionDlg::PictureOf(std::uint8_t code)
{
    if (GetKeyPicture(code) && m_currentKeyPicture)
        return m_currentKeyPicture;
    return LoadPicture(kPlaceholderPicture);
}

void COptionDlg::ShowKey(int slot)
{
    const TextureHandle picture = PictureOf(m_keys[std::size_t(slot)]);
    if (CCtlBase* label = m_keyLabels[std::size_t(slot)])
        screen_ui::SetPicture(label, picture);
}

void COptionDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;

    m_tab = Find<CCtlTab>("OptionTab");
    m_closeControl = Find("close");
    for (const char* name : {"close", "exit"})
        if (CCtlBase* button = Find(name))
            button->GetClickList().Add(MakeDelegate(this, &COptionDlg::OnLeave));
    if (CCtlBase* save = Find("save"))
        save->GetClickList().Add(MakeDelegate(this, &COptionDlg::OnSave));
    if (CCtlBase* defaults = Find("defaultoption"))
        defaults->GetClickList().Add(MakeDelegate(this, &COptionDlg::OnDefaults));

    for (int pair = 0; pair < kPairCount; ++pair)
        for (int side = 0; side < 2; ++side)
            if ((m_pairs[std::size_t(pair)][std::size_t(side)] = Find<CCtl3StateButton>(kPairNames[pair][side])))
                m_pairs[std::size_t(pair)][std::size_t(side)]->GetClickList().Add(
                    MakeDelegate(this, &COptionDlg::OnRadio));
    m_playerEffects = Find<CCtl3StateButton>("effect_player");
    m_sceneEffects = Find<CCtl3StateButton>("effect_sence");
    for (CCtl3StateButton* box : {m_playerEffects, m_sceneEffects})
        if (box)
            box->GetClickList().Add(MakeDelegate(this, &COptionDlg::OnEffect));

    const char* volumeNames[] = {"BGVolume", "SEVolume", "GameMusicVolume"};
    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        if ((m_volumes[i] = Find<CCtlScrollBar>(volumeNames[i])))
            m_volumes[i]->GetPositionList().Add(MakeDelegate(this, &COptionDlg::OnVolume));
    m_transparence = Find<CCtlScrollBar>("Transparence");

    m_testMode = Find<CCtl3StateButton>("test4");
    if (m_testMode)
        m_testMode->GetClickList().Add(MakeDelegate(this, &COptionDlg::OnTestMode));
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::size_t at = std::size_t(slot);
        const std::string suffix = SlotSuffix(slot);
        if ((m_slotButtons[at] = Find<CCtl3StateButton>("k" + suffix)))
            m_slotButtons[at]->GetClickList().Add(MakeDelegate(this, &COptionDlg::OnArm));
        m_keyLabels[at] = Find("Label" + suffix);
        m_pressLabels[at] = Find("PressLabel" + suffix);
    }
    // One label hears the keyboard for the whole dialog.
    if (auto* keys = dynamic_cast<CCtlInput*>(m_keyLabels[0])) {
        keys->GetKeyDownList().Add(MakeDelegate(this, &COptionDlg::OnKeyDown));
        keys->GetKeyUpList().Add(MakeDelegate(this, &COptionDlg::OnKeyUp));
    }

    for (int slot = 0; slot < kSlots; ++slot)
        ShowPress(slot, false);
    SetPair(kScreenMode, m_chosenScreenMode != 0);
    ShowSettings();
    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        m_restoreVolumes[i] = m_volumes[i] ? m_volumes[i]->GetPos() : 0;
    for (int slot = 0; slot < kSlots; ++slot)
        ShowKey(slot);
}

void COptionDlg::ShowSettings()
{
    CGameConfig* config = Config();
    if (!config)
        return;
    SetPair(kScreenLight, config->GetGlowOn() != 0);
    SetPair(kLanePlace, !config->IsNotePadCentred());
    SetPair(kView, config->GetViewMode() != 0);
    SetTicked(m_playerEffects, config->GetShowPlayerEffects() != 0);
    SetTicked(m_sceneEffects, config->GetShowSceneEffects() != 0);
    const std::int32_t volumes[] = {config->GetBgmVolume(), config->GetSeVolume(), config->GetGameMusicVolume()};
    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        if (m_volumes[i])
            m_volumes[i]->SetPos(volumes[i]);
    if (m_transparence)
        m_transparence->SetPos(config->GetNotePadAlpha());
}

void COptionDlg::Update()
{
    if (!m_tab)
        return;
    if (m_tab->GetCurrent() != kKeyPage) {
        m_pressLabelsShown = true;
        return;
    }
    // A key held while another page showed never reached the key label.
    if (m_pressLabelsShown) {
        for (int slot = 0; slot < kSlots; ++slot)
            ShowPress(slot, false);
        m_pressLabelsShown = false;
    }
}

void COptionDlg::RestoreVolumes()
{
    CGameConfig* config = Config();
    if (!config)
        return;
    config->SetBgmVolume(m_restoreVolumes[0]);
    config->SetSeVolume(m_restoreVolumes[1]);
    config->SetGameMusicVolume(m_restoreVolumes[2]);
}

void COptionDlg::Close()
{
    RestoreVolumes();
    StartClose();
}

void COptionDlg::OnLeave(int, CCtlBase*, std::uint32_t) { Close(); }

void COptionDlg::OnSave(int, CCtlBase*, std::uint32_t)
{
    CGameConfig* config = Config();
    if (!config)
        return;
    config->ApplyKeyBindings(m_keys.data());

    for (std::size_t i = 0; i < m_volumes.size(); ++i)
        if (m_volumes[i])
            m_restoreVolumes[i] = m_volumes[i]->GetPos();
    config->SetBgmVolume(m_restoreVolumes[0]);
    config->SetSeVolume(m_restoreVolumes[1]);
    config->SetGameMusicVolume(m_restoreVolumes[2]);

    const auto& light = m_pairs[kScreenLight];
    for (int side = 0; side < 2; ++side)
        if (IsTicked(light[std::size_t(side)])) {
            const bool on = side == 0;
            if (CGlowFilter* glow = CGlowFilter::GetInstance())
                glow->SetEnabled(on);
            config->SetGlowOn(on ? 1 : 0);
        }
    const auto& lanes = m_pairs[kLanePlace];
    if (IsTicked(lanes[0]))
        config->SetNotePadCentred(0);
    else if (IsTicked(lanes[1]))
        config->SetNotePadCentred(1);
    // An unticked box already wrote its state when it was clicked.
    if (IsTicked(m_playerEffects))
        config->SetShowPlayerEffects(1);
    if (IsTicked(m_sceneEffects))
        config->SetShowSceneEffects(1);
    const auto& view = m_pairs[kView];
    if (IsTicked(view[0]))
        config->SetViewMode(1);
    else if (IsTicked(view[1]))
        config->SetViewMode(0);
    if (m_transparence)
        config->SetNotePadAlpha(static_cast<std::uint8_t>(std::clamp(m_transparence->GetPos(), 0, 255)));

    if (m_chosenScreenMode != config->m_fullScreen)
        if (CWindowWnd* window = CWindowWnd::GetInstance())
            window->SetFullScreen(m_chosenScreenMode != 0);
    config->SendOptions();
}

void COptionDlg::OnDefaults(int, CCtlBase*, std::uint32_t)
{
    CGameConfig* config = Config();
    if (!config)
        return;
    config->ResetOptions();
    std::copy(config->GetKeyBindings(), config->GetKeyBindings() + kSlots, m_keys.begin());
    for (int slot = 0; slot < kSlots; ++slot)
        ShowKey(slot);
    if (CGlowFilter* glow = CGlowFilter::GetInstance())
        glow->SetEnabled(config->GetGlowOn() != 0);
    // The sliders move to the default volumes; the sound keeps playing at
    // the old ones until they are saved.
    ShowSettings();
}

void COptionDlg::OnRadio(int, CCtlBase* sender, std::uint32_t)
{
    for (int pair = 0; pair < kPairCount; ++pair) {
        auto& boxes = m_pairs[std::size_t(pair)];
        for (int side = 0; side < 2; ++side)
            if (boxes[std::size_t(side)] == sender) {
                SetPair(Pair(pair), side == 0);
                if (pair == kScreenMode)
                    m_chosenScreenMode = side == 0 ? 1 : 0;
                return;
            }
    }
}

void COptionDlg::OnEffect(int, CCtlBase* sender, std::uint32_t)
{
    CGameConfig* config = Config();
    if (!config)
        return;
    if (sender == m_playerEffects)
        config->SetShowPlayerEffects(IsTicked(m_playerEffects) ? 1 : 0);
    else if (sender == m_sceneEffects)
        config->SetShowSceneEffects(IsTicked(m_sceneEffects) ? 1 : 0);
}

void COptionDlg::OnVolume(CCtlBase* sender, int position)
{
    CGameConfig* config = Config();
    if (!config)
        return;
    // The sliders also report positions the dialog gave them; only a move
    // away from the settings' volume is the player's.
    const std::int32_t volume = std::clamp(position, 0, 255);
    if (sender == m_volumes[0] && volume != config->GetBgmVolume())
        config->SetBgmVolume(volume);
    else if (sender == m_volumes[1] && volume != config->GetSeVolume())
        config->SetSeVolume(volume);
    else if (sender == m_volumes[2] && volume != config->GetGameMusicVolume())
        config->SetGameMusicVolume(volume);
}

void COptionDlg::OnTestMode(int, CCtlBase*, std::uint32_t)
{
    const bool testing = IsTicked(m_testMode);
    for (CCtl3StateButton* button : m_slotButtons)
        if (button) {
            SetTicked(button, false);
            button->SetEnabled(!testing);
        }
}

void COptionDlg::OnArm(int, CCtlBase* sender, std::uint32_t)
{
    for (CCtl3StateButton* button : m_slotButtons)
        SetTicked(button, button == sender);
}

bool COptionDlg::AssignInSet(int firstSlot, std::uint8_t code)
{
    for (int slot = firstSlot; slot < firstSlot + kSetSize; ++slot) {
        if (!IsTicked(m_slotButtons[std::size_t(slot)]))
            continue;
        if (!GetKeyPicture(code))
            return false;
        m_keys[std::size_t(slot)] = code;
        ShowKey(slot);
        const int next = firstSlot + (slot - firstSlot + 1) % kSetSize;
        SetTicked(m_slotButtons[std::size_t(slot)], false);
        SetTicked(m_slotButtons[std::size_t(next)], true);
        return true;
    }
    return true;
}

void COptionDlg::OnKeyDown(std::uint32_t code, std::uint32_t, CCtlBase*)
{
    if (code & kDeviceMask)
        return;
    const auto key = static_cast<std::uint8_t>(code);
    if (IsTicked(m_testMode)) {
        for (int first : {0, kSetSize})
            for (int slot = first; slot < first + kSetSize; ++slot)
                if (m_keys[std::size_t(slot)] == key) {
                    ShowPress(slot, true);
                    break;
                }
        return;
    }
    if (AssignInSet(0, key))
        AssignInSet(kSetSize, key);
}

void COptionDlg::OnKeyUp(std::uint32_t code, std::uint32_t, CCtlBase*)
{
    if (code & kDeviceMask)
        return;
    // Every slot the key lit goes dark, not only the first: a key on two
    // slots lights both.
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_keys[std::size_t(slot)] == static_cast<std::uint8_t>(code))
            ShowPress(slot, false);
}

void COptionDlg::SetPair(Pair pair, bool firstOn)
{
    SetTicked(m_pairs[std::size_t(pair)][0], firstOn);
    SetTicked(m_pairs[std::size_t(pair)][1], !firstOn);
}

bool COptionDlg::IsTicked(CCtl3StateButton* box) const { return box && box->IsTicked(); }

void COptionDlg::SetTicked(CCtl3StateButton* box, bool ticked)
{
    if (box)
        box->SetTicked(ticked);
}

void COptionDlg::ShowPress(int slot, bool shown)
{
    if (CCtlBase* press = m_pressLabels[std::size_t(slot)])
        press->SetVisible(shown);
}
