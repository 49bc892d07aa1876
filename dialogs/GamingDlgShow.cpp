// What the lottery shows frame by frame: the reels' cards cut at the
// window's edges, their sounds, the winning cards, the celebration, the
// idle lever and the panel pages, and the machine made ready again.
#include "dialogs/GamingDlg.h"

#include "2DControl/CtlInput.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/FrameNow.h"
#include "game/ScreenHelpers.h"
#include "sound/SoundMgr.h"

#include <algorithm>
#include <cstdio>

using gaming::CGamingReels;
using screen_ui::Find;

namespace {

constexpr int kItemBox = 5;

void Play(int sound, bool stopAll, bool loop = false)
{
    if (CSoundMgr* sounds = CSoundMgr::GetInstance())
        sounds->PlayEffect(sound, stopAll, loop ? 1 : 0);
}

} // namespace

// The symbol comes from the strip position the reels hold for the card, so it changes when the
// card wraps. A picture set earlier does not follow by itself; SetFace has to be called again.
std::uint8_t CGamingDlg::GetCardSymbol(int reel, int k) const
{
    return gaming::ReelStrips[std::size_t(reel)][m_reels.CardPosition(reel, k)];
}

// Runs one frame. A wait that has run out is handled before the reels advance, so what
// GiveUpWaiting changes counts in the same frame. The reels' events then set sounds and faces, the
// cards are placed, and the celebration, zoom and idle parts come last.
void CGamingDlg::Update()
{
    const std::uint32_t now = FrameNow();
    if (m_answerWait.Update())
        GiveUpWaiting();
    if (m_reels.IsRunning()) {
        const CGamingReels::SEvents events = m_reels.Update(now);
        for (int reel : events.fullSpeed)
            if (reel == 0)
                Play(kRollSound, true, true);
        for (int reel : events.slowingDown)
            if (reel == 0)
                Play(kSpeedDownSound, true);
        for (int reel : events.stopped) {
            Play(kStopSound, reel == gaming::kReels - 1);
            Play(kStopSound, false);
        }
        // A wrapped card has a new strip position and needs its new picture. The event holds reel
        // x cards per reel + card: with four cards, 6 is card 2 of reel 1.
        for (int card : events.wrapped)
            SetFace(card / gaming::kCardsPerReel, card % gaming::kCardsPerReel, EFace::kBright);
        PlaceCards();
        if (events.allStopped) {
            // Read the step time before ShowWin: without a win it calls Reset, which sets the
            // reels' times back to 0. The banner's delay is counted from this moment.
            m_eventStamp = m_reels.StepTime();
            ShowWin();
        }
    }
    // When reel 0 is still speeding up after 2000 ms, the looped roll sound starts early.
    // m_rollSoundOn keeps this from starting it again every frame; Reset clears it for the next
    // play.
    if (!m_rollSoundOn && m_reels.IsRunning() && now - m_reels.SpinTime() > kRollSoundMs &&
        m_reels.State(0) == CGamingReels::kSpeedingUp) {
        Play(kRollSound, true, true);
        m_rollSoundOn = true;
    }
    if (m_blinkOn && FrameElapsed(m_blinkStamp, kBlinkMs))
        Blink();
    UpdateCelebration();
    UpdateZoom();
    UpdateIdle();
}

// Turns the reels' card heights into control places. Both cuts are worked out from the full card
// height each time, so they do not add up over frames. A card 30 above the window's top gets
// cutTop 30: it is drawn at the top edge, from row 30 of its picture.
void CGamingDlg::PlaceCards()
{
    constexpr float top = CGamingReels::kWindowTop, bottom = CGamingReels::kWindowBottom;
    constexpr float height = CGamingReels::kCardHeight;
    for (int j = 0; j < gaming::kReels; ++j)
        for (int k = 0; k < gaming::kCardsPerReel; ++k) {
            CCtlStatic* card = m_cards[Card(j, k)];
            if (!card)
                continue;
            const float y = m_reels.CardY(j, k);
            const bool visible = y + height > top && y < bottom;
            screen_ui::Show(card, visible);
            if (!visible)
                continue;
            const std::int32_t width = card->m_rect.right - card->m_rect.left;
            // The part above the window's top or below its bottom is cut
            // off; the picture keeps its place under what is left.
            const float cutTop = std::max(0.0f, top - y);
            const float cutBottom = std::max(0.0f, y + height - bottom);
            card->m_y = y + cutTop;
            card->m_rect = RECT{card->m_rect.left, std::int32_t(cutTop), card->m_rect.left + width,
                                std::int32_t(height - cutBottom)};
        }
}

// Records the face even when the layout has no control for the card, so m_faces stays right
// without pictures. The picture depends on the card's present symbol, so call this after a
// position has changed.
void CGamingDlg::SetFace(int reel, int k, EFace face)
{
    m_faces[Card(reel, k)] = face;
    CCtlStatic* card = m_cards[Card(reel, k)];
    if (!card)
        return;
    const std::uint8_t symbol = GetCardSymbol(reel, k);
    if (face == EFace::kFlash) {
        char name[32];
        std::snprintf(name, sizeof name, "FlashCard%u.an", unsigned(symbol));
        const CUIFolderScope folder(kPictureFolder);
        if (CEftAnimation* background = card->GetBackground()) {
            background->SetAnimation(name);
            background->Start();
        }
        return;
    }
    const std::vector<TextureHandle>& frames = face == EFace::kBright ? m_brightFrames : m_shadyFrames;
    // Symbols count from 1 and frames from 0: symbol 8 takes frame 7. A frame that was not loaded
    // gives handle 0.
    const std::size_t frame = std::size_t(symbol - 1);
    screen_ui::SetPicture(card, frame < frames.size() ? frames[frame] : 0);
}

// Called once all reels stand. Without a win mode the machine is made ready at once. With one, all
// cards are dimmed first and the winning ones lit after, since a later SetFace replaces an earlier
// one; the celebration then runs until its prize step calls Reset.
void CGamingDlg::ShowWin()
{
    if (m_cirwin)
        m_cirwin->GlideTo(kCirwinMs, kCirwinRest);
    if (m_winMode == gaming::kNoWinMode) {
        Reset();
        Play(kNoBingoSound, false);
        return;
    }
    m_phase = EPhase::kShowingWin;
    for (int j = 0; j < gaming::kReels; ++j)
        for (int k = 0; k < gaming::kCardsPerReel; ++k)
            SetFace(j, k, EFace::kShady);
    Play(kFlashSound, false, true);
    // The cards of each pattern by (reel, row); at rest card k stands in
    // row k.
    static constexpr int kPatterns[7][3] = {{1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {0, 2, 0},
                                            {0, 0, 0}, {0, 1, 2}, {2, 1, 0}};
    switch (m_winMode) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        // These modes have one fixed cell per reel. Mode 3 is {0, 2, 0}: the top card of the outer
        // reels and the bottom card of the middle one. The table's entry for mode 4 is a filler,
        // as that mode goes to the default case.
        for (int j = 0; j < gaming::kReels; ++j)
            SetFace(j, kPatterns[m_winMode][j], EFace::kFlash);
        break;
    case 7:
    case 8: {
        const std::uint8_t symbol = m_winMode == 7 ? 6 : 7;
        for (int j = 0; j < gaming::kReels; ++j)
            for (int k = 0; k < gaming::kCardsPerReel; ++k)
                if (GetCardSymbol(j, k) == symbol)
                    SetFace(j, k, EFace::kFlash);
        break;
    }
    default:
        // Modes 4 and 9 win by the set of symbols shown and not by a line, so their symbols flash
        // in turn.
        CollectBlinkSymbols();
        m_blinkOn = true;
        m_blinkStamp = FrameNow();
        break;
    }
    m_celebration = ECelebration::kBanner;
}

// Gathers the distinct visible symbols other than 8, reel by reel and from the top row down. 255
// marks a free slot and matches no card. A window of 1, 3, 6 / 3, 6, 1 / 6, 1, 3 gives 1, 3, 6,
// 255.
void CGamingDlg::CollectBlinkSymbols()
{
    m_blinkSymbols.fill(255);
    std::size_t count = 0;
    for (int j = 0; j < gaming::kReels; ++j)
        for (int row = 0; row < gaming::kRows && count < m_blinkSymbols.size(); ++row) {
            const std::uint8_t symbol = GetCardSymbol(j, row);
            if (symbol != 8 && std::find(m_blinkSymbols.begin(), m_blinkSymbols.end(), symbol) == m_blinkSymbols.end())
                m_blinkSymbols[count++] = symbol;
        }
}

void CGamingDlg::Blink()
{
    const std::uint8_t current = m_blinkSymbols[s_blinkIndex % m_blinkSymbols.size()];
    for (int j = 0; j < gaming::kReels; ++j)
        for (int row = 0; row < gaming::kRows; ++row)
            SetFace(j, row, GetCardSymbol(j, row) == current ? EFace::kFlash : EFace::kShady);
    // Mode 4 shows four symbols besides its 8, mode 9 three in all, so the turn goes round after 4
    // or 3. The index is static: Reset leaves it alone, and a later win goes on from it.
    s_blinkIndex = std::uint8_t((s_blinkIndex + 1) % (m_winMode == 4 ? 4 : 3));
}

// Takes at most one step a frame, each after a delay measured from m_eventStamp. m_prizeClass 1
// goes from the banner to the prize, 2 passes the win banner as well, and 3 also the fireworks.
void CGamingDlg::UpdateCelebration()
{
    switch (m_celebration) {
    case ECelebration::kNone: return;
    case ECelebration::kBanner:
        if (IsShown("BG") || !FrameElapsed(m_eventStamp, kBannerMs))
            return;
        for (const char* name : {"BG", "BinGo-Left", "BinGo-Right"}) {
            ShowNamed(name, true);
            RestartAnimation(name);
        }
        m_zoomStep = 1;
        m_zoomStamp = FrameNow();
        // Sets the first, smallest scale in the frame that shows the banner, so that it is not
        // seen at another size. It must follow the ShowNamed calls, because UpdateZoom does
        // nothing while BinGo-Left is hidden.
        UpdateZoom();
        Play(kBingoSound, true);
        // The server's classes 1 and 2 go on to the win banner.
        m_celebration = m_prizeClass >= 2 ? ECelebration::kWinBanner : ECelebration::kPrize;
        return;
    case ECelebration::kWinBanner:
        if (!FrameElapsed(m_eventStamp, kWinBannerMs))
            return;
        ShowNamed("BinGo-Left", false);
        ShowNamed("BinGo-Right", false);
        ShowNamed("BinGoWin", true);
        RestartEffect("CirBinGo1");
        m_celebration = m_prizeClass == 3 ? ECelebration::kFireworksStart : ECelebration::kPrize;
        return;
    case ECelebration::kFireworksStart:
        if (!FrameElapsed(m_eventStamp, kFireworksMs))
            return;
        m_fireworks = 1;
        Play(kFireworksSound, true);
        m_celebration = ECelebration::kFireworks;
        return;
    case ECelebration::kFireworks:
        // m_fireworks is the number of the next firework, from 1. The fourth waits 400 + 300 = 700
        // ms, the others 400 ms.
        if (!FrameElapsed(m_eventStamp, kFireworkStepMs + (m_fireworks == 4 ? kFireworkPauseMs : 0)))
            return;
        if (CCtlBase* firework = m_fireworkControls[std::size_t(m_fireworks - 1)]) {
            screen_ui::Show(firework, true);
            if (auto* shown = dynamic_cast<CCtlStatic*>(firework))
                if (CEftAnimation* animation = shown->GetBackground()) {
                    animation->Stop();
                    animation->Start();
                }
        }
        if (++m_fireworks > kFireworks)
            m_celebration = ECelebration::kPrize;
        return;
    case ECelebration::kPrize:
        // One of the two banners has to be up: BinGo-Left for class 1, BinGoWin for the higher
        // ones.
        if (!(IsShown("BinGo-Left") || IsShown("BinGoWin")) || !FrameElapsed(m_eventStamp, kPrizeMs))
            return;
        for (const char* name : {"BinGo-Left", "BinGo-Right", "BinGoWin"})
            ShowNamed(name, false);
        // The box is opened first and then given its item and text. Reset comes last and ends the
        // celebration, so the box opens once a win.
        screen_ui::ShowBox(kItemBox, "");
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->SetMessageBoxItem(m_prizeItem, m_prizeText);
        SetCurrentUIFolder(kPictureFolder);
        Reset();
        return;
    }
}

// Steps 1 to 6 scale the banner from 0.15 to 0.9, and step 0 means no zoom. The five waits of 50
// ms take about 250 ms, which fits into the 380 ms before the win banner hides BinGo-Left.
void CGamingDlg::UpdateZoom()
{
    if (m_zoomStep == 0 || !IsShown("BinGo-Left"))
        return;
    if (m_zoomStep > 1 && !FrameElapsed(m_zoomStamp, kZoomStepMs))
        return;
    if (m_scaleWin) {
        m_scaleWin->m_scaleX = m_scaleWin->m_scaleY = float(m_zoomStep) * kZoomFactor;
        m_scaleWin->m_scaleCentreX = kZoomCentreX;
        m_scaleWin->m_scaleCentreY = kZoomCentreY;
    }
    m_zoomStep = m_zoomStep >= kZoomSteps ? 0 : std::uint8_t(m_zoomStep + 1);
}

void CGamingDlg::OnBannerTurned(CEftBase*)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (auto* second = ui ? dynamic_cast<CEftTimed*>(ui->FindEffect("CirBinGo2")) : nullptr) {
        second->Stop();
        second->Start();
    }
}

void CGamingDlg::UpdateIdle()
{
    if (m_pullDown && !m_pullDown->IsDisabled() && !IsShown("StaffHove") && !IsShown("StaffDown") &&
        FrameElapsed(m_staffFlashStamp, kStaffFlashMs))
        ShowNamed("StaffFlash", !IsShown("StaffFlash"));
    // Hovering is polled, and OnPageHover is called just when it changes.
    if (m_pageHove && !m_pageHove->IsDisabled() && m_pageHove->IsHovering() != m_pageHovered) {
        m_pageHovered = !m_pageHovered;
        OnPageHover(m_pageHovered);
    }
    if (!m_pageFlipOn || CCtlInput::IsCaptured())
        return;
    // A stamp older than 5200 ms means that flipping was held up, so the count starts afresh.
    // After a pause of 10 s the page stays another 3700 ms instead of turning at once.
    if (FrameNow() - m_flipStamp > kFlipRestartMs)
        m_flipStamp = FrameNow();
    if (FrameElapsed(m_flipStamp, kFlipMs))
        FlipPages(!IsShown("Page2"));
}

// Makes the machine ready for the next play, after a spin without a win and after the prize box.
// The cards stay where they stopped, and m_prizeItem and m_prizeText keep their values.
void CGamingDlg::Reset()
{
    for (int j = 0; j < gaming::kReels; ++j)
        for (int k = 0; k < gaming::kCardsPerReel; ++k)
            SetFace(j, k, EFace::kBright);
    for (CCtlBase* firework : m_fireworkControls)
        screen_ui::Show(firework, false);
    ShowNamed("BG", false);
    m_pageFlipOn = true;
    screen_ui::Enable(m_pageHove, true);
    ShowNamed("StaffUp", false);
    ShowNamed("StaffDown", false);
    ShowNamed("Staff0", true);
    for (const char* name : {"FlashLight1", "FlashLight2", "FlashLight3", "Light4", "Light5"})
        ShowNamed(name, false);
    ShowNamed("Light3", true);
    screen_ui::Enable(m_pullUp, false);
    for (const char* name : {"PullDown", "Close", "Mail", "PageUp", "PageDown", "Rule"})
        EnableNamed(name, true);
    m_zoomStep = 0;
    m_rollSoundOn = false;
    m_celebration = ECelebration::kNone;
    m_blinkOn = false;
    m_blinkSymbols.fill(255);
    m_prizeClass = 0;
    m_winMode = gaming::kNoWinMode;
    m_fireworks = 0;
    m_ticketSpent = false;
    m_reels.Reset();
    m_phase = EPhase::kIdle;
}
