/*
 * Screen 11, the player's own house: a room whose furniture are buttons.
 * The computer desk, the clothes press, the music player, the bookshelf
 * (the mailbox), the television and the item case each open their window
 * over the house; the door leads to the shop and the exit back to the
 * lobby. Three pairs of labels light over the clothes press, the exit and
 * the bookshelf while the pointer is over them and change again while they
 * are pressed. Coming back from a replay the television opens again at
 * once and the music starts anew, as it does coming from the shop; a
 * replay chosen on the television leads to the replay screen. Invitations,
 * the way into a room and the mail headers are handled as in the square.
 *
 * The screen owns its windows: it ticks them every frame, hands each
 * message to every one of them but the television, which takes none, with
 * the read position at the payload, and deletes them once they report
 * closed and when it is left.
 */
#pragma once

#include "State/RoomEntry.h"
#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <array>
#include <cstdint>
#include <string>

class CCtlBase;
class CDlgBase;
class CHouseCabinetDlg;
class CHouseComputerDlg;
class CHousePlayerDlg;
class CHouseTvDlg;
class CItemDlg;
class CMailDlg;

class CStateMyHouse : public IState {
public:
    static constexpr const char* kLayout = "MyHouse\\MyHouse.xml";
    static constexpr const char* kUIFolder = "MyHouse\\";
    static constexpr const char* kEmptyLabel = "empty.an";

    enum Button { kExit, kComputer, kClothesPress, kPlayer, kBookShelf, kTelevision, kShop, kItemCase, kButtonCount };
    // The furniture whose labels light: each with two labels.
    enum Lit { kLitCabinet, kLitExit, kLitBookShelf, kLitCount };

    CStateMyHouse() = default;
    ~CStateMyHouse() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override {}

    // Bound to the controls.
    void OnClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnHover(CCtlBase* sender, int code);
    void OnPress(CCtlBase* sender, int code);

    // What the tests look at.
    CHouseCabinetDlg* GetCabinetDialog() const { return m_cabinetDlg; }
    CHouseComputerDlg* GetComputerDialog() const { return m_computerDlg; }
    CHousePlayerDlg* GetPlayerDialog() const { return m_playerDlg; }
    CHouseTvDlg* GetTvDialog() const { return m_tvDlg; }
    CMailDlg* GetMailDialog() const { return m_mailDlg; }
    CItemDlg* GetItemDialog() const { return m_itemDlg; }
    CDlgBase* GetPasswordDialog() const { return m_entry.GetPasswordDialog(); }
    std::int32_t GetInvitedRoom() const { return m_entry.GetInvitedRoom(); }
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }
    // The animation each label was last given.
    const std::string& GetLabelPicture(int label) const { return m_labelPictures.at(std::size_t(label)); }

private:
    void ShowLabels(int lit, const char* first, const char* second);
    void ShowLabel(int label, const char* name);
    // False when the change was not started.
    bool Exit(std::int32_t next);
    void DeleteDialogs();

    CScreenChange m_change;
    CRoomEntry m_entry;
    CHouseCabinetDlg* m_cabinetDlg = nullptr;
    CHouseComputerDlg* m_computerDlg = nullptr;
    CHousePlayerDlg* m_playerDlg = nullptr;
    CMailDlg* m_mailDlg = nullptr;
    CHouseTvDlg* m_tvDlg = nullptr;
    CItemDlg* m_itemDlg = nullptr;
    std::array<CCtlBase*, kButtonCount> m_buttons{};
    std::array<CCtlBase*, 2 * kLitCount> m_labels{};
    std::array<std::string, 2 * kLitCount> m_labelPictures{};
};
