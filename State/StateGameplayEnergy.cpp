// The song screen's shortcut keys (the onlooker's way out, the energy
// burst, the fixed cameras, the scroll speed), the energy gauge's intro, the
// gauges during the song, the energy burst from its start to its end, the
// other dancers' show-time dances and the pictures over the dancers.
#include "State/StateGameplay.h"

#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/BillboardSet.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/InputMap.h"
#include "System/RenderSysD3D.h"
#include "System/ScreenEffect.h"
#include "System/UIPicMgr.h"
#include "game/GameMsg.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/StateId.h"
#include "game/msg/GameplayMsg.h"
#include "game/msg/RoomMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Effect.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using screen_ui::Find;

// DirectInput codes of the shortcut keys.
constexpr std::uint32_t kKeyEnter = 28, kKeySpace = 57, kKeyF5 = 63, kKeyF6 = 64;
// The duel's gesture keys 1 to 9 and 0, and its walk keys.
constexpr std::uint32_t kKeyFirstDigit = 2, kKeyLastDigit = 11;
constexpr std::uint32_t kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208;

// The walking direction of an arrow key: up 0, left 1, down 2, right 3.
int WalkDirection(std::uint32_t code)
{
    switch (code) {
    case kKeyUp: return 0;
    case kKeyLeft: return 1;
    case kKeyDown: return 2;
    case kKeyRight: return 3;
    // Every other key gives -1, and the duel's two key handlers act only on 0 or more.
    default: return -1;
    }
}

// Stands for "no level reached" in energyLevel, announcedLevel and burstLevel alike. Real levels
// count from 0 to 2, while the controls named after them count from 1 to 3, hence the + 1 wherever
// a level picks a control.
constexpr std::uint8_t kNoLevel = 255;
// A burst's first section travels as a byte, and so does its end on the
// screens that hear of it: the last section one can start at.
constexpr std::int32_t kLastBurstStart = 254;

constexpr std::uint32_t kIntroStepMs = 1200;
// Measured on the song's start clock, not from the intro's own first frame, so an intro that
// begins late is cut short and does not hold up the notes.
constexpr std::uint32_t kIntroEndMs = 6200;
constexpr std::int32_t kGaugeEffects[3] = {67, 59, 66};
// The gauge's screen rectangle: x, y, width, height.
constexpr std::int32_t kGaugeX = 22, kGaugeY = 14, kGaugeWidth = 510, kGaugeHeight = 29;

constexpr std::uint32_t kFirstWarningMs = 3000, kLastWarningMs = 700;
// Bits of burstWarnings, one for each warning, so that each is given once in a burst.
constexpr std::uint8_t kFirstWarning = 1, kLastWarning = 2;
constexpr std::uint32_t kFallMs = 500;

constexpr std::uint32_t kExpressionTickMs = 200;
constexpr std::uint32_t kExpressionMs = 3000;
constexpr float kExpressionSize = 16;
constexpr const char* kNoExpression = "Expressions\\empty.an";
constexpr std::uint32_t kArrowTickMs = 100;

// The life marker's distance from the bar's left end at full life, and the
// life range the bar spans.
constexpr std::int32_t kMarkerInset = 14, kLifeSpan = 1150, kFullLife = 1000;

constexpr int kSpeedSound = 0;
constexpr int kIntroSound = 77, kLevelSound = 79, kFirstWarningSound = 82, kLastWarningSound = 83;
constexpr int kBurstSounds[] = {80, 81, 78};

// The burst's screen effects: the banner at the top, the two flames at the
// bottom (placed for the slanted field in sub-mode 1).
constexpr std::int32_t kBannerEffect = 72, kFlameEffect = 58;

void Show(const std::string& name, bool shown)
{
    if (CCtlBase* control = Find(name))
        control->SetVisible(shown);
}

// A name that is missing or belongs to another kind of control is passed over, so callers need not
// know which bars the layout holds.
void SetBar(const std::string& name, std::int32_t value)
{
    if (auto* bar = Find<CCtlProgressBar>(name))
        bar->SetPos(value);
}

std::string Numbered(const char* name, int n) { return name + std::to_string(n); }

void PlaySound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}


// A bar keeps its position inside its range, so one beyond either end finds
// that end; the position it had is put back.
std::pair<std::int32_t, std::int32_t> RangeOf(CCtlProgressBar& bar)
{
    // The position has to be read before the first SetPos moves it. A bar of range 0 to 1000
    // standing at 400 answers 0, then 1000, and is left at 400 again.
    const std::int32_t position = bar.GetPos();
    bar.SetPos(INT32_MIN);
    const std::int32_t minimum = bar.GetPos();
    bar.SetPos(INT32_MAX);
    const std::int32_t maximum = bar.GetPos();
    bar.SetPos(position);
    return {minimum, maximum};
}

std::int32_t WidthOf(const CCtlBase& control) { return control.m_rect.right - control.m_rect.left; }

std::uint8_t LocalSeat()
{
    const CRoomState* room = CRoomState::GetInstance();
    return room ? room->localSeat : CRoomState::kNoSeat;
}

// One class serves both key lists of the window; the flag given at construction picks the handler.
// The screen is held by a plain pointer, so a listener must not be invoked once the screen is
// gone.
class CShortcutListener final : public CDelegateBase<std::uint32_t, std::uint32_t, CCtlBase*> {
public:
    CShortcutListener(CStateGameplay* screen, bool down) : m_screen(screen), m_down(down) {}
    void Invoke(std::uint32_t code, std::uint32_t modifiers, CCtlBase*) override
    {
        if (m_down)
            m_screen->OnShortcutKey(code, modifiers);
        else
            m_screen->OnShortcutKeyUp(code, modifiers);
    }
    const void* GetObject() const override { return m_screen; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    CStateGameplay* m_screen;
    bool m_down;
};

// A fixed camera before the screen for effects drawn over everything.
struct SScreenCamera {
    D3DXMATRIX view, projection;
    SScreenCamera(const D3DXVECTOR3& eye, float nearPlane, float farPlane)
    {
        const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // Width and height are those of the view at the near plane. For the burst's front camera,
        // with the eye 1000 away and the near plane at 800, the plane through the origin therefore
        // shows 1000 by 750 units, which leaves room for the banner at a height of 333.
        D3DXMatrixPerspectiveLH(&projection, 800, 600, nearPlane, farPlane);
    }
};

} // namespace

// The gauge exists only between the intro's first step and DropEnergyGauge, so its pointer may be
// null while the burst effects beside it are in use.
struct CStateGameplay::SEnergyMedia {
    std::unique_ptr<CScreenEffect> gauge;
    std::array<CEffect, 3> burst;
};

// The delete has to stand where SEnergyMedia is a complete type, which it is from its definition
// above onwards.
void CStateGameplay::SEnergyMediaDeleter::operator()(SEnergyMedia* media) const { delete media; }

CStateGameplay::SEnergyMedia& CStateGameplay::EnergyMedia()
{
    // Made on first use, by the intro or by a burst. Code that only reads or stops the media tests
    // energyMedia instead, so that it does not create them for nothing.
    if (!energyMedia)
        energyMedia.reset(new SEnergyMedia);
    return *energyMedia;
}

const CScreenEffect* CStateGameplay::GetEnergyGauge() const { return energyMedia ? energyMedia->gauge.get() : nullptr; }

void CStateGameplay::DropEnergyGauge()
{
    // Only the gauge goes; the burst's effects stay with the media.
    if (energyMedia)
        energyMedia->gauge.reset();
}

// ---- Shortcut keys ----

void CStateGameplay::BindShortcutKeys()
{
    CCtlBase* window = Find("ShortCutWin");
    if (!window)
        return;
    window->GetKeyDownList().Add(std::make_unique<CShortcutListener>(this, true));
    window->GetKeyUpList().Add(std::make_unique<CShortcutListener>(this, false));
}

void CStateGameplay::OnShortcutKey(std::uint32_t code, std::uint32_t modifiers)
{
    // A key typed into the chat line, the return that sent it among them, is
    // the line's; the function keys type nothing and act wherever the
    // keyboard is.
    const bool typed = code != kKeyF2 && code != kKeyF5 && code != kKeyF6;
    // The return that sent a chat line also arrives here as a key. It is swallowed once, or it
    // would start a burst; BeginFrame clears the flag on the next frame, so a later return acts
    // again.
    if (typed && code == kKeyEnter && chatLineEnded) {
        chatLineEnded = 0;
        return;
    }
    if (!keysEnabled || m_change.IsPending() || (typed && ChatHoldsKeys()))
        return;
    switch (code) {
    case kKeyQ: {
        const std::uint8_t seat = LocalSeat();
        const bool onlooker = seat >= kDancerSeats && seat < kSeats;
        // Leaving this way takes Ctrl and a seat from kDancerSeats up to kSeats - 1. While
        // leavingRoom is set a second press sends nothing.
        if (!(modifiers & kInputCtrl) || !onlooker || leavingRoom)
            return;
        CMsg request;
        room_msg::WriteRoomLeaveReq(request);
        if (!Send(request, true))
            return;
        // Set only after the request has gone out: a failed Send leaves the key usable, and
        // OnLeaveRoomAck ignores any answer that comes without this flag.
        leavingRoom = 1;
        screen_ui::ShowBox(0, gbk::FromUtf8("退回大厅……"));
        return;
    }
    case kKeyEnter:
    case kKeySpace:
        // A burst needs the dance sections to be running, because its start and length are counted
        // in sections.
        if (!energyBurst && localDancer && !isOnlooker && energyLevel != kNoLevel && playPhase == kPhaseSections)
            StartEnergyBurst();
        return;
    case kKeyF2: {
        // The round passes through -1, which means no fixed camera. With three cameras it runs -1,
        // 0, 1, 2 and back to -1; with none it stays at -1.
        cameraIndex = cameraIndex + 1 >= std::int32_t(cameras.size()) ? -1 : cameraIndex + 1;
        CCameraMgr* manager = CCameraMgr::GetInstance();
        if (!manager)
            return;
        if (cameraIndex < 0) {
            manager->SetShowTime(false);
        } else {
            manager->SetShowTime(true);
            // An empty slot keeps its place in the round but leaves the view as it was.
            if (CCamera* camera = cameras[std::size_t(cameraIndex)].get())
                manager->ChangeCamera(camera);
        }
        return;
    }
    case kKeyF5: StepScrollSpeed(true); return;
    case kKeyF6: StepScrollSpeed(false); return;
    default:
        break;
    }
    if (gameMode != 1)
        return;
    if (code >= kKeyFirstDigit && code <= kKeyLastDigit) {
        // The key 1 has code 2 and sends gesture 0; the key 0 has code 11 and sends gesture 9.
        SendGesture(std::uint8_t(code - kKeyFirstDigit));
        return;
    }
    if (const int direction = WalkDirection(code); direction >= 0)
        StartWalk(direction);
}

void CStateGameplay::OnShortcutKeyUp(std::uint32_t code, std::uint32_t)
{
    // Only the duel's walk keys act on release.
    if (gameMode == 1 && keysEnabled && WalkDirection(code) >= 0)
        StopWalk();
}

void CStateGameplay::StepScrollSpeed(bool up)
{
    if (!notePlayer)
        return;
    notePlayer->GetEngine().StepScrollSpeed(up);
    PlaySound(kSpeedSound);
}

void CStateGameplay::OnLeaveRoomAck(CMsg& message)
{
    const auto status = gameplay_msg::ReadRoomLeaveAck(message);
    // Only the answer to the onlooker's own request is his.
    if (!status || !leavingRoom)
        return;
    leavingRoom = 0;
    // Status 0 leads to the lobby. Any other answer only closes the waiting box, and with
    // leavingRoom cleared above the onlooker can ask again.
    if (*status == 0) {
        if (!m_change.IsPending())
            m_change.Request(kStateLobby, false);
        return;
    }
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseTopDialog();
}

// ---- The energy burst ----

void CStateGameplay::StartEnergyBurst()
{
    // The size test protects the use of energyLevel as an index into energyBurstMs and, further
    // down, into the dancer's energyLevels.
    if (energyBurst || !localDancer || !notePlayer || !danceScript || energyLevel >= energyBurstMs.size())
        return;
    // The section under way is not touched; the burst takes over from the one after it. A
    // sectionIndex below 0 gives no valid start and is turned away with those past the last one.
    const std::int32_t first = sectionIndex + 1;
    if (first < 1 || first > kLastBurstStart)
        return;
    // The sections from the next one on that fill the level's length; a
    // section without length is the script's end.
    const std::uint64_t wanted = std::uint64_t(std::max(energyBurstMs[energyLevel], 0));
    std::uint64_t length = 0;
    std::size_t end = std::size_t(first);
    // Whole sections are taken until the sum reaches the wanted time, so a burst may run longer
    // than its level asks. For 10000 ms and sections of 4000 ms each, the sum goes 4000, 8000,
    // 12000 and end lies three past first.
    while (length < wanted) {
        const std::uint32_t value = danceScript->GetSectionValue(end);
        if (value == 0)
            break;
        length += std::uint64_t(value) * msPerUnit;
        ++end;
    }
    // Nothing to dance, either because the level has no length or because the script ends here.
    // Leaving before the request is sent keeps the player's energy and level as they are.
    if (length == 0)
        return;
    burstLength = std::uint32_t(std::min<std::uint64_t>(length, UINT32_MAX));

    CMsg request;
    gameplay_msg::WriteEnergyBurstReq(request, std::uint32_t(first), std::uint32_t(end - std::size_t(first)),
                                      energyLevel);
    // The burst begins on this screen at once, without waiting for an answer or looking at whether
    // the sending worked.
    Send(request, false);

    energyBurst = 1;
    notePlayer->EnableAutoPlay();
    // All three levels are cleared before the one in use is shown, since the last announcement may
    // have left another level's pictures up.
    for (int n = 1; n <= 3; ++n) {
        SetBar(Numbered("EnergyProgress", n), 0);
        Show(Numbered("EnergyEft", n), false);
        Show(Numbered("EnergyLevel", n), false);
    }
    Show("space", false);
    Show(Numbered("EnergyEft", energyLevel + 1), true);
    Show(Numbered("EnergyLevel", energyLevel + 1), true);

    const CGameConfig* config = CGameConfig::GetInstance();
    CCameraMgr* manager = CCameraMgr::GetInstance();
    // Remembers whether this burst started the show cameras, so that EndEnergyBurst stops them
    // only then. They stay off in the configured view mode as well.
    burstCameras = 0;
    // A fixed camera the player chose stays through the burst.
    if (manager && !(config && config->GetViewMode()) && cameraIndex < 0) {
        manager->StartShowCameras();
        burstCameras = 1;
    }
    // The burst's clock starts at the next section boundary, where its
    // dance begins and the report of the burst's sections starts.
    burstStamp = 0;
    burstWarnings = 0;
    for (const int sound : kBurstSounds)
        PlaySound(sound);
    // The energy above the level's threshold is not spent. With 1200 energy and a threshold of
    // 1000, 200 are set aside here and remain when the burst is over.
    burstExcess = localDancer->energy - localDancer->energyLevels[energyLevel];
    StartBurstEffects();
}

void CStateGameplay::StartBurstEffects()
{
    // The three slots are used again by each burst, so what still runs in them is stopped before
    // they get a new place and start.
    std::array<CEffect, 3>& effects = EnergyMedia().burst;
    for (CEffect& effect : effects)
        effect.Stop();
    const SScreenCamera front({0, 0, -1000}, 800, 1200);
    const auto start = [](CEffect& effect, std::int32_t id, const SScreenCamera& camera, const D3DXVECTOR3& position,
                          const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale) {
        effect.SetTransform(position, rotation, scale);
        effect.Start(id, CEffect::kAlways, 2, 1, camera.view, camera.projection);
    };
    start(effects[0], kBannerEffect, front, {-90, 333, 0}, {90, 0, 0}, {50, 50, 50});
    if (subMode == 1) {
        // This eye stands on the positive z side and looks back at the origin, so x runs the other
        // way across the view: the flame at 220 lies left of the centre and the one at -250 right
        // of it.
        const SScreenCamera below({-25, -300, 1700}, 1056, 3300);
        start(effects[1], kFlameEffect, below, {220, -500, 0}, {90, 0, 0}, {100, 210, 150});
        start(effects[2], kFlameEffect, below, {-250, -500, 0}, {90, 0, -1.2f}, {100, 210, 150});
    } else {
        start(effects[1], kFlameEffect, front, {-490, -400, 0}, {90, 0, 0}, {70, 70, 70});
        start(effects[2], kFlameEffect, front, {-130, -400, 0}, {90, 0, 0}, {70, 70, 70});
    }
}

void CStateGameplay::EndEnergyBurst()
{
    energyBurst = 0;
    burstStamp = 0;
    burstLength = 0;
    burstWarnings = 0;
    // Both levels fall back to none, so UpdateEnergyGauge judges the remaining energy afresh on
    // the next frame, and a rest that still reaches a level is announced as a rise.
    energyLevel = kNoLevel;
    announcedLevel = kNoLevel;
    announceStamp = 0;
    announceRising = 1;
    for (int n = 1; n <= 3; ++n) {
        Show(Numbered("EnergyLevel", n), false);
        Show(Numbered("EnergyEft", n), false);
    }
    Show("space", false);
    if (localDancer)
        localDancer->HideStarEffect();
    if (notePlayer)
        notePlayer->DisableAutoPlay();
    // Tested directly and not through EnergyMedia(), which would create the media just to stop
    // them.
    if (energyMedia)
        for (CEffect& effect : energyMedia->burst)
            effect.Stop();
    // The show cameras end; a fixed camera the player chose meanwhile is
    // his again.
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (burstCameras && manager) {
        manager->StopShowCameras();
        // cameraIndex was below 0 when the show cameras started, so a value of 0 or more here was
        // chosen with the camera key during the burst.
        if (cameraIndex >= 0)
            if (CCamera* camera = cameras[std::size_t(cameraIndex)].get()) {
                manager->SetShowTime(true);
                manager->ChangeCamera(camera);
            }
    }
    burstCameras = 0;
    if (replay)
        replay->AddShowEvent(GetSongElapsed(), LocalSeat(), replay_event::kShowTimeEndEvent, 0, 0, 0, 0, 0, 0);
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopEffects(1);
}

// ---- The energy intro ----

bool CStateGameplay::RunEnergyIntro(std::uint32_t d)
{
    SEnergyMedia& media = EnergyMedia();
    // introStep counts the thresholds already given to the gauge. Step 0 is the first call, which
    // builds the gauge and gives it the first one; the second and third follow in the timed branch
    // below.
    if (introStep == 0) {
        for (const char* name : {"myenergy_progress_g", "myenergy_progress_y", "myenergy_progress_r"})
            Show(name, false);
        const RECT rect{kGaugeX, kGaugeY, kGaugeX + kGaugeWidth, kGaugeY + kGaugeHeight};
        media.gauge = std::make_unique<CScreenEffect>(
            kGaugeEffects, rect, 0, CScreenEffect::SLimits{energyThreshold[0], energyThreshold[1], energyThreshold[2]});
        Show("WinMyEnergy", true);
        // A stamp of 0 means that the intro's run is over, so a clock that happens to read 0 is
        // stored as 1.
        introStamp = std::max<std::uint32_t>(FrameNow(), 1);
        media.gauge->SetValue(energyThreshold[0]);
        introStep = 1;
        PlaySound(kIntroSound);
    }
    if (d >= kIntroEndMs) {
        // A gauge the intro left short of its run (a long frame) follows the
        // energy from here on all the same.
        introStamp = 0;
        return false;
    }
    media.gauge->Update();
    if (introStamp != 0) {
        // Once the gauge has visibly climbed to the third threshold it is sent back to 0. The
        // method still returns true after that, until the intro's full time has passed.
        if (introStep == 3 && media.gauge->GetCurrentValue() >= energyThreshold[2]) {
            introStamp = 0;
            media.gauge->SetValue(0);
        } else if (introStep < 3 && FrameElapsed(introStamp, kIntroStepMs)) {
            // The step doubles as the index of the next threshold: at step 1 the gauge gets
            // energyThreshold[1], at step 2 energyThreshold[2], and step 3 then waits for it to
            // arrive.
            media.gauge->SetValue(energyThreshold[introStep]);
            ++introStep;
        }
    }
    return true;
}

// ---- The gauges ----

void CStateGameplay::UpdateGauges()
{
    if (!localDancer)
        return;
    // Under any rule other than these two neither gauge is touched.
    if (gaugeRule == 0)
        UpdateLifeGauge();
    else if (gaugeRule == 1)
        UpdateEnergyGauge();
}

void CStateGameplay::UpdateLifeGauge()
{
    const std::int32_t life = localDancer->hp;
    auto* bar = Find<CCtlProgressBar>("myhp_progress");
    if (bar)
        bar->SetPos(life);
    if (auto* marker = Find<CCtlProgressBar>("HpEft_Progress")) {
        // At the floor the marker disappears. Above it, the marker needs the life bar for its
        // place and is left as it is when that bar is missing.
        if (life <= CDancer::kHpFloor) {
            marker->SetVisible(false);
        } else if (bar) {
            marker->SetVisible(true);
            const std::int32_t markerWidth = WidthOf(*marker);
            // The product is formed in 64 bits before the division. Life 575 above the floor on a
            // bar 460 wide gives 575 * 460 / 1150 = 230 pixels; with a marker 30 wide the next
            // line puts its left edge 214 pixels into the bar.
            const std::int64_t along = std::int64_t(life - CDancer::kHpFloor) * WidthOf(*bar) / kLifeSpan;
            const std::int64_t x = std::int64_t(bar->m_x) + kMarkerInset + along - markerWidth;
            // At low life the marker's width would push it out to the left of the bar, so it stops
            // at the bar's left end.
            marker->m_x = float(std::max<std::int64_t>(x, std::int64_t(bar->m_x)));
            const auto [minimum, maximum] = RangeOf(*marker);
            // Turns the inset from pixels into units of the marker's own range: a range of 1000
            // over 28 pixels makes 14 pixels worth 500 units. The marker is filled that much ahead
            // of the life, held inside its range, and a width of 0 skips the division.
            const std::int64_t lead =
                markerWidth > 0 ? (std::int64_t(maximum) - minimum) * kMarkerInset / markerWidth : 0;
            marker->SetPos(std::int32_t(std::clamp<std::int64_t>(life + lead, minimum, maximum)));
        }
    }
    Show("MyFullHp", life >= kFullLife);
}

std::uint8_t CStateGameplay::ReachedEnergyLevel() const
{
    // The test compares before it counts down, so the body sees 2, 1, 0 and the unsigned counter
    // ends without wrapping into the loop. The highest level whose threshold is met wins. The
    // caller must have made sure of localDancer.
    for (std::uint8_t level = 3; level-- > 0;)
        if (localDancer->energy >= localDancer->energyLevels[level])
            return level;
    return kNoLevel;
}

void CStateGameplay::UpdateEnergyGauge()
{
    const std::uint32_t now = FrameNow();
    CScreenEffect* gauge = energyMedia ? energyMedia->gauge.get() : nullptr;
    if (energyBurst) {
        // Between the key press and the next section boundary burstStamp is still 0: the burst is
        // on, but neither its clock nor the drain of energy has begun.
        if (burstStamp != 0 && energyLevel < energyBurstMs.size()) {
            const std::uint32_t end = burstStamp + burstLength;
            // Taken as a signed difference, so it stays right when the clock wraps, and it turns
            // negative once the end has passed.
            const std::int64_t left = std::int32_t(end - now);
            // A burst shorter than three seconds gives this warning on its first timed frame, and
            // a long frame may give both warnings together.
            if (left <= std::int64_t(kFirstWarningMs) && !(burstWarnings & kFirstWarning)) {
                burstWarnings |= kFirstWarning;
                if (notePlayer)
                    notePlayer->SetShowTimeEnding();
                PlaySound(kFirstWarningSound);
            }
            if (left <= std::int64_t(kLastWarningMs) && !(burstWarnings & kLastWarning)) {
                burstWarnings |= kLastWarning;
                PlaySound(kLastWarningSound);
            }
            const std::int64_t threshold = localDancer->energyLevels[energyLevel];
            std::int64_t energy = burstExcess;
            // The threshold's share of the energy shrinks with the time left. With 1000 as
            // threshold, 200 set aside and 3000 of 12000 ms left, the dancer holds 200 + 250 =
            // 450.
            if (left > 0 && burstLength > 0)
                energy += threshold * left / burstLength;
            localDancer->energy = std::int32_t(energy);
            // The whole-number division can reach 0 shortly before the time is up, as with 11 of
            // 12000 ms left and a threshold of 1000; the burst then ends on that frame.
            if (energy <= burstExcess)
                EndEnergyBurst();
        }
    } else {
        const std::uint8_t reached = ReachedEnergyLevel();
        if (reached != kNoLevel) {
            // Energy has dropped below the level held on the last frame. This comes before the
            // test for a rise, so a loss is shown at once, without waiting for the drawn gauge.
            if (energyLevel != kNoLevel && reached < energyLevel) {
                announceStamp = std::max<std::uint32_t>(now, 1);
                announcedLevel = reached;
                announceRising = 0;
            } else if (gauge && gauge->GetCurrentValue() >= localDancer->energyLevels[reached] &&
                       (announcedLevel == kNoLevel || reached > announcedLevel)) {
                announceStamp = std::max<std::uint32_t>(now, 1);
                // The bars start empty, because UpdateAnnouncement fills the new level's bar from
                // 0. The rise itself waits until the drawn gauge has reached the threshold, and a
                // level already announced is not announced again.
                for (int n = 1; n <= 3; ++n)
                    SetBar(Numbered("EnergyProgress", n), 0);
                announcedLevel = reached;
                announceRising = 1;
                PlaySound(kLevelSound);
            }
        } else if (announcedLevel != kNoLevel) {
            announceStamp = std::max<std::uint32_t>(now, 1);
            announcedLevel = kNoLevel;
            announceRising = 0;
        }
        // Follows the energy at once, even while the gauge is still climbing, so a burst can be
        // started before its level has been announced.
        energyLevel = reached;
    }

    for (const char* name : {"myenergy_progress_g", "myenergy_progress_y", "myenergy_progress_r"})
        SetBar(name, localDancer->energy);
    if (gauge && introStamp == 0) {
        gauge->Update();
        gauge->SetValue(localDancer->energy);
    }
    UpdateAnnouncement(now);
}

void CStateGameplay::UpdateAnnouncement(std::uint32_t now)
{
    if (announceStamp == 0)
        return;
    const std::uint32_t since = now - announceStamp;
    // Level 0 uses bar 1 and level 2 uses bar 3. A fall below every level runs on bar 1.
    const int bar = announcedLevel == kNoLevel ? 1 : announcedLevel + 1;
    // The bar's position is the time itself: a rise sets it to the milliseconds passed and leaves
    // the upper end to the bar's range, while a fall counts from 500 down to 0, standing at 300
    // after 200 ms.
    if (announceRising)
        SetBar(Numbered("EnergyProgress", bar), std::int32_t(std::min<std::uint32_t>(since, INT32_MAX)));
    else
        SetBar(Numbered("EnergyProgress", bar), std::int32_t(kFallMs - std::min(since, kFallMs)));
    // During a burst the level pictures belong to StartEnergyBurst, so an announcement still
    // running may move its bar but must not switch them.
    if (energyBurst)
        return;
    auto* first = Find<CCtlProgressBar>("EnergyProgress1");
    // The upper end of the first bar's range is also the announcement's length: a maximum of 600
    // ends it once more than 600 ms have passed. Without that bar it ends on the first later
    // frame.
    const std::int64_t length = first ? RangeOf(*first).second : 0;
    if (std::int64_t(since) <= length)
        return;
    announceStamp = 0;
    for (int n = 1; n <= 3; ++n) {
        Show(Numbered("EnergyEft", n), false);
        Show(Numbered("EnergyLevel", n), false);
    }
    Show("space", false);
    // After a fall below every level the pictures and the key hint simply stay hidden.
    if (announcedLevel != kNoLevel) {
        Show(Numbered("EnergyEft", announcedLevel + 1), true);
        Show(Numbered("EnergyLevel", announcedLevel + 1), true);
        Show("space", true);
    }
}

// ---- The other dancers' show-time dances ----

std::int32_t CStateGameplay::SeatOfDancer(std::uint8_t d) const
{
    // Looks the seat table up in reverse; a dancer without a seat gives -1.
    const auto seat = std::find(seatToDancer.begin(), seatToDancer.end(), d);
    return seat == seatToDancer.end() ? -1 : std::int32_t(seat - seatToDancer.begin());
}

void CStateGameplay::UpdateShowTimeDances()
{
    for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
        CDancer* dancer = dancers[i].get();
        if (!dancer)
            continue;
        SDancerPlay& play = dancerPlay[i];
        const std::int32_t seat = SeatOfDancer(i);
        if (!play.burstDance) {
            // The dance covers the sections from burstStart up to, but not including, burstEnd: a
            // start at 8 and an end at 11 means 8, 9 and 10. One that is heard of after its end
            // does not start.
            if (play.burstLevel == kNoLevel || sectionIndex < play.burstStart || sectionIndex >= play.burstEnd)
                continue;
            // Without a script for the level the dancer goes on with the present dance, but the
            // star effect, the replay event and the end work as usual.
            if (const CDanceScript* script = dancer->GetBurstScript(play.burstLevel)) {
                dancer->SetDance(script->GetSection(0), float(play.burstTime / 1000));
                dancer->PlaySection();
            }
            dancer->ShowStarEffect();
            if (replay)
                replay->AddShowEvent(GetSongElapsed(), seat, CReplay::kShowTimeStartEvent, play.burstLevel,
                                     dancer->scriptChoice, std::int32_t(std::min<std::uint32_t>(play.burstTime, INT32_MAX)),
                                     0, 0, 0);
            // Cleared only after the dance and the replay event have used the level and the time.
            // burstEnd stays, as the branch below needs it to find the end.
            play.burstStart = 0;
            play.burstLevel = kNoLevel;
            play.burstTime = 0;
            play.burstDance = 1;
        } else if (sectionIndex >= play.burstEnd) {
            dancer->HideStarEffect();
            play.burstEnd = 0;
            play.burstDance = 0;
            if (replay)
                replay->AddShowEvent(GetSongElapsed(), seat, replay_event::kShowTimeEndEvent, 0, 0, 0, 0, 0, 0);
        }
    }
}

// ---- The pictures over the dancers ----

void CStateGameplay::UpdateExpressions()
{
    if (!FrameElapsed(expressionStamp, kExpressionTickMs))
        return;
    const std::uint32_t now = FrameNow();
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    for (std::size_t i = 0; i < dancers.size(); ++i) {
        SDancerPlay& play = dancerPlay[i];
        // The duellists' faces are the duel's own.
        if (!dancers[i] || play.expressionFrames.empty() || (gameMode == 1 && IsPkDuelist(dancers[i].get())))
            continue;
        const std::size_t count = play.expressionFrames.size();
        // An expression lasts at least three seconds and then finishes its round. With four frames
        // at 200 ms a round takes 800 ms, so the fourth one is played out and the picture goes at
        // about 3200 ms.
        if (now - play.expressionStart >= kExpressionMs && play.expressionFrame + 1 >= count) {
            if (play.expressionBoard)
                play.expressionBoard->SetTexture(pictures ? pictures->GetPic(kNoExpression) : 0);
            // An empty frame list is the mark of no expression: the dancer is passed over until
            // new frames are put in.
            play.expressionFrames.clear();
            continue;
        }
        play.expressionFrame = play.expressionFrame + 1 >= count ? 0 : play.expressionFrame + 1;
        if (play.expressionBoard)
            play.expressionBoard->SetTexture(play.expressionFrames[play.expressionFrame]);
    }
}

void CStateGameplay::UpdateArrow()
{
    if (!arrowStamped) {
        arrowStamp = FrameNow();
        arrowStamped = 1;
    }
    // The index test also protects the access to panelArrows just below.
    if (isOnlooker || playPhase == kPhaseReplay || localDancerIndex >= kDancerSeats)
        return;
    CCtlBase* arrow = panelArrows[localDancerIndex];
    if (!arrow || arrowFrames.empty() || !FrameElapsed(arrowStamp, kArrowTickMs))
        return;
    arrowFrame = arrowFrame + 1 >= arrowFrames.size() ? 0 : arrowFrame + 1;
    screen_ui::SetPicture(arrow, arrowFrames[arrowFrame]);
}

void CStateGameplay::MakeExpressionBoard(std::uint8_t index)
{
    CDancer* dancer = index < kDancerSeats ? dancers[index].get() : nullptr;
    CAvatar* avatar = dancer ? dancer->GetAvatar() : nullptr;
    if (!avatar)
        return;
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    // The avatar owns what hangs under it: the board goes with the dancer.
    CBillboardSet* board = CBillboardSet::Create();
    board->CreateBillboard({0, 0, 0}, kExpressionSize, kExpressionSize);
    board->SetTexture(pictures ? pictures->GetPic(kNoExpression) : 0);
    board->m_blendSrc = kBlendSrcAlpha;
    board->m_blendDest = kBlendInvSrcAlpha;
    board->m_bucket = 2;
    board->m_visible = true;
    board->SetObjectPositionXYZ(15, 60, -20);
    avatar->AddChild(board);
    // A plain pointer beside the avatar's ownership. It must not be used once the dancer is gone,
    // which is why UpdateExpressions looks at the dancer before it touches the board.
    dancerPlay[index].expressionBoard = board;
}
