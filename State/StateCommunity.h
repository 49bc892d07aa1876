/*
 * Screen 12, the community square reached from the lobby: the 3D square
 * (stage type 19) through a fixed wide camera, with invisible hot areas
 * over its buildings. Pointing at a building plays its props and pauses
 * the square's idle prop, which goes on from where it paused once the
 * pointer leaves; a building whose window is open stays still. The family
 * hall opens the family window, the chapel the marriage office, the play
 * zone the lottery, whose "Mail" button hands over to the mailbox and back;
 * the house, the billboard (the status board page) and the gate leave the
 * square. Invitations, the way into a room and the mail headers go through
 * the handling the house shares.
 *
 * The screen owns its windows: it ticks them every frame, hands each
 * message to them with the read position at the payload after its own
 * handling, and deletes them once they report closed and when it is left.
 * Leaving puts the camera manager's field of view back and forgets the
 * square's camera before the camera goes.
 */
#pragma once

#include "State/RoomEntry.h"
#include "State/ScreenChange.h"
#include "State/StateBase.h"

#include <cstdint>
#include <memory>

class CCamera;
class CCtlBase;
class CDlgBase;
class CFamilyDlg;
class CGamingDlg;
class CMailDlg;
class CMerryDlg;
class CStage;

class CStateCommunity : public IState {
public:
    static constexpr const char* kLayout = "StateCommunity\\StateCommunity.xml";
    static constexpr std::int32_t kStageType = 19;
    static constexpr float kFieldOfView = 1.1868f;
    // The prop that runs while no building is pointed at.
    static constexpr std::size_t kIdleProp = 15;
    // The web page of the ranking building.
    static constexpr std::uint8_t kStatusBoardPage = 4;

    enum Building { kLottery, kExit, kFamily, kMyHouse, kRanking, kWedding, kBuildingCount };

    CStateCommunity();
    ~CStateCommunity() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override;

    // Bound to the controls.
    void OnBuildingClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnFamilyClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnWeddingClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnExitClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnMyHouseClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnRankingClick(int code, CCtlBase* sender, std::uint32_t param);
    void OnHover(CCtlBase* sender, int code);

    // What the tests look at.
    CFamilyDlg* GetFamilyDialog() const { return m_familyDlg; }
    CMerryDlg* GetMerryDialog() const { return m_merryDlg; }
    CGamingDlg* GetGamingDialog() const { return m_gamingDlg; }
    CMailDlg* GetMailDialog() const { return m_mailDlg; }
    CDlgBase* GetPasswordDialog() const { return m_entry.GetPasswordDialog(); }
    std::int32_t GetInvitedRoom() const { return m_entry.GetInvitedRoom(); }
    std::int32_t GetNextScreen() const { return m_change.IsPending() ? m_change.GetNext() : -1; }
    CStage* GetStage() const { return m_stage.get(); }
    CCamera* GetCamera() const { return m_camera.get(); }
    // The building pointed at, -1 for none.
    int GetPointed() const { return m_pointed; }
    float GetIdleTime() const { return m_idleTime; }

private:
    bool IsDialogOpen(int building) const;
    void Point(int building);
    void Unpoint(int building);
    // False when the change was not started.
    bool Exit(std::int32_t next);
    void DeleteDialogs();

    CScreenChange m_change;
    CRoomEntry m_entry;
    CMerryDlg* m_merryDlg = nullptr;
    CFamilyDlg* m_familyDlg = nullptr;
    CGamingDlg* m_gamingDlg = nullptr;
    CMailDlg* m_mailDlg = nullptr;
    CCtlBase* m_areas[kBuildingCount] = {};
    std::unique_ptr<CStage> m_stage;
    std::unique_ptr<CCamera> m_camera;
    int m_pointed = -1;
    // Where the idle prop paused.
    float m_idleTime = 0;
};
