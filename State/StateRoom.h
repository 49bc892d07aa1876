/*
 * Screen 5, the dance room. Up to six dancers (positions 0 to 5) and ten
 * onlookers (6 to 15) meet here: they chat, the dancers choose a team and
 * declare themselves ready, every player picks a hit effect and (when the
 * room does not share the host's) a speed, and the host chooses the song,
 * closes and opens seats and starts the song, which takes every dancer to
 * the song-play screen.
 *
 * The screen keeps no copy of the room: every value it shows comes from the
 * room state, which has read each room message before the screen sees it.
 * A room the player no longer has (a negative room number, or the local
 * seat's occupant removed) sends the screen straight back to the lobby, with
 * nothing built. The host's checks before a start are the client's courtesy
 * only; the server checks them again.
 *
 * Every control is looked up by name and may be missing; what a missing
 * control would have done is skipped.
 *
 * The match room (State/StateMatchRoom.h) is this room in its match form:
 * the form names the lobby every leave returns to, and the match room
 * overrides the controls it shows, the seats' marks and the answers it
 * reads otherwise.
 */
#pragma once

#include "State/ScreenChange.h"
#include "State/ScreenChat.h"
#include "State/StateBase.h"
#include "game/PopExpressionDlg.h"
#include "game/WordFilter.h"

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

class CCtlBase;
class CDlgBase;
class CEftTimed;
class CMusicSelDlg;
class CRoomScene;
struct SUserInfo;

class CStateRoom : public IState {
public:
    static constexpr int kSeats = 16, kDancerSeats = 6, kScenes = 19, kHitEffects = 9;
    // The dialog slots, in the order Escape looks at them.
    enum Dialog { kMusicSelDlg, kRoomNameEditDlg, kProfileDlg, kOptionDlg, kItemDlg, kInviteDlg, kDialogCount };

    // What sets the match room apart from the room it is built from: the
    // lobby every leave leads to, and that the server runs the room (no
    // random scene or song of the host's, no invitations, no music of its
    // own, no leaving on Escape, only the speed, hit-effect and options
    // buttons ever act).
    struct SForm {
        std::int32_t lobbyScreen;
        bool match;
    };

    CStateRoom();
    ~CStateRoom() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnEscape() override;
    void OnMessage(CMsg& message) override;
    void Render() override;

    // What the tests look at.
    bool IsBuilt() const { return m_built != 0; }
    std::int32_t GetNextScreen() const { return m_change.GetNext(); }
    CDlgBase* GetDialog(Dialog slot) const { return m_dialogs[slot]; }
    CScreenChat& GetChat() { return m_chat; }
    std::uint8_t GetHostSeen() const { return m_hostSeen; }
    CRoomScene* GetScene() const { return m_scene.get(); }

    // The team mode of a free-play start with these dancers per team
    // (none, A, B, C); -1 when the teams cannot start.
    static int FreeTeamMode(int none, int a, int b, int c, bool showTime);

    // Bound to the controls.
    void OnButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnTeamButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnPortraitDoubleClick(CCtlBase* sender, std::uint32_t param);
    void OnPortraitRightDown(CCtlBase* sender, int param);
    void OnShortcutKeyDown(std::uint32_t key, std::uint32_t param, CCtlBase* sender);
    void OnShortcutKeyUp(std::uint32_t key, std::uint32_t param, CCtlBase* sender);
    // The host's click on a room actor (any position).
    void OnActorDoubleClick(std::uint8_t seat);

protected:
    explicit CStateRoom(const SForm& form);

    // The room's labels and settings at Initialize, before the seats.
    virtual void ShowControls();
    // The seats' marks, the buttons that depend on who is where, and the
    // names (entry, seat messages, after each dialog's tick).
    virtual void RefreshSeats();
    // The form's own answers, taken before the room's: true when handled.
    virtual bool OnFormMessage(CMsg&) { return false; }

    // The room's form of the lobby-type screen change, to the form's lobby.
    void LeaveToLobby();
    // Hands a written request to the network; false when it was not queued.
    static bool Send(CMsg& message, bool expectReply);
    // The change to a song-play screen once a start is accepted.
    bool StartSong(std::int32_t screen);
    void ShowRoomTitle();
    void RefreshNames();
    void ShowSeatMarks(int seat, bool closed);
    void NoteSeatNames();
    // Occupied and in this room (a stale record counts as absent).
    bool IsPresent(int seat) const;
    SUserInfo* Occupant(int seat) const;
    bool IsHost() const;
    void SetScene(std::uint32_t scene, bool random);
    void ShowHitEffect(std::uint32_t index);
    // "songspeed": the speed factor of the room state's speed index.
    void ShowSpeed();

    const SForm m_form;
    CWordFilter m_filter;
    CScreenChat m_chat;
    CLobbyScreenChange m_change;
    // Made once the layout stands; null when the room was not built.
    std::unique_ptr<CRoomScene> m_scene;
    std::array<CDlgBase*, kDialogCount> m_dialogs{};
    TextureHandle m_readyPictures[4] = {};
    std::uint8_t m_built = 0;

private:
    void BindControls();
    void DeleteDialogs();
    void TickDialogs();
    void OpenProfile(const std::string& nickname);

    void OnLeaveRoomClick();
    void OnLeaveRoomAck(CMsg& message);

    void ShowPresenceMarks();
    void TakeHostSeat();

    void OnIntoRoomBC(CMsg& message);
    void OnLeaveRoomBC(CMsg& message);
    void OnSeatStateBC();
    void OnChangeSeatBC(CMsg& message);
    void OnRoomChatAck(CMsg& message);
    CMusicSelDlg* MusicSel() const;
    void OnItemListAck();
    void RefreshSpeakerButton();
    // The seat's figure goes with its bubbles (both or the bound one) and,
    // with `hideTag`, its name tag.
    void ForgetSeat(int seat, bool bothBubbles, bool hideTag);
    void OnSongSelectClick();

    // Settings and the start.
    void ShowSettings();
    void OnMusicChangeBC();
    void SetTeam(std::uint32_t team);
    void ClearTeamButtons();
    void ShowRoomMode(std::uint8_t mode, std::uint8_t subMode, std::uint8_t showTime);
    void EnableTeamButtons();
    void SendRandomScene();
    void OnSpeedClick(int step);
    void OnHitEffectClick(int step);
    void OnStartButtonClick();
    bool StartFree();
    bool StartPk();
    bool StartCouple();
    void Refuse(const char* utf8);
    void ShowStartError(std::int32_t status);
    void OnTipAck(CMsg& message);
    void OnTeamChangeBC(CMsg& message);
    void OnModeChangeBC(CMsg& message);
    void OnGameStartAck(CMsg& message, bool ex);
    void OnGameStartTeamAck(CMsg& message);
    void OnReturnRoomAck();

    CPopExpressionDlg m_picker;
    TextureHandle m_crownPictures[4] = {};
    TextureHandle m_teamPictures[4] = {};
    std::vector<TextureHandle> m_difficultyPictures;
    // The name each seat showed, for the line of one who leaves.
    std::array<std::string, kSeats> m_seatNames{};

    std::uint8_t m_hostSeen = 0;
    std::uint8_t m_firstUpdateDone = 0;
    std::uint8_t m_leaving = 0;
};
