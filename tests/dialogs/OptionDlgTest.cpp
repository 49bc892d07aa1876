// The options dialog built from the sample installation's layout and used as
// a player uses it: the keys a lane can take, from the keyboard's SDL
// scancodes to their codes and pictures; binding keys by pressing them into
// armed slots, refused keys, a key on two slots and a key without a picture
// of its own; the key test lighting held keys; the volumes following the
// sliders at once and coming back on leaving; the defaults; saving, which
// sends the options byte for byte and switches the real window; and the
// pages as drawn.
#include "dialogs/OptionDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "System/GameConfig.h"
#include "System/GlowFilter.h"
#include "System/InputMap.h"
#include "System/WindowWnd.h"
#include "platform/DirectInput.h"
#include "sound/SoundMgr.h"
#include "tests/dialogs/LobbyDialogFixture.h"
#include "tests/platform/RenderTestUtil.h"
#include "tests/support/TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Keys = std::array<std::uint8_t, 8>;

// Where the layout puts things on the screen.
constexpr int kTabY = 150;
constexpr int kTabX[3] = {232, 332, 432};
constexpr int kSlotX0 = 310, kSlotStep = 82, kSet1Y = 258, kSet2Y = 364;
constexpr int kTestX = 220, kTestY = 422;
constexpr int kFirstChoiceX = 320, kSecondChoiceX = 460, kChoiceY0 = 192, kChoiceStep = 38;
constexpr int kVolumeY0 = 213, kVolumeStep = 64;
constexpr int kSaveX = 400, kDefaultsX = 260, kExitX = 540, kButtonsY = 470;
constexpr int kCloseX = 622, kCloseY = 114;
constexpr int kPanelX = 160, kPanelY = 100, kPanelW = 480, kPanelH = 400;

constexpr std::uint32_t kKeyDown = 12;

// The player's keys before the dialog opens: J K U L, and the keypad's
// 4 5 8 6.
constexpr Keys kStartKeys = {0x24, 0x25, 0x16, 0x26, 0x4B, 0x4C, 0x48, 0x4D};
// Lane actions left, down, up, right.
constexpr std::uint32_t kLanes[4] = {31, 32, 33, 57};

int SlotX(int slot) { return kSlotX0 + (slot % 4) * kSlotStep; }
int SlotY(int slot) { return slot < 4 ? kSet1Y : kSet2Y; }
std::string SlotSuffix(int slot) { return (slot < 4 ? "4-" : "42-") + std::to_string(slot % 4 + 1); }

class OptionDlgTest : public LobbyDialogTest {
protected:
    void SetUp() override
    {
        LobbyDialogTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        pictures->LoadPics("OptionDlg\\");
        // Made in the test's own folder, where it writes "config.dat".
        config = std::make_unique<CGameConfig>();
        SOptionsBlock block;
        block.carried = {1, 2, 3, 4, 5, 6};
        block.keys = kStartKeys;
        block.bgmVolume = 200;
        block.seVolume = 150;
        block.songVolume = 100;
        block.screenLight = 90;
        block.inputMode = 0;
        block.notePadLeft = 1;
        block.notePadAlpha = 180;
        block.glowOn = 0;
        block.showSceneEffects = 0;
        block.showPlayerEffects = 1;
        block.viewMode = 1;
        config->SetOptionsBlock(block);
        config->m_fullScreen = 0;
        sound.SetBgmVolume(200, 1);
        sound.SetSeVolume(150, 1);
        sound.SetSongVolume(100);
    }
    void TearDown() override
    {
        dialog.reset();
        config.reset();
        LobbyDialogTest::TearDown();
    }
    COptionDlg& OpenDialog()
    {
        dialog = std::make_unique<COptionDlg>();
        Open(*dialog);
        Frame(50, dialog.get());
        return *dialog;
    }
    void Tab(int page)
    {
        Click(kTabX[page], kTabY);
        Frame(50, dialog.get());
    }
    void Key(std::uint32_t type, std::uint32_t code) { ui->HandleInput(InputEvent{type, code, 0}); }
    void Press(std::uint32_t code)
    {
        Key(kKeyDown, code);
        Key(kKeyUp, code);
    }
    template <class T = CCtlBase>
    T* Control(const std::string& name)
    {
        return dynamic_cast<T*>(ui->FindControl(name));
    }
    bool Ticked(const std::string& name)
    {
        auto* box = Control<CCtl3StateButton>(name);
        return box && box->IsTicked();
    }
    // The slots armed, in order.
    std::vector<int> Armed()
    {
        std::vector<int> armed;
        for (int slot = 0; slot < 8; ++slot)
            if (Ticked("k" + SlotSuffix(slot)))
                armed.push_back(slot);
        return armed;
    }
    bool PressLit(int slot)
    {
        CCtlBase* press = Control("PressLabel" + SlotSuffix(slot));
        return press && press->IsVisible();
    }
    TextureHandle SlotPicture(int slot)
    {
        CCtlBase* label = Control("Label" + SlotSuffix(slot));
        return label ? label->m_picture : 0;
    }
    TextureHandle KeyFile(const std::string& file)
    {
        // The dialog holds every picture it shows, so this load only counts.
        const TextureHandle handle = CTextureMgr::GetInstance()->Load(COptionDlg::kKeyPictureFolder + file, 1, true, false);
        CTextureMgr::GetInstance()->Release(handle);
        return handle;
    }
    // A click on the slider's track at `fraction` of its length.
    void DragVolume(int index, double fraction)
    {
        Click(int(320 + fraction * 240), kVolumeY0 + index * kVolumeStep);
        Frame(50, dialog.get());
    }
    std::array<int, 3> SoundVolumes() const
    {
        return {sound.GetBgmVolume(), sound.GetSeVolume(), sound.GetSongVolume()};
    }
    std::array<int, 3> ConfigVolumes() const
    {
        return {config->GetBgmVolume(), config->GetSeVolume(), config->GetGameMusicVolume()};
    }

    std::unique_ptr<CGameConfig> config;
    CSoundMgr sound;
    CGlowFilter glow{256, 3};
    std::unique_ptr<COptionDlg> dialog;
};

} // namespace

// The keys a lane can take, each as SDL reports it, its code and its
// picture, in the order of the key picture list.
TEST(OptionKeyTableTest, EveryLaneKeyFromItsScancodeToItsPictureAndNoOther)
{
    const struct {
        SDL_Scancode scancode;
        std::uint8_t code;
        const char* file;
    } keys[] = {
        {SDL_SCANCODE_Q, 16, "q.png"},          {SDL_SCANCODE_W, 17, "w.png"},
        {SDL_SCANCODE_E, 18, "e.png"},          {SDL_SCANCODE_R, 19, "r.png"},
        {SDL_SCANCODE_T, 20, "t.png"},          {SDL_SCANCODE_Y, 21, "y.png"},
        {SDL_SCANCODE_U, 22, "u.png"},          {SDL_SCANCODE_I, 23, "i.png"},
        {SDL_SCANCODE_O, 24, "o.png"},          {SDL_SCANCODE_P, 25, "p.png"},
        {SDL_SCANCODE_A, 30, "a.png"},          {SDL_SCANCODE_S, 31, "s.png"},
        {SDL_SCANCODE_D, 32, "d.png"},          {SDL_SCANCODE_F, 33, "f.png"},
        {SDL_SCANCODE_G, 34, "g.png"},          {SDL_SCANCODE_H, 35, "h.png"},
        {SDL_SCANCODE_J, 36, "j.png"},          {SDL_SCANCODE_K, 37, "k.png"},
        {SDL_SCANCODE_L, 38, "l.png"},          {SDL_SCANCODE_Z, 44, "z.png"},
        {SDL_SCANCODE_X, 45, "x.png"},          {SDL_SCANCODE_C, 46, "c.png"},
        {SDL_SCANCODE_V, 47, "v.png"},          {SDL_SCANCODE_B, 48, "b.png"},
        {SDL_SCANCODE_N, 49, "n.png"},          {SDL_SCANCODE_M, 50, "m.png"},
        {SDL_SCANCODE_LEFTBRACKET, 26, "lbracket.png"}, {SDL_SCANCODE_RIGHTBRACKET, 27, "rbracket.png"},
        {SDL_SCANCODE_SEMICOLON, 39, "sem.png"}, {SDL_SCANCODE_COMMA, 51, "comma.png"},
        {SDL_SCANCODE_PERIOD, 52, "period.png"}, {SDL_SCANCODE_SLASH, 53, "slash.png"},
        {SDL_SCANCODE_KP_7, 71, "7.png"},       {SDL_SCANCODE_KP_8, 72, "8.png"},
        {SDL_SCANCODE_KP_9, 73, "9.png"},       {SDL_SCANCODE_KP_4, 75, "4.png"},
        {SDL_SCANCODE_KP_5, 76, "5.png"},       {SDL_SCANCODE_KP_6, 77, "6.png"},
        {SDL_SCANCODE_KP_1, 79, "1.png"},       {SDL_SCANCODE_KP_2, 80, "2.png"},
        {SDL_SCANCODE_KP_3, 81, "3.png"},       {SDL_SCANCODE_KP_0, 82, "0.png"},
        {SDL_SCANCODE_HOME, 199, "home.png"},   {SDL_SCANCODE_UP, 200, "up.png"},
        {SDL_SCANCODE_PAGEUP, 201, "PageU.png"}, {SDL_SCANCODE_LEFT, 203, "left.png"},
        {SDL_SCANCODE_RIGHT, 205, "right.png"}, {SDL_SCANCODE_END, 207, "end.png"},
        {SDL_SCANCODE_DOWN, 208, "down.png"},   {SDL_SCANCODE_PAGEDOWN, 209, "PageD.png"},
        {SDL_SCANCODE_INSERT, 210, "Insert.png"}, {SDL_SCANCODE_DELETE, 211, "Delete.png"},
    };
    ASSERT_EQ(std::size(keys), 52u);
    std::set<int> scancodes;
    for (const auto& key : keys) {
        EXPECT_EQ(platform::ScancodeToDik(key.scancode), key.code) << SDL_GetScancodeName(key.scancode);
        const char* file = COptionDlg::KeyPictureName(key.code);
        EXPECT_STREQ(file ? file : "(none)", key.file) << int(key.code);
        scancodes.insert(key.scancode);
    }
    // Back from the pictures: no other key of the keyboard has one, so the
    // main digits, Space, Enter, the function keys and the rest are refused.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        if (scancodes.count(scancode))
            continue;
        const std::uint8_t code = platform::ScancodeToDik(scancode);
        EXPECT_EQ(COptionDlg::KeyPictureName(code), nullptr)
            << SDL_GetScancodeName(SDL_Scancode(scancode)) << " as " << int(code);
    }
}

TEST_F(OptionDlgTest, OpensWithTheSettingsOnItsControls)
{
    if (IsSkipped())
        return;
    OpenDialog();
    // Every control the dialog works with, of its kind.
    EXPECT_NE(Control<CCtlTab>("OptionTab"), nullptr);
    for (const char* name : {"close", "exit", "save", "defaultoption"})
        EXPECT_NE(Control<CCtlButton>(name), nullptr) << name;
    std::vector<std::string> boxes = {"fullscreen",   "window",        "screenlight_open", "screenlight_close",
                                      "notespadpos_left", "notespadpos_centert", "effect_player", "effect_sence",
                                      "view_fixation", "view_default", "test4"};
    for (int slot = 0; slot < 8; ++slot) {
        boxes.push_back("k" + SlotSuffix(slot));
        EXPECT_NE(Control("Label" + SlotSuffix(slot)), nullptr) << slot;
        EXPECT_NE(Control("PressLabel" + SlotSuffix(slot)), nullptr) << slot;
    }
    for (const std::string& name : boxes)
        EXPECT_NE(Control<CCtl3StateButton>(name), nullptr) << name;
    for (const char* name : {"BGVolume", "SEVolume", "GameMusicVolume", "Transparence"})
        EXPECT_NE(Control<CCtlScrollBar>(name), nullptr) << name;

    // Window; glow off; lanes centred; fixed view; player effects only.
    EXPECT_FALSE(Ticked("fullscreen"));
    EXPECT_TRUE(Ticked("window"));
    EXPECT_FALSE(Ticked("screenlight_open"));
    EXPECT_TRUE(Ticked("screenlight_close"));
    EXPECT_FALSE(Ticked("notespadpos_left"));
    EXPECT_TRUE(Ticked("notespadpos_centert"));
    EXPECT_TRUE(Ticked("view_fixation"));
    EXPECT_FALSE(Ticked("view_default"));
    EXPECT_TRUE(Ticked("effect_player"));
    EXPECT_FALSE(Ticked("effect_sence"));
    EXPECT_EQ(Control<CCtlScrollBar>("BGVolume")->GetPos(), 200);
    EXPECT_EQ(Control<CCtlScrollBar>("SEVolume")->GetPos(), 150);
    EXPECT_EQ(Control<CCtlScrollBar>("GameMusicVolume")->GetPos(), 100);
    EXPECT_EQ(Control<CCtlScrollBar>("Transparence")->GetPos(), 180);
    EXPECT_EQ(dialog->GetRestoreVolumes(), (std::array<std::int32_t, 3>{200, 150, 100}));
    EXPECT_EQ(dialog->GetKeys(), kStartKeys);
    const char* files[8] = {"j.png", "k.png", "u.png", "l.png", "4.png", "5.png", "8.png", "6.png"};
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(SlotPicture(slot), KeyFile(files[slot])) << slot;
        EXPECT_NE(SlotPicture(slot), 0u) << slot;
        EXPECT_FALSE(PressLit(slot)) << slot;
    }
    EXPECT_TRUE(Armed().empty());
}

// Slots armed by their buttons take the keys pressed into them, each one
// arming the next of its set; keys a lane cannot take change nothing.
TEST_F(OptionDlgTest, PressedKeysBindArmedSlotsInTurn)
{
    if (IsSkipped())
        return;
    OpenDialog();
    Click(SlotX(1), SlotY(1));
    EXPECT_EQ(Armed(), std::vector<int>{1});
    Press(0x24); // J
    EXPECT_EQ(dialog->GetKeys()[1], 0x24);
    EXPECT_EQ(SlotPicture(1), KeyFile("j.png"));
    EXPECT_EQ(Armed(), std::vector<int>{2});

    // Space, Enter, F1, the main keyboard's 1, Escape's neighbour Tab: all
    // refused, the slot still armed.
    for (const std::uint32_t refused : {0x39u, 0x1Cu, 0x3Bu, 0x02u, 0x0Fu}) {
        Press(refused);
        EXPECT_EQ(dialog->GetKeys(), (Keys{0x24, 0x24, 0x16, 0x26, 0x4B, 0x4C, 0x48, 0x4D})) << refused;
        EXPECT_EQ(Armed(), std::vector<int>{2}) << refused;
    }
    // The dance mat's buttons come as keys of another device.
    Press(0x8000 | 0x1E);
    EXPECT_EQ(dialog->GetKeys()[2], 0x16);

    Press(0xC8); // Up
    Press(0x1A); // [
    EXPECT_EQ(Armed(), std::vector<int>{0});
    Press(0x52); // keypad 0
    EXPECT_EQ(dialog->GetKeys(), (Keys{0x52, 0x24, 0xC8, 0x1A, 0x4B, 0x4C, 0x48, 0x4D}));
    EXPECT_EQ(SlotPicture(3), KeyFile("lbracket.png"));
    EXPECT_EQ(SlotPicture(0), KeyFile("0.png"));

    // Set 2 turns within itself: its last slot arms its first.
    Click(SlotX(7), SlotY(7));
    EXPECT_EQ(Armed(), std::vector<int>{7});
    Press(0xD3); // Delete
    EXPECT_EQ(Armed(), std::vector<int>{4});
    Press(0x33); // comma
    EXPECT_EQ(dialog->GetKeys(), (Keys{0x52, 0x24, 0xC8, 0x1A, 0x33, 0x4C, 0x48, 0xD3}));
    EXPECT_EQ(SlotPicture(7), KeyFile("Delete.png"));

    // Arming one slot disarms the others.
    Click(SlotX(2), SlotY(2));
    EXPECT_EQ(Armed(), std::vector<int>{2});
    Click(SlotX(2), SlotY(2));
    EXPECT_EQ(Armed(), std::vector<int>{2});

    // Nothing is bound before saving.
    EXPECT_EQ(CInputMap::Get().GetAction(0x52), 0u);
    EXPECT_EQ(CInputMap::Get().GetAction(0x24), kLanes[0]);
}

// One key may sit on several slots, in both sets; the key test lights every
// slot of a held key and darkens them all when it is let go.
TEST_F(OptionDlgTest, AKeyOnSeveralSlotsIsKeptAndLightsThemAllInTheTest)
{
    if (IsSkipped())
        return;
    OpenDialog();
    Click(SlotX(0), SlotY(0));
    Press(0x1E); // A on set 1 lane 1
    Press(0x1E); // and lane 2
    Click(SlotX(6), SlotY(6));
    Press(0x1E); // and set 2 lane 3
    EXPECT_EQ(dialog->GetKeys(), (Keys{0x1E, 0x1E, 0x16, 0x26, 0x4B, 0x4C, 0x1E, 0x4D}));

    Click(kTestX, kTestY);
    EXPECT_TRUE(Ticked("test4"));
    EXPECT_TRUE(Armed().empty());
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_TRUE(Control("k" + SlotSuffix(slot))->IsDisabled()) << slot;

    // A held key lights the first slot of each set it is on.
    Key(kKeyDown, 0x1E);
    EXPECT_EQ((std::vector<bool>{PressLit(0), PressLit(1), PressLit(6)}), (std::vector<bool>{true, false, true}));
    Key(kKeyDown, 0x4D);
    EXPECT_TRUE(PressLit(7));
    EXPECT_EQ(dialog->GetKeys(), (Keys{0x1E, 0x1E, 0x16, 0x26, 0x4B, 0x4C, 0x1E, 0x4D}));
    Key(kKeyUp, 0x1E);
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(PressLit(slot), slot == 7) << slot;

    // A key held while another page shows is never let go on the key page.
    Key(kKeyDown, 0x16);
    EXPECT_TRUE(PressLit(2));
    Tab(1);
    Frame(50, dialog.get());
    Tab(0);
    Frame(50, dialog.get());
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_FALSE(PressLit(slot)) << slot;

    // Out of the test the slots are enabled again and take keys.
    Click(kTestX, kTestY);
    EXPECT_FALSE(Ticked("test4"));
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_FALSE(Control("k" + SlotSuffix(slot))->IsDisabled()) << slot;
    Click(SlotX(3), SlotY(3));
    Press(0x1E);
    EXPECT_EQ(dialog->GetKeys()[3], 0x1E);

    // Saved, the key plays the last lane it was given.
    Click(kSaveX, kButtonsY);
    EXPECT_EQ(CInputMap::Get().GetAction(0x1E), kLanes[2]);
}

// A stored key the dialog would not give (Space) shows the neutral cap,
// not the picture of the slot before it.
TEST_F(OptionDlgTest, AKeyWithoutAPictureShowsThePlaceholder)
{
    if (IsSkipped())
        return;
    SOptionsBlock block = config->GetOptionsBlock();
    block.keys = {0x24, 0x39, 0x16, 0x26, 0x4B, 0x4C, 0x48, 0x02};
    config->SetOptionsBlock(block);
    OpenDialog();
    const TextureHandle placeholder = KeyFile(COptionDlg::kPlaceholderPicture);
    ASSERT_NE(placeholder, 0u);
    EXPECT_EQ(SlotPicture(0), KeyFile("j.png"));
    EXPECT_EQ(SlotPicture(1), placeholder);
    EXPECT_EQ(SlotPicture(2), KeyFile("u.png"));
    EXPECT_EQ(SlotPicture(7), placeholder);
    EXPECT_FALSE(dialog->GetKeyPicture(0x39));
    EXPECT_TRUE(dialog->GetKeyPicture(0x10));
    EXPECT_EQ(dialog->GetCurrentKeyPicture(), KeyFile("q.png"));
}

// The sliders set the sound at once; leaving without saving, by any of the
// three ways out, gives it back its volumes, and saving keeps them.
TEST_F(OptionDlgTest, VolumesFollowTheSlidersAndComeBackOnLeaving)
{
    if (IsSkipped())
        return;
    enum Way { kCloseButton, kExitButton, kEscapeKey };
    for (const Way way : {kCloseButton, kExitButton, kEscapeKey}) {
        SCOPED_TRACE(int(way));
        config->SetBgmVolume(200);
        config->SetSeVolume(150);
        config->SetGameMusicVolume(100);
        OpenDialog();
        Tab(2);
        DragVolume(0, 0.1);
        DragVolume(2, 0.9);
        const std::array<int, 3> dragged = SoundVolumes();
        EXPECT_LT(dragged[0], 60);
        EXPECT_EQ(dragged[1], 150);
        EXPECT_GT(dragged[2], 200);
        EXPECT_EQ(ConfigVolumes(), dragged);
        EXPECT_EQ(dragged[0], Control<CCtlScrollBar>("BGVolume")->GetPos());

        if (way == kCloseButton)
            Click(kCloseX, kCloseY);
        else if (way == kExitButton)
            Click(kExitX, kButtonsY);
        else
            Escape();
        EXPECT_EQ(SoundVolumes(), (std::array<int, 3>{200, 150, 100}));
        EXPECT_EQ(ConfigVolumes(), (std::array<int, 3>{200, 150, 100}));
        RunUntilClosed(*dialog);
        EXPECT_TRUE(net.sent.empty());
        dialog.reset();
    }

    // Saved first, the dragged volumes stay after leaving.
    OpenDialog();
    Tab(2);
    DragVolume(1, 0.5);
    const int dragged = sound.GetSeVolume();
    EXPECT_NE(dragged, 150);
    Click(kSaveX, kButtonsY);
    EXPECT_EQ(dialog->GetRestoreVolumes()[1], dragged);
    Click(kExitX, kButtonsY);
    EXPECT_EQ(SoundVolumes(), (std::array<int, 3>{200, dragged, 100}));
}

// The effect boxes write the settings at once and keep it when the dialog
// is left unsaved; the radio pairs wait for saving.
TEST_F(OptionDlgTest, EffectBoxesActAtOnceAndThePairsWaitForSaving)
{
    if (IsSkipped())
        return;
    OpenDialog();
    Tab(1);
    const int effects = kChoiceY0 + 4 * kChoiceStep;
    Click(kFirstChoiceX, effects);
    EXPECT_FALSE(Ticked("effect_player"));
    EXPECT_EQ(config->GetShowPlayerEffects(), 0);
    Click(kSecondChoiceX, effects);
    EXPECT_EQ(config->GetShowSceneEffects(), 1);

    // Each pair ticks the clicked one only, again when it is clicked twice.
    for (int row = 0; row < 4; ++row) {
        Click(kFirstChoiceX, kChoiceY0 + row * kChoiceStep);
        Click(kFirstChoiceX, kChoiceY0 + row * kChoiceStep);
    }
    for (const char* name : {"fullscreen", "screenlight_open", "notespadpos_left", "view_fixation"})
        EXPECT_TRUE(Ticked(name)) << name;
    for (const char* name : {"window", "screenlight_close", "notespadpos_centert", "view_default"})
        EXPECT_FALSE(Ticked(name)) << name;
    EXPECT_EQ(dialog->GetChosenScreenMode(), 1);
    EXPECT_EQ(config->GetGlowOn(), 0);
    EXPECT_EQ(config->IsNotePadCentred(), true);

    Click(kExitX, kButtonsY);
    RunUntilClosed(*dialog);
    EXPECT_EQ(config->GetShowPlayerEffects(), 0);
    EXPECT_EQ(config->GetShowSceneEffects(), 1);
    EXPECT_EQ(config->GetGlowOn(), 0);
    EXPECT_EQ(config->m_fullScreen, 0);
    EXPECT_TRUE(net.sent.empty());
}

// Save sends 2039 with every option as the dialog shows it; the window is
// switched only when the chosen mode differs, and "config.dat" then holds
// the new mode and the server-version flag.
TEST_F(OptionDlgTest, SaveSendsTheOptionsAndSwitchesTheWindowOnce)
{
    if (IsSkipped())
        return;
    testing_support::WriteFileBytes("config.dat", std::string("\x00\x01", 2));
    config->m_fullScreen = 0;
    config->m_serverVersionFlag = 1;
    CWindowWnd window;
    window.Initialize();

    OpenDialog();
    Tab(1);
    Click(kFirstChoiceX, kChoiceY0);                    // full screen
    Click(kFirstChoiceX, kChoiceY0 + kChoiceStep);      // screen light on
    Click(kFirstChoiceX, kChoiceY0 + 2 * kChoiceStep);  // lanes left
    Click(kSecondChoiceX, kChoiceY0 + 3 * kChoiceStep); // default view
    Click(kSecondChoiceX, kChoiceY0 + 4 * kChoiceStep); // scene effects
    Click(310 + 240 / 2, 382);                          // transparency half way
    Frame(50, dialog.get());
    const int alpha = Control<CCtlScrollBar>("Transparence")->GetPos();
    EXPECT_EQ(alpha % 10, 0);
    EXPECT_GT(alpha, 100);
    EXPECT_LT(alpha, 150);
    Tab(0);
    Click(SlotX(4), SlotY(4));
    Press(0xCB); // Left
    Click(kSaveX, kButtonsY);

    EXPECT_FALSE(dialog->IsClosed());
    EXPECT_EQ(config->m_fullScreen, 1);
    EXPECT_EQ(window.GetPlatformWindow().GetStyle() == platform::Window::Style::Captioned, false);
    EXPECT_EQ(testing_support::ReadFileBytes("config.dat"), std::string("\x01\x01", 2));
    EXPECT_TRUE(glow.IsEnabled());
    EXPECT_EQ(CInputMap::Get().GetAction(0xCB), kLanes[0]);
    EXPECT_EQ(CInputMap::Get().GetAction(0x4B), 0u);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_TRUE(net.replies[0]);
    const Bytes options = {
        0x24, 0x00, 0xF7, 0x07,                         // size 36, id 2039
        1, 2, 3, 4, 5, 6,                               // carried
        0x24, 0x25, 0x16, 0x26, 0xCB, 0x4C, 0x48, 0x4D, // J K U L, Left, keypad 5 8 6
        200, 150, 100,                                  // volumes
        90,                                             // screen-light value, untouched
        0,                                              // input mode
        0,                                              // lanes at the left
        std::uint8_t(alpha),                            // lane opacity
        1,                                              // glow
        1, 1,                                           // scene, player effects
        0,                                              // default view
        1,                                              // full screen
        0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(SentFrames()[0], options);

    // Saved again in the same mode: sent again, the window left alone.
    testing_support::WriteFileBytes("config.dat", std::string("\x07\x07", 2));
    Click(kSaveX, kButtonsY);
    EXPECT_EQ(testing_support::ReadFileBytes("config.dat"), std::string("\x07\x07", 2));
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(SentFrames()[1], options);

    // Back to a window.
    Tab(1);
    Click(kSecondChoiceX, kChoiceY0);
    Click(kSaveX, kButtonsY);
    EXPECT_EQ(config->m_fullScreen, 0);
    EXPECT_EQ(window.GetPlatformWindow().GetStyle(), platform::Window::Style::Captioned);
    EXPECT_EQ(testing_support::ReadFileBytes("config.dat"), std::string("\x00\x01", 2));
    ASSERT_EQ(net.sent.size(), 3u);
    EXPECT_EQ(SentFrames()[2][4 + 25], 0);
    dialog.reset();
    window.Destroy();
}

// The defaults are stored and their keys bound at once, shown on the
// controls but for the screen mode, and nothing is sent; the sound keeps
// its volumes, also after leaving, until they are saved.
TEST_F(OptionDlgTest, DefaultsBindTheKeysAndLeaveTheSoundAlone)
{
    if (IsSkipped())
        return;
    OpenDialog();
    Tab(1);
    Click(kFirstChoiceX, kChoiceY0); // full screen chosen
    // On the sound page, where the sliders move to the default volumes.
    Tab(2);
    Click(kDefaultsX, kButtonsY);
    Frame(50, dialog.get());
    Frame(50, dialog.get());

    const Keys defaults = {0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};
    EXPECT_EQ(dialog->GetKeys(), defaults);
    EXPECT_EQ(Keys(config->GetOptionsBlock().keys), defaults);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CInputMap::Get().GetAction(defaults[std::size_t(i)]), kLanes[i % 4]) << i;
    const char* files[8] = {"a.png", "s.png", "w.png", "d.png", "left.png", "down.png", "up.png", "right.png"};
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_EQ(SlotPicture(slot), KeyFile(files[slot])) << slot;
    EXPECT_EQ(ConfigVolumes(), (std::array<int, 3>{127, 127, 127}));
    EXPECT_EQ(SoundVolumes(), (std::array<int, 3>{200, 150, 100}));
    for (const char* name : {"BGVolume", "SEVolume", "GameMusicVolume"})
        EXPECT_EQ(Control<CCtlScrollBar>(name)->GetPos(), 127) << name;
    EXPECT_EQ(Control<CCtlScrollBar>("Transparence")->GetPos(), 255);
    EXPECT_TRUE(glow.IsEnabled());
    for (const char* name : {"screenlight_open", "notespadpos_left", "view_default", "effect_player", "effect_sence",
                             "fullscreen"})
        EXPECT_TRUE(Ticked(name)) << name;
    for (const char* name : {"screenlight_close", "notespadpos_centert", "view_fixation", "window"})
        EXPECT_FALSE(Ticked(name)) << name;
    EXPECT_TRUE(net.sent.empty());

    Click(kCloseX, kCloseY);
    RunUntilClosed(*dialog);
    EXPECT_EQ(SoundVolumes(), (std::array<int, 3>{200, 150, 100}));
    EXPECT_EQ(CInputMap::Get().GetAction(0x1E), kLanes[0]);
    EXPECT_EQ(config->m_fullScreen, 0);
}

// The three pages, the key page with an armed slot and a stored key
// without a picture of its own, and the key page in the test with J held.
TEST_F(OptionDlgTest, PagesAsDrawn)
{
    if (IsSkipped())
        return;
    SOptionsBlock block = config->GetOptionsBlock();
    block.keys[7] = 0x39; // Space
    config->SetOptionsBlock(block);
    OpenDialog();
    Click(SlotX(5), SlotY(5));
    Send(kMove, 700, 560); // the pointer away
    Frame(50, dialog.get());
    std::vector<platform::Image> pages;
    pages.push_back(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH));
    for (int page : {1, 2}) {
        Tab(page);
        pages.push_back(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH));
    }
    Tab(0);
    Click(kTestX, kTestY);
    Key(kKeyDown, 0x24);
    Send(kMove, 700, 560);
    Frame(50, dialog.get());
    pages.push_back(render_test::Crop(DrawScreen(), kPanelX, kPanelY, kPanelW, kPanelH));
    EXPECT_TRUE(render_test::MatchesReference(render_test::SideBySide(pages), "dlg_options.png", 8));
}
