/*
 * The player profile: one player's name, level, records, dan grade, family,
 * honour icons, medals, jigsaw collection, hours and dressed figure, and
 * his private details when he has made them public; a married player's
 * spouse on a second tab, beside him in the figure. Opened by its owner
 * with a nickname, it asks the server for the profile once its opening
 * effects have run, and for the spouse's when the answer names one. Each
 * answer is kept by the nickname it carries, the player's or the spouse's,
 * so a profile asked for again (after a jigsaw merge) refreshes the record
 * it belongs to.
 *
 * On the local player's own profile the three privacy switches and the
 * details are editable; Confirm saves them (an age that does not fit a
 * byte is refused and the dialog stays open) and closes. On another
 * player's it offers the friend and black-list actions, each answer
 * checked against the shown nickname, the radar, a whisper and a mail.
 * Switching tabs shows only what the shown record holds.
 *
 * The owner hands it every message it receives (read position at the
 * payload), reads GetWhisperText every tick and GetMailReceiver once the
 * dialog has closed, then deletes it. The owner has the picture folder
 * "PlayerInformationDlg\" loaded (a start-up folder) and the dress table
 * read, as for every figure.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "dialogs/AnswerWait.h"
#include "dialogs/ProfileMsg.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class CCtlAvtShow;
class CCtlBase;
class CCtlLabel;
class CCtlTab;

class CPlayerInformationDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "PlayerInformationDlg\\PlayerInformationDlg.xml";
    static constexpr const char* kPictureFolder = "PlayerInformationDlg\\";
    // Where the couple and character backgrounds' frames are found.
    static constexpr const char* kBackgroundFolder = "Datas\\Item2D.bin";
    static constexpr int kHonourIcons = 24;
    static constexpr int kMedals = 12;
    static constexpr int kPuzzles = 8;
    static constexpr int kMvpPictures = 25;
    static constexpr std::uint8_t kNoPuzzle = 255;
    static constexpr std::int32_t kMedalItem = 1000000;
    static constexpr std::int32_t kPieceItem = 1000100, kLastPuzzlePieceItem = 1000142;
    static constexpr std::int32_t kSingleMotion = 3, kCoupleManMotion = 22, kCoupleWomanMotion = 23;
    static constexpr int kPlayerPage = 2;
    // Where the figure stands in its preview: the sample's figures are
    // framed whole, feet on the well's floor, at this height and scale.
    static constexpr float kModelLift = 6.0f, kModelScale = 1.8f;
    // Half the distance between a couple's figures, and the floor they
    // stand on, in the figures' units.
    static constexpr float kCoupleSpacing = 15.0f, kFloorY = -37.0f;

    explicit CPlayerInformationDlg(const std::string& nickname);
    ~CPlayerInformationDlg() override;

    // The profile is asked for, the figure shown.
    void Show() override;
    void Hide() override;
    void Initialize() override;
    void Update() override;
    void Close() override { StartClose(); }

    // 2038, 2034, 2036, 2051, 2062, 2064 and 3503; others are not the
    // dialog's.
    void OnMessage(CMsg& message);

    // Every call: out becomes "[nickname] " while the whisper box is ticked,
    // else empty; true once after each click on it.
    bool GetWhisperText(std::string& out);
    // After "SendMail": true with the shown nickname; false, out emptied,
    // when the dialog was closed otherwise.
    bool GetMailReceiver(std::string& out);

    // The records as read; the couple record is empty for an unmarried
    // player.
    const profile_msg::SProfile& GetPlayerRecord() const { return *m_player; }
    const profile_msg::SProfile& GetCoupleRecord() const { return *m_couple; }
    std::uint8_t GetCoupleRequestsSent() const { return m_coupleRequests; }
    std::uint8_t GetPendingMergePuzzle() const { return m_pendingMerge; }
    bool IsRadarWaiting() const { return m_radarWait.IsWaiting(); }
    const profile_msg::SPersonalInfo& GetEditedDetails() const { return m_details; }

    // How far a value has come from `lower` towards `upper` in whole per
    // cent, truncated and kept within a bar of 0 to 99; an empty bar when
    // there is no next step or it does not rise.
    static int BarPosition(std::int64_t value, std::int64_t lower, std::int64_t upper, bool hasNext);
    // The body type's name and the bar's position for a body shape and sex.
    static std::string BodyTypeName(std::int32_t shape, std::uint8_t sex);
    static int BodyPosition(std::int32_t shape, std::uint8_t sex);
    // The MVP picture's file for a count; past the last, the last.
    static std::string MvpPicture(std::uint32_t count);
    // The couple background prefix of a ring kind; empty for none.
    static std::string CoupleBackground(std::uint8_t ringKind);
    static int PieceCount(int puzzle) { return puzzle == kPuzzles - 1 ? 12 : 6; }
    static std::int32_t PieceItem(int puzzle, int piece);

private:
    void OnClose(int code, CCtlBase* sender, std::uint32_t param);
    void OnTab(int code, CCtlBase* sender, std::uint32_t param);
    void OnPrivacy(int code, CCtlBase* sender, std::uint32_t param);
    void OnConfirm(int code, CCtlBase* sender, std::uint32_t param);
    void OnDetailChanged(CCtlBase* sender);
    void OnRadar(int code, CCtlBase* sender, std::uint32_t param);
    void OnAddFriend(int code, CCtlBase* sender, std::uint32_t param);
    void OnDelFriend(int code, CCtlBase* sender, std::uint32_t param);
    void OnAddEnemy(int code, CCtlBase* sender, std::uint32_t param);
    void OnDelEnemy(int code, CCtlBase* sender, std::uint32_t param);
    void OnWhisper(int code, CCtlBase* sender, std::uint32_t param);
    void OnSendMail(int code, CCtlBase* sender, std::uint32_t param);
    void OnMerge(int code, CCtlBase* sender, std::uint32_t param);
    void OnBlackAddAnswer(int result);
    void OnBlackDelAnswer(int result);
    void OnMergeAnswer(int result);

    void ReadProfile(CMsg& message);
    void ShowUserInfo(profile_msg::SProfile* record);
    void ShowPrivacy(const SUserInfo& record);
    void ShowStatistics(const profile_msg::SProfile& record);
    void ShowBackgrounds(const profile_msg::SProfile& record);
    void ShowJigsaw(const profile_msg::SProfile& record);
    void SelectFirstJigsaw();
    // Honour icons, medals and jigsaw pages back to nothing shown, so that
    // one record's never show on the other's tab.
    void ResetCollections();
    void HidePuzzle(int puzzle);
    void ShowAvatar(bool couple);
    void OnFriendAnswer(CMsg& message, bool added);
    void OnBlackAnswer(CMsg& message, bool added);
    void OnRadarAnswer(CMsg& message);
    void OnMergeResult(CMsg& message);

    // The record on the ticked tab; null when neither is ticked.
    profile_msg::SProfile* ShownRecord() const;
    // Its nickname, or nothing when neither tab is ticked.
    bool ShownNickname(std::string& out) const;
    bool IsLocal(const std::string& nickname) const;
    bool SendNamed(std::uint16_t id, bool expectReply);
    // Boxes asking for a confirmation are answered into the dialog: the
    // delegate is taken off an open box when the dialog goes first.
    void AskConfirmation(const std::string& text, void (CPlayerInformationDlg::*answer)(int));
    void ReleaseFrames(const char* name);

    CCtlBase* Ctl(const std::string& name) const;
    template <class T> T* Ctl(const std::string& name) const { return dynamic_cast<T*>(Ctl(name)); }
    void SetShown(const std::string& name, bool shown);
    void SetActive(const std::string& name, bool active);
    void SetText(const std::string& name, const std::string& text);
    void SetChecked(const std::string& name, bool checked);
    bool IsChecked(const std::string& name) const;

    std::unique_ptr<profile_msg::SProfile> m_player;
    std::unique_ptr<profile_msg::SProfile> m_couple;
    std::uint8_t m_coupleRequests = 0;
    bool m_whisperPending = false;
    bool m_mailPending = false;
    bool m_charBackShown = false;
    bool m_coupleBackShown = false;
    profile_msg::SPersonalInfo m_details;
    CMsg m_mergeRequest;
    std::uint8_t m_pendingMerge = kNoPuzzle;
    CAnswerWait m_radarWait;
    // The answer a confirmation box was opened for, while it may be open.
    void (CPlayerInformationDlg::*m_boxAnswer)(int) = nullptr;

    // The layout's controls, looked up when it was built: names are global
    // to the UI manager, and the owner's screen may reuse them.
    std::unordered_map<std::string, CCtlBase*> m_controls;
    CCtlAvtShow* m_avatar = nullptr;
    CCtlTab* m_playerTab = nullptr;
    CCtlTab* m_jigsawTab = nullptr;
};
