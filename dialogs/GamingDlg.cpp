// The lottery's frame: building and binding the layout, the lever, the
// play's request and answer, the panel pages, the rules window and the
// ways out. The reels, the win and the celebration are in
// GamingDlgShow.cpp.
#include "dialogs/GamingDlg.h"

#include "2DControl/CtlInput.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/GamingMsg.h"
#include "dialogs/MailMsg.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Random.h"

#include <algorithm>

using screen_ui::Find;

namespace {

constexpr int kCloseOnlyBox = 1;
constexpr int kRuleTabs = 3;

// The volume is worked out from the configured value, not from the current one, so halving twice
// still gives one half: 75 gives 37 both times.
void SetBgmVolume(bool halved)
{
    const CGameConfig* config = CGameConfig::GetInstance();
    CSoundMgr* sound = CSoundMgr::GetInstance();
    if (config && sound)
        sound->SetBgmVolume(halved ? config->GetBgmVolume() >> 1 : config->GetBgmVolume(), 1);
}

SUserInfo* Local()
{
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    return players ? players->GetLocalPlayer() : nullptr;
}

// False when there is no network handler or when it refuses the request.
bool Send(CMsg& request, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&request, expectReply, 0);
}

// A control the layout lacks is skipped, so Bind can pass the result of Find straight in.
template <class Method>
void OnClick(CCtlBase* control, CGamingDlg* dialog, Method method)
{
    if (control)
        control->GetClickList().Add(MakeDelegate(dialog, method));
}

} // namespace

CGamingDlg::CGamingDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kScale] = true;
    // The music is lowered from construction on, not from Initialize; the destructor raises it
    // without a condition to match.
    SetBgmVolume(true);
}

CGamingDlg::~CGamingDlg()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // A dialog that was never initialized has made no screen, so there is none of its own to
    // close.
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
    // Also on the way to the mailbox: the owner opens a new lottery when the
    // mailbox closes, which halves the volume again.
    SetBgmVolume(false);
    // A machine taken away mid-play (its screen left) would leave the reels'
    // or the cards' loop sounding on.
    if (m_phase != EPhase::kIdle)
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->StopEffects(1);
    if (m_builtPictures)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
            pictures->UnloadPics(kPictureFolder);
}

// The order matters: the pictures are loaded before the layout is built, and Bind must run before
// the steps below that use the bound controls.
void CGamingDlg::Initialize()
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(kPictureFolder);
        m_builtPictures = true;
    }
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    Bind();
    for (const char* name : {"Page2", "StaffFlash", "StaffDown", "StaffUp", "FlashLight1", "FlashLight2",
                             "FlashLight3", "Light3", "Light4", "Light5", "BG", "BinGo-Left", "BinGo-Right",
                             "BinGoWin", "Rule", "RuleWinMain", "CloseRule"})
        ShowNamed(name, false);
    for (CCtlBase* firework : m_fireworkControls)
        screen_ui::Show(firework, false);
    // The release area stays off until OnLeverPress has taken a ticket.
    screen_ui::Enable(m_pullUp, false);
    // Calling the hover handler as if the pointer had just left puts the lever in its rest
    // picture. It needs StaffUp and StaffDown hidden already, as the loop above does, or Staff0
    // would not be shown.
    OnLeverHover(m_pullDown, 1);
    LoadCardFrames();
    PlaceCards();
    const SUserInfo* local = Local();
    ShowTickets(local ? local->lotteryTickets : 0);
    const std::uint32_t now = FrameNow();
    m_flipStamp = m_staffFlashStamp = now;
}

void CGamingDlg::Bind()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    m_pullDown = Find("PullDown");
    if (m_pullDown) {
        m_pullDown->GetHoverList().Add(MakeDelegate(this, &CGamingDlg::OnLeverHover));
        m_pullDown->GetPressList().Add(MakeDelegate(this, &CGamingDlg::OnLeverPress));
    }
    m_pullUp = Find("PullUp");
    if (m_pullUp)
        m_pullUp->GetReleaseInsideList().Add(MakeDelegate(this, &CGamingDlg::OnLeverRelease));
    m_bonus = Find<CCtlNumLabel>("bonus");
    for (int j = 0; j < gaming::kReels; ++j)
        for (int k = 0; k < gaming::kCardsPerReel; ++k)
            m_cards[Card(j, k)] = Find<CCtlStatic>("roll" + std::to_string(j) + "-" + std::to_string(k));
    // The layout counts the fireworks from 1 and the array from 0, so FireWorks1 is at index 0.
    for (int n = 0; n < kFireworks; ++n)
        m_fireworkControls[std::size_t(n)] = Find("FireWorks" + std::to_string(n + 1));
    m_scaleWin = Find("BinGoScaleWin");
    if (ui) {
        // Null when the effect is missing or of another type; StartSpin tests for that and the
        // play goes on without it.
        m_cirwin = dynamic_cast<CEftCircumgyrate*>(ui->FindEffect("Cirwin"));
        if (auto* banner = dynamic_cast<CEftTimed*>(ui->FindEffect("CirBinGo1")))
            banner->GetFinishedList().Add(MakeDelegate(this, &CGamingDlg::OnBannerTurned));
    }
    m_pageHove = Find("PageHove");
    OnClick(Find("PageUp"), this, &CGamingDlg::OnPageUp);
    OnClick(Find("PageDown"), this, &CGamingDlg::OnPageDown);
    OnClick(Find("Rule"), this, &CGamingDlg::OnRule);
    for (int n = 1; n <= kRuleTabs; ++n)
        OnClick(Find("ButtonRule" + std::to_string(n)), this, &CGamingDlg::OnRuleTab);
    OnClick(Find("CloseRule"), this, &CGamingDlg::OnCloseRule);
    OnClick(Find("Mail"), this, &CGamingDlg::OnMail);
    m_closeControl = Find("Close");
    OnClick(m_closeControl, this, &CGamingDlg::OnCloseButton);
}

// Both frame sets are fetched before a face is set, so a later change of face needs no new lookup.
// Without a picture manager the cards keep what the layout gave them.
void CGamingDlg::LoadCardFrames()
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!pictures)
        return;
    pictures->GetPic(std::string(kPictureFolder) + kCards, &m_brightFrames);
    pictures->GetPic(std::string(kPictureFolder) + kShadyCards, &m_shadyFrames);
    for (int j = 0; j < gaming::kReels; ++j)
        for (int k = 0; k < gaming::kCardsPerReel; ++k)
            SetFace(j, k, EFace::kBright);
}

void CGamingDlg::ShowTickets(std::uint32_t tickets)
{
    // The cap is applied while the count is still unsigned, so the cast receives at most
    // kMaxShownTickets.
    if (m_bonus)
        m_bonus->SetNumber(std::int32_t(std::min(tickets, kMaxShownTickets)));
}

void CGamingDlg::Tell(const std::string& text)
{
    screen_ui::ShowBox(kCloseOnlyBox, text);
    // Set after the box is up, so this dialog's picture folder is the current one on return
    // whatever the box used.
    SetCurrentUIFolder(kPictureFolder);
}

// A control that is missing from the layout counts as hidden.
bool CGamingDlg::IsShown(const char* name) const
{
    const CCtlBase* control = Find(name);
    return control && control->IsVisible();
}

void CGamingDlg::ShowNamed(const char* name, bool shown) { screen_ui::Show(Find(name), shown); }

void CGamingDlg::EnableNamed(const char* name, bool enabled) { screen_ui::Enable(Find(name), enabled); }

void CGamingDlg::RestartAnimation(const char* name)
{
    if (auto* control = Find<CCtlStatic>(name))
        if (CEftAnimation* animation = control->GetBackground()) {
            animation->Stop();
            animation->Start();
        }
}

void CGamingDlg::RestartEffect(const char* name)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (auto* effect = ui ? dynamic_cast<CEftTimed*>(ui->FindEffect(name)) : nullptr) {
        effect->Stop();
        effect->Start();
    }
}

// A value of 0 for left means the pointer came onto the lever, any other that it went off. Outside
// the idle phase the lever's pictures belong to the play and hovering must not change them.
void CGamingDlg::OnLeverHover(CCtlBase*, int left)
{
    if (m_phase != EPhase::kIdle)
        return;
    if (left == 0) {
        ShowNamed("StaffFlash", false);
        ShowNamed("Staff0", false);
        ShowNamed("StaffHove", true);
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayEffect(kLeverHoverSound, true, 0);
        return;
    }
    ShowNamed("StaffHove", false);
    // The rest picture returns only when neither moving picture is visible, or two levers would be
    // drawn over each other.
    if (!IsShown("StaffUp") && !IsShown("StaffDown"))
        ShowNamed("Staff0", true);
}

// Starts a play: the ticket check comes first, then the request, and only a request that was sent
// costs a ticket and moves the phase to kPulled. The reels do not turn yet; that waits for
// OnLeverRelease.
void CGamingDlg::OnLeverPress(CCtlBase*, int)
{
    // The release is looked for over the lever's lower area, which the
    // press's capture would keep from it.
    CCtlInput::SetCapture(false);
    if (m_phase != EPhase::kIdle)
        return;
    SUserInfo* local = Local();
    // This test also keeps the decrement below from taking the count under zero.
    if (!local || local->lotteryTickets < 1) {
        Tell(gaming_msg::NoTicketText());
        return;
    }
    CMsg request;
    gaming_msg::WriteGamingContinueReq(request);
    // A request the handler refuses is never answered: nothing is spent.
    if (!m_answerWait.Send(request, kMsgGamingContinueAck))
        return;
    // The ticket is taken off locally without waiting for the server. m_ticketSpent remembers this
    // so that ReadAnswer can give it back if the play is refused.
    --local->lotteryTickets;
    ShowTickets(local->lotteryTickets);
    m_ticketSpent = true;
    m_phase = EPhase::kPulled;
    screen_ui::Enable(m_pageHove, false);
    m_pageFlipOn = false;
    for (const char* name : {"Staff0", "StaffHove", "StaffFlash", "Light3", "Light4", "Light5"})
        ShowNamed(name, false);
    // Close, Mail and Escape still leave a lever held down: the ticket is
    // spent and the prize, if any, comes by mail all the same. The rules
    // window alone would stand over a machine waiting for its release.
    EnableNamed("Rule", false);
    screen_ui::Enable(m_pullUp, true);
    ShowNamed("StaffDown", true);
    RestartAnimation("StaffDown");
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(kPullDownSound, true, 0);
}

void CGamingDlg::OnLeverRelease(CCtlBase*, int)
{
    // The phase test ties each spin to one paid pull: StartSpin changes the phase at once, so a
    // second release does nothing.
    if (m_phase == EPhase::kPulled)
        StartSpin();
}

// The spin does not wait for the server. The answer may come while the lever is still held or once
// the reels turn, and ReadAnswer hands it to m_reels without looking at the phase.
void CGamingDlg::StartSpin()
{
    m_phase = EPhase::kSpinning;
    if (m_cirwin) {
        m_cirwin->Restart(kCirwinMs, 0.0f);
        m_cirwin->Start();
    }
    ShowNamed("Staff0", false);
    ShowNamed("StaffDown", false);
    ShowNamed("StaffUp", true);
    RestartAnimation("StaffUp");
    for (const char* name : {"FlashLight1", "FlashLight2", "FlashLight3"})
        ShowNamed(name, true);
    // From here the buttons are off and CanLeave is false, so neither a click nor Escape can close
    // the dialog in mid-spin. PullDown being off also matters to Close, which tests it.
    for (const char* name : {"PullDown", "PullUp", "Close", "Mail", "PageUp", "PageDown", "Rule"})
        EnableNamed(name, false);
    m_reels.Start(FrameNow());
    if (CSoundMgr* sound = CSoundMgr::GetInstance()) {
        sound->PlayEffect(kPullUpSound, true, 0);
        sound->PlayEffect(kSpeedUpSound, false, 0);
    }
}

void CGamingDlg::OnMessage(CMsg& message)
{
    if (message.GetID() == kMsgGamingContinueAck)
        ReadAnswer(message);
    // The record, updated from this very message, has the server's count:
    // after a play given up it says whether the ticket went.
    if (message.GetID() == kMsgPlayerInfoAck)
        if (const SUserInfo* local = Local())
            ShowTickets(local->lotteryTickets);
}

// Turns the server's answer into a target for the reels. The outcome stays empty for a refusal, an
// unknown status or an unknown class, and the last two lines then let the reels stop without a
// target or a win.
void CGamingDlg::ReadAnswer(CMsg& message)
{
    // Only the answer to this dialog's last play, and only in time for it:
    // the machine has given a play up by then, and the record asked at the
    // time-out shows the tickets.
    const bool waiting = m_answerWait.IsWaiting();
    if (!m_answerWait.IsMine(message) || !waiting)
        return;
    gaming_msg::SGamingResult result;
    if (!gaming_msg::ReadGamingContinueAck(message, result)) {
        // An answer too short to read is treated like one that never came.
        GiveUpWaiting();
        return;
    }
    std::optional<gaming::SOutcome> outcome;
    if (result.status == gaming_msg::kNoTicket) {
        // Refused: the ticket was never spent.
        if (SUserInfo* local = Local(); local && m_ticketSpent) {
            // Given back only if this play took it, and the flag is cleared afterwards, so one
            // pull cannot return two tickets.
            ++local->lotteryTickets;
            ShowTickets(local->lotteryTickets);
        }
        m_ticketSpent = false;
        Tell(gaming_msg::NoTicketText());
    } else if (result.status == gaming_msg::kPlayed && gaming_msg::IsKnownClass(result.prizeClass)) {
        m_prizeItem = result.prizeItem;
        m_prizeText = result.prizeText;
        // The server's class decides the result; the random source is only passed in for
        // PickOutcome to choose with.
        outcome = gaming::PickOutcome(result.prizeClass, [] { return std::uint32_t(GlobalRandom()()); });
        if (outcome && gaming_msg::IsPrizeClass(result.prizeClass)) {
            // Stored one higher than in the message, so class 2 is kept as 3.
            m_prizeClass = std::uint8_t(result.prizeClass + 1);
            // The prize arrives by mail, so the mail state is asked for as soon as a prize is
            // known, before the reels have stopped.
            CMsg check;
            mail_msg::WriteMailCheckReq(check, mail_msg::MailCheckForm::kCommunity);
            Send(check, true);
        }
    }
    m_winMode = outcome ? outcome->winMode : gaming::kNoWinMode;
    m_reels.SetResult(outcome ? std::optional<gaming::Targets>(outcome->targets) : std::nullopt);
}

// Ends a play that has no usable answer. With the lever still held no reel is turning, so the
// machine is reset at once; in a spin the reels must first run out. The ticket is not given back
// here: the player record is requested, and OnMessage shows its count when it arrives.
void CGamingDlg::GiveUpWaiting()
{
    m_winMode = gaming::kNoWinMode;
    Tell(CAnswerWait::TimeOutText());
    // Whether the ticket went, the server's record tells.
    screen_ui::SendEmpty(kMsgPlayerInfoReq, false);
    if (m_phase == EPhase::kPulled) {
        Reset();
        return;
    }
    // The reels come to rest without a target, and no prize is shown.
    m_reels.SetResult(std::nullopt);
}

// Turning of the pages pauses while the pointer is over them and resumes when it leaves, but not
// during a play or behind the rules window.
void CGamingDlg::OnPageHover(bool over)
{
    if (m_phase == EPhase::kIdle && !IsShown("RuleWinMain"))
        m_pageFlipOn = !over;
}

void CGamingDlg::FlipPages(bool toSecond)
{
    ShowNamed("Page1", !toSecond);
    ShowNamed("Page2", toSecond);
    // The Rule button belongs to the second page, so it comes and goes with it.
    ShowNamed("Rule", toSecond);
}

void CGamingDlg::OnPageUp(int, CCtlBase*, std::uint32_t)
{
    FlipPages(false);
    // A manual turn restarts the flip time, as turning to the second page and closing the rules
    // do.
    m_flipStamp = FrameNow();
}

void CGamingDlg::OnPageDown(int, CCtlBase*, std::uint32_t)
{
    FlipPages(true);
    m_flipStamp = FrameNow();
}

void CGamingDlg::OnRule(int, CCtlBase*, std::uint32_t)
{
    ShowNamed("RuleWinMain", true);
    ShowNamed("CloseRule", true);
    ShowRuleTab(1);
    // Switching PullDown off does more than block the lever: Close takes it as the sign to shut
    // the rules window instead of the dialog.
    for (const char* name : {"PullDown", "Close", "Mail", "PageUp", "PageDown", "Rule", "PageHove"})
        EnableNamed(name, false);
}

// Shows one tab's window and label and hides the others: tab 2 shows RuleWin2 and LabelRule2 and
// hides those of 1 and 3.
void CGamingDlg::ShowRuleTab(int tab)
{
    for (int n = 1; n <= kRuleTabs; ++n) {
        screen_ui::Show(Find("RuleWin" + std::to_string(n)), n == tab);
        screen_ui::Show(Find("LabelRule" + std::to_string(n)), n == tab);
    }
}

// One handler serves the three tab buttons and finds the tab by comparing the sender with each of
// them; a null sender changes nothing.
void CGamingDlg::OnRuleTab(int, CCtlBase* sender, std::uint32_t)
{
    for (int n = 1; n <= kRuleTabs; ++n)
        if (sender && sender == Find("ButtonRule" + std::to_string(n)))
            ShowRuleTab(n);
}

void CGamingDlg::OnCloseRule(int, CCtlBase*, std::uint32_t)
{
    ShowNamed("RuleWinMain", false);
    ShowNamed("CloseRule", false);
    // The same names OnRule switched off; a control added to one list must go into the other, or
    // it would stay disabled after the rules close.
    for (const char* name : {"PullDown", "Close", "Mail", "PageUp", "PageDown", "Rule", "PageHove"})
        EnableNamed(name, true);
    m_flipStamp = FrameNow();
}

void CGamingDlg::OnMail(int, CCtlBase*, std::uint32_t)
{
    if (!CanLeave())
        return;
    // Set only once leaving is allowed and before the close starts, so a refused click leaves no
    // request for the mailbox behind.
    m_goToMail = true;
    StartClose();
}

// Leaving is possible at rest and with the lever held down, and refused in every other phase.
bool CGamingDlg::CanLeave() const { return m_phase == EPhase::kIdle || m_phase == EPhase::kPulled; }

void CGamingDlg::OnCloseButton(int, CCtlBase*, std::uint32_t)
{
    if (CanLeave())
        StartClose();
}

// Escape closes one layer at a time. With the lever enabled, which includes a lever held down, the
// dialog closes; with the rules open the lever is disabled, so only the rules window goes and a
// second Escape is needed to leave.
void CGamingDlg::Close()
{
    if (!CanLeave())
        return;
    if (m_pullDown && !m_pullDown->IsDisabled()) {
        StartClose();
        return;
    }
    if (IsShown("RuleWinMain"))
        OnCloseRule(0, nullptr, 0);
}
