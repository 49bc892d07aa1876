/*
 * CMessageBoxDlg: the message box of the top dialog layer, as far as the UI
 * manager and its callers use it: a type (0 to 5) and flag, a text, an item
 * with its text, and the result list that the box's buttons fire with their
 * result. A pressed button closes the box; the UI manager deletes a closed
 * box at its next update. The box is not on the dialog stack, so Escape
 * never closes it from there.
 */
#pragma once

#include "2DControl/CallbackList.h"
#include "2DControl/DlgBase.h"

#include <cstdint>
#include <string>

class CMessageBoxDlg : public CDlgBase {
public:
    CMessageBoxDlg(int type, int flag);

    void SetText(const std::string& text) { m_text = text; }
    void SetItem(int itemId, const std::string& text)
    {
        m_itemId = itemId;
        m_itemText = text;
    }
    // A button of the box: the box closes and the list fires with `result`.
    void Press(int result);

    int GetType() const { return m_type; }
    int GetFlag() const { return m_flag; }
    const std::string& GetText() const { return m_text; }
    int GetItemId() const { return m_itemId; }
    const std::string& GetItemText() const { return m_itemText; }
    CCallbackList<int>& GetResultList() { return m_result; }

private:
    int m_type;
    int m_flag;
    std::string m_text;
    int m_itemId = 0;
    std::string m_itemText;
    CCallbackList<int> m_result;
};
