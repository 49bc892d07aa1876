/*
 * Runs a paged menu of emote buttons that works on controls from either a layout loaded for the
 * room or a root the lobby passes in. Both ways in end in Bind, which looks the controls up by
 * name, hooks their clicks and starts on page 0. Page clicks go through TurnTo, which redraws
 * everything that depends on m_page. A click on an emote button becomes an index over all pages
 * and goes to the listeners.
 */
#include "game/PopExpressionDlg.h"

#include "2DControl/CtlBase.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "game/ChatHelper.h"
#include "game/ScreenHelpers.h"

#include <string>

namespace {

// Ignores null, so callers can pass lookup results unchecked. Members must write ::Show to reach
// it, because their own Show(bool) hides the name.
void Show(CCtlBase* control, bool show)
{
    if (!control)
        return;
    control->SetVisible(show);
    control->SetEnabled(show);
}

} // namespace

using screen_ui::Find;

void CPopExpressionDlg::CreateInRoom()
{
    // The layout has to be loaded first, since Bind finds its controls by name.
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CreatePopMenu(kRoomLayout);
    Bind(Find("popexp"));
}

void CPopExpressionDlg::CreateInLobby(CCtlBase* root) { Bind(root); }

void CPopExpressionDlg::Bind(CCtlBase* root)
{
    m_root = root;
    ::Show(m_root, false);
    m_prevButton = Find("preexp");
    m_nextButton = Find("nextexp");
    if (m_prevButton)
        m_prevButton->GetClickList().Add(MakeDelegate(this, &CPopExpressionDlg::OnPrevPage));
    if (m_nextButton)
        m_nextButton->GetClickList().Add(MakeDelegate(this, &CPopExpressionDlg::OnNextPage));
    for (int p = 0; p < kPages; ++p) {
        m_pageBackgrounds[std::size_t(p)] = Find("ExpBg" + std::to_string(p));
        if (m_pageBackgrounds[std::size_t(p)])
            m_pageBackgrounds[std::size_t(p)]->SetVisible(false);
    }
    for (int i = 0; i < kButtonsPerPage; ++i) {
        CCtlBase* button = Find("BtExpSel_" + std::to_string(i));
        m_emoteButtons[std::size_t(i)] = button;
        if (button)
            button->GetClickList().Add(MakeDelegate(this, &CPopExpressionDlg::OnPickEmote));
    }
    // Set before the calls below, which all read m_page.
    m_page = 0;
    ShowCurrentPage();
    m_currentPageLabel = Find<CCtlLabel>("CurrentPage");
    m_totalPageLabel = Find<CCtlLabel>("TotalPage");
    if (m_totalPageLabel)
        m_totalPageLabel->SetNumber(kPages);
    if (m_currentPageLabel)
        m_currentPageLabel->SetNumber(m_page + 1);
    SetTips();
}

void CPopExpressionDlg::Show(bool show) { ::Show(m_root, show); }

void CPopExpressionDlg::PlaceAtCursor()
{
    // Does nothing when the root is null or is not a pop menu.
    if (auto* menu = dynamic_cast<CCtlPopMenu*>(m_root))
        menu->ShowAtCursor();
}

void CPopExpressionDlg::ShowCurrentPage()
{
    for (CCtlBase* background : m_pageBackgrounds)
        if (background)
            background->SetVisible(false);
    if (CCtlBase* shown = m_pageBackgrounds[std::size_t(m_page)])
        shown->SetVisible(true);
}

int CPopExpressionDlg::ButtonsOnPage(int page)
{
    const int count = int(CChatHelper::GetEmoteCount());
    // The last page holds the remainder. Taking 1 off before the modulo and adding it back makes
    // an exact multiple give a full page instead of 0.
    return page == kPages - 1 ? (count - 1) % kButtonsPerPage + 1 : kButtonsPerPage;
}

void CPopExpressionDlg::SetTips()
{
    std::string command;
    for (int i = 0; i < ButtonsOnPage(m_page); ++i) {
        if (!m_emoteButtons[std::size_t(i)])
            continue;
        // Same numbering as OnPickEmote: button 0 of page 1 is emote kButtonsPerPage.
        CChatHelper::GetEmoteCommand(std::uint32_t(m_page * kButtonsPerPage + i), command);
        m_emoteButtons[std::size_t(i)]->SetTipText(command);
    }
}

void CPopExpressionDlg::OnPickEmote(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender)
        return;
    // All emote buttons share this handler, so the sender's position gives the index.
    for (int i = 0; i < ButtonsOnPage(m_page); ++i) {
        if (m_emoteButtons[std::size_t(i)] == sender) {
            m_listeners.Fire1(m_page * kButtonsPerPage + i);
            return;
        }
    }
}

void CPopExpressionDlg::OnPrevPage(int, CCtlBase*, std::uint32_t)
{
    int page = m_page % kPages - 1;
    // Page 0 has none before it: 0 - 1 = -1, so it turns to page 1 instead.
    if (page < 0)
        page = m_page % kPages + 1;
    TurnTo(page);
}

void CPopExpressionDlg::OnNextPage(int, CCtlBase*, std::uint32_t)
{
    int page = m_page % kPages + 1;
    // Past the last page it steps back one rather than wrapping to page 0.
    if (page >= kPages)
        page = m_page % kPages - 1;
    TurnTo(page);
}

void CPopExpressionDlg::TurnTo(int page)
{
    m_page = page;
    ShowCurrentPage();
    // The page button's click must not close the menu.
    if (auto* menu = dynamic_cast<CCtlPopMenu*>(m_root))
        menu->Arm();
    if (m_currentPageLabel)
        m_currentPageLabel->SetNumber(m_page + 1);
    // Hide all first, as a shorter last page would otherwise keep buttons from the page before.
    for (CCtlBase* button : m_emoteButtons)
        ::Show(button, false);
    for (int i = 0; i < ButtonsOnPage(m_page); ++i)
        ::Show(m_emoteButtons[std::size_t(i)], true);
    SetTips();
}
