/*
 * The options dialog: the player's options as the settings object keeps
 * them, on three pages (keys, picture, sound). The picture page holds the
 * screen mode, the glow, the lanes' place and opacity, the player and scene
 * effects and the camera; the sound page the three volumes; the key page
 * the two sets of four lane keys and a test mode in which held keys light
 * their slots.
 *
 * The volume sliders and the two effect boxes act at once; everything else
 * waits for "save", which applies it, switches the window when the chosen
 * screen mode differs from the current one and sends the options to the
 * server, the dialog staying open. "defaultoption" puts the default options
 * into the settings and onto the controls (the default keys are bound at
 * once) and sends nothing. Leaving without saving ("close", "exit" or
 * Escape) gives the sound the volumes it had when the dialog opened or was
 * last saved; the effect boxes and the defaults keep what they wrote.
 *
 * A slot is armed by its button; the next key among the 52 the lanes take
 * becomes its key and arms the next slot of its set. Other keys change
 * nothing. A key may sit on several slots. Each key has its picture in
 * "Datas\UI\lobbyDlg\Keys\"; a key the dialog has no picture for (a stored
 * binding the dialog would not give, or a missing file) shows the neutral
 * placeholder picture.
 *
 * The owner creates it with no arguments, ticks it every frame, deletes it
 * once it reports closed and reads nothing from it; its control pictures
 * are the picture folder "OptionDlg", which start-up loads.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "System/TextureMgrD3D.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

class CCtl3StateButton;
class CCtlBase;
class CCtlScrollBar;
class CCtlTab;

class COptionDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "OptionDlg\\OptionDlg.xml";
    static constexpr const char* kKeyPictureFolder = "Datas\\UI\\lobbyDlg\\Keys\\";
    // What a slot shows for a key without a picture of its own.
    static constexpr const char* kPlaceholderPicture = "unknown.png";
    static constexpr int kSlots = 8;

    COptionDlg();
    ~COptionDlg() override;

    void Initialize() override;
    void Update() override;
    // Gives the sound back its volumes, then closes.
    void Close() override;

    // The picture file of a DirectInput key code among the 52 a lane can
    // take; null for any other code.
    static const char* KeyPictureName(std::uint8_t code);
    // Loads the key's picture as the current key picture; false, loading
    // nothing, for a key a lane cannot take.
    bool GetKeyPicture(std::uint8_t code);
    TextureHandle GetCurrentKeyPicture() const { return m_currentKeyPicture; }

    const std::array<std::uint8_t, kSlots>& GetKeys() const { return m_keys; }
    // 1 full screen, 0 window.
    std::uint8_t GetChosenScreenMode() const { return m_chosenScreenMode; }
    const std::array<std::int32_t, 3>& GetRestoreVolumes() const { return m_restoreVolumes; }

    void OnLeave(int code, CCtlBase* sender, std::uint32_t param);
    void OnSave(int code, CCtlBase* sender, std::uint32_t param);
    void OnDefaults(int code, CCtlBase* sender, std::uint32_t param);
    void OnRadio(int code, CCtlBase* sender, std::uint32_t param);
    void OnEffect(int code, CCtlBase* sender, std::uint32_t param);
    void OnVolume(CCtlBase* sender, int position);
    void OnTestMode(int code, CCtlBase* sender, std::uint32_t param);
    void OnArm(int code, CCtlBase* sender, std::uint32_t param);
    void OnKeyDown(std::uint32_t code, std::uint32_t param, CCtlBase* sender);
    void OnKeyUp(std::uint32_t code, std::uint32_t param, CCtlBase* sender);

private:
    enum Pair { kScreenMode, kScreenLight, kLanePlace, kView, kPairCount };

    // The picture of the key, loaded once per dialog; the placeholder for a
    // key without one.
    TextureHandle PictureOf(std::uint8_t code);
    TextureHandle LoadPicture(const char* file);
    void ShowKey(int slot);
    // Ticks `first` of the pair when `firstOn`, else the other one.
    void SetPair(Pair pair, bool firstOn);
    bool IsTicked(CCtl3StateButton* box) const;
    void SetTicked(CCtl3StateButton* box, bool ticked);
    void ShowPress(int slot, bool shown);
    // The controls the settings decide, as Initialize shows them; the screen
    // mode pair apart.
    void ShowSettings();
    void RestoreVolumes();
    // A key slot's set-relative assignment; false when the code is refused.
    bool AssignInSet(int firstSlot, std::uint8_t code);

    std::array<std::uint8_t, kSlots> m_keys{};
    std::array<std::int32_t, 3> m_restoreVolumes{};
    std::uint8_t m_chosenScreenMode = 0;
    bool m_pressLabelsShown = true;
    TextureHandle m_currentKeyPicture = 0;
    // Every picture this dialog loaded, by file, released with the dialog.
    std::map<std::string, TextureHandle> m_loaded;

    CCtlTab* m_tab = nullptr;
    std::array<std::array<CCtl3StateButton*, 2>, kPairCount> m_pairs{};
    CCtl3StateButton* m_playerEffects = nullptr;
    CCtl3StateButton* m_sceneEffects = nullptr;
    CCtl3StateButton* m_testMode = nullptr;
    std::array<CCtlScrollBar*, 3> m_volumes{};
    CCtlScrollBar* m_transparence = nullptr;
    std::array<CCtl3StateButton*, kSlots> m_slotButtons{};
    std::array<CCtlBase*, kSlots> m_keyLabels{};
    std::array<CCtlBase*, kSlots> m_pressLabels{};
};
