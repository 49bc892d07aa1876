/*
 * CMessageBoxDlg: the UI manager's one message box, built from
 * "logindlg\NoticeDlg.xml" on the top dialog layer with the layers below
 * disabled. Its type picks the buttons: 0 wait (none; presses do nothing),
 * 1 Close, 2 OK, 3 OK and Cancel, 4 Yes and No, 5 item received; any other
 * type is a wait box. A pressed button starts the closing effects and then
 * fires the result list with OK 1, Cancel 2, Yes 3, No 4, Close 0; Escape
 * released over Cancel, No or Close presses it. Firing is the box's last
 * act in its handler, so a handler may replace the box or close the top
 * dialog: the UI manager deletes both at its next update.
 *
 * The box is not on the dialog stack. A received item is shown in the
 * box's avatar preview, worn by a shop mannequin of the item's sex, from
 * the moment the box has opened until it starts to close.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "2DControl/DlgBase.h"

#include <cstdint>
#include <string>

class CCtlAvtShow;
class CCtlBase;
class CCtlButton;
class CCtlLabel;

class CMessageBoxDlg : public CDlgBase {
public:
    enum Result { kClose = 0, kOk = 1, kCancel = 2, kYes = 3, kNo = 4 };

    CMessageBoxDlg(int type, int flag);
    ~CMessageBoxDlg() override;

    void Show() override;
    void Hide() override;
    void ActivateLayer() override;
    void Initialize() override;
    void Update() override;

    // Shown at the next tick.
    void SetText(const std::string& text);
    void SetItem(int itemId, const std::string& text);
    void SetBackToLogin(bool back) { m_backToLogin = back; }
    void OnButton(CCtlBase* sender);
    void OnButtonClick(std::uint32_t code, std::uint32_t param, CCtlBase* sender);
    // The button of `result` pressed, whichever control stands for it.
    void Press(int result);

    int GetType() const { return m_type; }
    int GetFlag() const { return m_flag; }
    // The text last given, shown or still pending.
    const std::string& GetText() const { return m_text; }
    int GetItemId() const { return m_itemId; }
    const std::string& GetItemText() const { return m_itemText; }
    std::uint32_t GetElapsed() const { return m_elapsed; }
    CCallbackList<int>& GetResultList() { return m_result; }

private:
    void OnClick(int, CCtlBase* sender, std::uint32_t) { OnButton(sender); }

    int m_type;
    std::uint32_t m_elapsed = 0;
    std::uint32_t m_created = 0;
    std::int32_t m_pressesIgnored = 0;
    bool m_backToLogin = false;
    CCtlBase* m_button = nullptr;
    CCtlBase* m_buttonNull = nullptr;
    CCtlBase* m_gamingNotice = nullptr;
    CCtlBase* m_gamingClose = nullptr;
    CCtlLabel* m_itemNames[3] = {};
    CCtlBase* m_background = nullptr;
    CCtlAvtShow* m_itemPreview = nullptr;
    CCtlBase* m_connectTime = nullptr;
    CCtlBase* m_ok = nullptr;
    CCtlBase* m_cancel = nullptr;
    CCtlBase* m_yes = nullptr;
    CCtlBase* m_no = nullptr;
    CCtlBase* m_closeButton = nullptr;
    CCtlBase* m_panel = nullptr;
    CCtlLabel* m_stateLabel = nullptr;
    std::string m_text;
    bool m_textPending = false;
    int m_flag;
    CCallbackList<int> m_result;
    int m_itemId = 0;
    std::string m_itemText;
};

// Asks whether to leave the game: OK ends the message loop with -1, Cancel
// (or Escape) closes the dialog. Built from "logindlg\QiutDlg.xml" on the
// dialog layer with the main screen disabled; the layer is cleared when the
// dialog goes.
class CQuitDlg : public CDlgBase {
public:
    CQuitDlg() = default;
    ~CQuitDlg() override;

    void Initialize() override;
    void Close() override { m_closed = true; }

    static void OnOK(CQuitDlg* dialog, int code, CCtlBase* sender, std::uint32_t param);
    static void OnCancel(CQuitDlg* dialog, int code, CCtlBase* sender, std::uint32_t param);

private:
    CCtlBase* m_ok = nullptr;
    CCtlBase* m_cancel = nullptr;
};
