/*
 * The tutorial choice: a beginner picks one of the four tutorials, each
 * shown as a dancing preview of its tutor, and is then shown the keys the
 * tutorial is danced with before it starts. Tutorials past the next one not
 * yet passed are locked behind a shade; passed ones carry a mark. Hovering
 * an unlocked preview dances it in a loop, leaving it rewinds it. Choosing a
 * tutorial lets its preview finish its dance before the key page comes up;
 * the key page goes back (`prev`) or starts the tutorial (`next`). The owner
 * reads the result once the dialog reports closed: 0 start the tutorial
 * stored in the settings, 4 cancelled.
 *
 * The tutorial is always danced on the default keys, whatever the player
 * chose in the options. Starting it binds those keys and keeps the player's
 * own, which the tutorial screen binds again when it is left: the default
 * keys are never the player's settings, so no options save can carry them.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <array>
#include <cstdint>

class CCtlAvtShow;
class CCtlBase;
class CMotion;

namespace tutorial_keys {

// The keys the tutorial is danced on: A, S, W, D and the arrows Left, Down,
// Up, Right (DirectInput codes), bound to the lanes left, down, up, right.
inline constexpr std::array<std::uint8_t, 8> kKeys{0x1E, 0x1F, 0x11, 0x20, 0xCB, 0xD0, 0xC8, 0xCD};

// Binds the tutorial's keys and keeps the player's own. Applying again
// before a restore keeps the keys kept the first time.
void Apply();
// Binds the kept keys again and forgets them; nothing when none are kept.
void Restore();
// Whether the player's keys are kept, that is, the tutorial's are bound.
bool IsApplied();

} // namespace tutorial_keys

class CTeachingDlg : public CDlgBase {
public:
    static constexpr int kTutorials = 4;
    static constexpr const char* kLayout = "TeachingDlg\\TeachingDlg.xml";
    static constexpr const char* kMotionFolder = "Datas\\Motion.bin";
    static constexpr const char* kAvatarFolder = "Datas\\Avatar.bin";
    static constexpr std::uint8_t kStart = 0;
    static constexpr std::uint8_t kCancelled = 4;

    CTeachingDlg();
    ~CTeachingDlg() override;

    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;
    // Escape: cancelled.
    void Close() override;

    std::uint8_t GetResult() const { return m_result; }
    bool IsChoosing() const { return m_chosen != 0; }
    CCtlAvtShow* GetPreview(int i) const;
    CMotion* GetPreviewMotion(int i) const;

    void OnButtonClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnQuitClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnPrevClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnNextClick(int code, CCtlBase* sender, std::uint32_t param);
    // 0 when the mouse enters the hover area, 1 when it leaves.
    void OnHover(CCtlBase* sender, int code);

private:
    // The passed count from the settings, kept within 0 to 4.
    static int Passed();
    // The buttons of the unlocked tutorials enabled, the others disabled.
    void EnableButtons();
    // The preview plays its motion once from the start and stops on its
    // first frame.
    void PausePreviewAtStart(int i);

    std::uint8_t m_result = kStart;
    std::uint8_t m_chosen = 0;
    CCtlBase* m_modePage = nullptr;
    CCtlBase* m_keyPage = nullptr;
    CCtlBase* m_quit = nullptr;
    CCtlBase* m_prev = nullptr;
    CCtlBase* m_next = nullptr;
    std::array<CCtlAvtShow*, kTutorials> m_previews{};
    std::array<CCtlBase*, kTutorials> m_marks{};
    std::array<CCtlBase*, kTutorials> m_shades{};
    std::array<CCtlBase*, kTutorials> m_hovers{};
    std::array<CCtlBase*, kTutorials> m_buttons{};
    std::array<CMotion*, kTutorials> m_motions{};
};
