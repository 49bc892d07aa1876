/*
 * The emote picker next to a chat input: a pop-up of two pages of 24 emote
 * buttons with page buttons and a page counter. Each button stands for one
 * entry of the emote table and shows its command as its tooltip; a click on
 * it reports the emote's index to the listeners. The room builds a picker
 * from its own layout at each opening; the lobby binds one once inside its
 * own pop-up layout and keeps its page between openings. The picker is a
 * plain object of its screen, not a dialog of the dialog stack; a control
 * its layout lacks is left out.
 */
#pragma once

#include "2DControl/CallbackList.h"

#include <array>
#include <cstdint>

class CCtlBase;
class CCtlLabel;

class CPopExpressionDlg {
public:
    static constexpr int kButtonsPerPage = 24;
    static constexpr int kPages = 2;
    static constexpr const char* kRoomLayout = "Expressions\\PopExpression.xml";

    CPopExpressionDlg() = default;
    CPopExpressionDlg(const CPopExpressionDlg&) = delete;
    CPopExpressionDlg& operator=(const CPopExpressionDlg&) = delete;
    ~CPopExpressionDlg() = default;

    // The room's picker: its own layout in the pop-up layer, rooted at
    // "popexp". The caller has set the UI archive folder.
    void CreateInRoom();
    // The lobby's: the same names inside a layout the lobby has loaded.
    void CreateInLobby(CCtlBase* root);
    // Visible and enabled, or hidden and disabled.
    void Show(bool show);
    // At the mouse, kept on the screen.
    void PlaceAtCursor();
    void ShowCurrentPage();

    void OnPickEmote(int code, CCtlBase* sender, std::uint32_t param);
    void OnPrevPage(int code, CCtlBase* sender, std::uint32_t param);
    void OnNextPage(int code, CCtlBase* sender, std::uint32_t param);

    CCallbackList<int>& GetListeners() { return m_listeners; }
    std::int32_t GetPage() const { return m_page; }
    CCtlBase* GetRoot() const { return m_root; }

private:
    void Bind(CCtlBase* root);
    // The buttons the page shows: 24, or what is left of the table on the
    // last page.
    static int ButtonsOnPage(int page);
    void TurnTo(int page);
    void SetTips();

    CCtlBase* m_root = nullptr;
    CCtlBase* m_prevButton = nullptr;
    CCtlBase* m_nextButton = nullptr;
    std::array<CCtlBase*, kButtonsPerPage> m_emoteButtons{};
    std::array<CCtlBase*, kPages> m_pageBackgrounds{};
    CCtlLabel* m_currentPageLabel = nullptr;
    CCtlLabel* m_totalPageLabel = nullptr;
    std::int32_t m_page = 0;
    CCallbackList<int> m_listeners;
};
