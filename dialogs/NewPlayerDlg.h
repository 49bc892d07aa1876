/*
 * The new-character dialog of an account's first visit: the sex comes with
 * the account, the player picks skin colour, body shape, hair, top,
 * trousers and shoes from small fixed sets and watches them on a turning 3D
 * preview. OK sends the choice; the server's answer marks the character as
 * made and closes the dialog, which nothing else closes (Escape does not).
 * A box stands while the answer is awaited, and tells, when CAnswerWait's
 * time runs out first, that the result is not known; OK stays off as long
 * as the request is owed its answer, however late it comes, so one click
 * is one character. A refusal is told, and OK is offered again.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "dialogs/AnswerWait.h"
#include "dialogs/DialogMsg.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CCtlAvtShow;
class CCtlBase;
class CCtlLabel;
class CMsg;
struct SUserInfo;

class CNewPlayerDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "NewPlayerDlg\\NewPlayerDlg.xml";
    // Skin, body, hair, top, trousers, shoes.
    static constexpr int kRows = 6;
    static constexpr int kSkinRow = 0, kBodyRow = 1;
    static constexpr float kYaw = -30.0f, kPitch = -10.0f;
    static constexpr std::int32_t kPreviewMotion = 3;

    CNewPlayerDlg(const std::string& nickname, std::uint8_t sex);
    ~CNewPlayerDlg() override;

    void Show() override;
    void Hide() override;
    void Initialize() override;
    // Tells a wait that has run out; offers OK once nothing is owed.
    void Update() override;
    // Escape leaves the dialog open: the account needs its character.
    void Close() override {}

    // CreateAvatarAck only; any other message is not the dialog's.
    void OnMessage(CMsg& message);

    void OnArrow(int code, CCtlBase* sender, std::uint32_t param);
    void OnOk(int code, CCtlBase* sender, std::uint32_t param);

    // The number of choices of a row: three skins and bodies, two of each
    // garment.
    static int ChoiceCount(int row);
    // The row's choice after an arrow: skin and body step through their
    // three both ways round, a garment flips between its two.
    static int StepChoice(int row, int choice, bool right);
    // The value a row's choice stands for (skin colour, body shape or item
    // code) for the sex, 0 woman and 1 man; the name shown for it.
    static std::int32_t ChoiceValue(std::uint8_t sex, int row, int choice);
    static std::string ChoiceName(std::uint8_t sex, int row, int choice);

    int GetChoice(int row) const;
    // What OK sends for the current choices.
    dialog_msg::SAvatarLook GetLook() const;
    const SUserInfo* GetPreviewRecord() const { return m_preview.get(); }

private:
    void FillPreviewRecord();
    void BuildPreview();
    void ShowChoices();

    std::string m_nickname;
    std::uint8_t m_sex = 0;
    std::array<int, kRows> m_choices{0, 1, 0, 0, 0, 0};
    std::unique_ptr<SUserInfo> m_preview;
    CAnswerWait m_wait;
    bool m_made = false;

    CCtlAvtShow* m_avatar = nullptr;
    CCtlLabel* m_nick = nullptr;
    CCtlBase* m_ok = nullptr;
    std::array<CCtlLabel*, kRows> m_labels{};
    std::array<CCtlBase*, kRows> m_left{};
    std::array<CCtlBase*, kRows> m_right{};
};
