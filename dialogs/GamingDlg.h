/*
 * The lottery of the community square: a slot machine of three reels that
 * the player works with a lever, one happy ticket a play. Pressing the
 * lever sends the play request and spends the ticket; releasing it over
 * the lever's lower area spins the reels. The server tells only the prize
 * class; the machine asks for the mail list at once, where a prize
 * arrives, picks an arrangement of that class, stops its reels on it,
 * lights the winning cards, celebrates and shows the prize.
 *
 * The owner ticks it, hands it every message it receives with the read
 * position at the payload (OnMessage reads only the play's answer, and only
 * while it waits for one), deletes it once it reports closed and then reads
 * GoesToMail. While the dialog lives the background music plays at half the
 * configured volume; deleting it gives the whole volume back, whichever
 * way it was left, and stops the effect sounds of a play it was deleted in.
 *
 * A lever pressed but not yet released may still be left by Close, Mail or
 * Escape: the ticket is spent and the answer is not shown (a prize comes by
 * mail all the same). From the release to the reels' stop every way out is
 * shut, so that a play is shown to its end. A request
 * the network handler refuses spends nothing. A ticket the server refuses
 * (status 1) is handed back to the count shown. An answer that has not come
 * CAnswerWait::kWaitMs after the press stops the reels without a prize,
 * tells that the result is not known and asks for the player's record,
 * whose ticket count the machine shows whenever it comes, or
 * lets a lever never released come back up; an answer that comes later is
 * ignored, and never taken for the answer to a later play.
 */
#pragma once

#include "2DControl/DlgBase.h"
#include "Lerko/Msg.h"
#include "dialogs/AnswerWait.h"
#include "System/TextureMgrD3D.h"
#include "dialogs/GamingTables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CCtlBase;
class CCtlNumLabel;
class CCtlStatic;
class CEftBase;
class CEftCircumgyrate;
class CEftTimed;

class CGamingDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "GamingDlg\\GamingDlg.xml";
    static constexpr const char* kPictureFolder = "GamingDlg\\";
    static constexpr const char* kCards = "Cards.an";
    static constexpr const char* kShadyCards = "ShadyCards.an";
    static constexpr int kCardCount = gaming::kReels * gaming::kCardsPerReel;
    static constexpr int kFireworks = 5;
    static constexpr std::uint32_t kMaxShownTickets = 99999;
    static constexpr std::uint32_t kRollSoundMs = 2000, kBannerMs = 2800, kZoomStepMs = 50, kWinBannerMs = 380,
                                   kFireworksMs = 1000, kFireworkStepMs = 400, kFireworkPauseMs = 300,
                                   kPrizeMs = 2500, kBlinkMs = 500, kStaffFlashMs = 1000, kFlipMs = 3700,
                                   kFlipRestartMs = 5200, kCirwinMs = 2500;
    static constexpr float kCirwinRest = 4.712389f;
    static constexpr int kZoomSteps = 6;
    static constexpr float kZoomFactor = 0.15f, kZoomCentreX = 256, kZoomCentreY = 100;

    // The sounds, by their numbers in the effect table.
    enum ESound {
        kBingoSound = 65,
        kNoBingoSound,
        kLeverHoverSound,
        kPullDownSound,
        kPullUpSound,
        kFireworksSound,
        kSpeedUpSound,
        kRollSound,
        kSpeedDownSound,
        kStopSound,
        kFlashSound
    };

    enum class EPhase { kIdle, kPulled, kSpinning, kShowingWin };
    // What a card shows: its bright or dimmed picture, or its flashing one.
    enum class EFace { kBright, kShady, kFlash };
    // The celebration's next step.
    enum class ECelebration { kNone, kBanner, kWinBanner, kFireworksStart, kFireworks, kPrize };

    CGamingDlg();
    ~CGamingDlg() override;

    void Show() override {}
    void Hide() override {}
    void Initialize() override;
    void Update() override;
    // Escape: closes the dialog while the lever is free or held down, else
    // the rules window; nothing from the lever's release to the reels' stop.
    void Close() override;

    // The play's answer; other ids are ignored.
    void OnMessage(CMsg& message);

    // Set by "Mail": the owner opens the mailbox once this dialog is gone.
    bool GoesToMail() const { return m_goToMail; }

    // Bound to the controls.
    void OnLeverHover(CCtlBase* sender, int left);
    void OnLeverPress(CCtlBase* sender, int param);
    void OnLeverRelease(CCtlBase* sender, int param);
    void OnPageUp(int code, CCtlBase* sender, std::uint32_t param);
    void OnPageDown(int code, CCtlBase* sender, std::uint32_t param);
    void OnRule(int code, CCtlBase* sender, std::uint32_t param);
    void OnRuleTab(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseRule(int code, CCtlBase* sender, std::uint32_t param);
    void OnMail(int code, CCtlBase* sender, std::uint32_t param);
    void OnCloseButton(int code, CCtlBase* sender, std::uint32_t param);
    void OnBannerTurned(CEftBase* effect);

    // What the tests look at.
    EPhase GetPhase() const { return m_phase; }
    const gaming::CGamingReels& GetReels() const { return m_reels; }
    std::uint8_t GetPrizeClass() const { return m_prizeClass; }
    std::uint8_t GetWinMode() const { return m_winMode; }
    std::int32_t GetPrizeItem() const { return m_prizeItem; }
    const std::string& GetPrizeText() const { return m_prizeText; }
    bool IsWaitingForAnswer() const { return m_answerWait.IsWaiting(); }
    bool IsBlinking() const { return m_blinkOn; }
    const std::array<std::uint8_t, 4>& GetBlinkSymbols() const { return m_blinkSymbols; }
    static std::uint8_t GetBlinkIndex() { return s_blinkIndex; }
    bool IsPageFlipping() const { return m_pageFlipOn; }
    ECelebration GetCelebration() const { return m_celebration; }
    EFace GetCardFace(int reel, int k) const { return m_faces[Card(reel, k)]; }
    // The card symbol (1 to 8) shown by card k of a reel.
    std::uint8_t GetCardSymbol(int reel, int k) const;

private:
    static std::size_t Card(int reel, int k) { return std::size_t(reel * gaming::kCardsPerReel + k); }

    void Bind();
    void LoadCardFrames();
    void ShowTickets(std::uint32_t tickets);
    // A Close box; the UI folder is set back to the dialog's afterwards.
    void Tell(const std::string& text);
    bool IsShown(const char* name) const;
    void ShowNamed(const char* name, bool shown);
    void EnableNamed(const char* name, bool enabled);
    // Idle, or the lever held down before its release.
    bool CanLeave() const;
    // Restarts the picture animation of the named control from its first
    // frame.
    void RestartAnimation(const char* name);
    void RestartEffect(const char* name);

    void StartSpin();
    void ReadAnswer(CMsg& message);
    void GiveUpWaiting();

    // Cards: their place in the reel window, cut at its edges, and face.
    void PlaceCards();
    void SetFace(int reel, int k, EFace face);
    void ShowWin();
    void CollectBlinkSymbols();
    void Blink();
    void UpdateCelebration();
    void UpdateZoom();
    void UpdateIdle();
    // The pointer came onto the panel pages or left them.
    void OnPageHover(bool over);
    void FlipPages(bool toSecond);
    void ShowRuleTab(int tab);
    void Reset();

    EPhase m_phase = EPhase::kIdle;
    bool m_goToMail = false;
    bool m_builtPictures = false;
    gaming::CGamingReels m_reels;
    std::array<EFace, kCardCount> m_faces{};
    std::array<CCtlStatic*, kCardCount> m_cards{};
    std::vector<TextureHandle> m_brightFrames, m_shadyFrames;

    CAnswerWait m_answerWait;
    bool m_ticketSpent = false;
    std::int32_t m_prizeItem = -1;
    std::string m_prizeText;
    std::uint8_t m_prizeClass = 0;
    std::uint8_t m_winMode = gaming::kNoWinMode;
    bool m_blinkOn = false;
    std::array<std::uint8_t, 4> m_blinkSymbols{255, 255, 255, 255};
    static inline std::uint8_t s_blinkIndex = 0;
    std::uint32_t m_blinkStamp = 0;

    bool m_rollSoundOn = false;
    ECelebration m_celebration = ECelebration::kNone;
    std::uint32_t m_eventStamp = 0;
    std::uint8_t m_zoomStep = 0;
    std::uint32_t m_zoomStamp = 0;
    std::uint8_t m_fireworks = 0;

    bool m_pageFlipOn = true;
    std::uint32_t m_flipStamp = 0;
    std::uint32_t m_staffFlashStamp = 0;

    CCtlBase* m_pullDown = nullptr;
    CCtlBase* m_pullUp = nullptr;
    // The area over the panel pages; a plain picture control, so that it
    // never takes the mouse from the page buttons over it.
    CCtlBase* m_pageHove = nullptr;
    bool m_pageHovered = false;
    CCtlNumLabel* m_bonus = nullptr;
    CCtlBase* m_scaleWin = nullptr;
    CEftCircumgyrate* m_cirwin = nullptr;
    std::array<CCtlBase*, kFireworks> m_fireworkControls{};
};
