// What the recorded events do to the replay screen's own stage, beyond
// what they do to their dancers: a dancer leaving and moving, the rounds of
// the men-versus-women and match games, the song's end, the couple game's
// hearts, motions, cameras and photo, punishment banners and outfits, and
// ShowTime's cameras.
#include "State/StateReplay.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FrameNow.h"
#include "System/UIPicMgr.h"
#include "dialogs/PhotoFrameDlg.h"
#include "game/SongMgr.h"
#include "sound/SoundMgr.h"
#include "sound/SoundPlayer.h"
#include "world/Avatar.h"
#include "world/BillboardAnim.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Random.h"

#include <algorithm>
#include <utility>

namespace {

// Couple subjects: a pair's first flag and move, its second flag.
constexpr std::uint8_t kPairFirst = CReplayEventPlayer::kPairHeartCode, kPairSecond = 224;
// A side's count stops at the number of small hearts drawn there, so further hearts for a full
// side change nothing.
constexpr std::int32_t kMostHearts = CStateReplay::kHeartsPerSide;
constexpr std::uint8_t kRandom = 0xFF;

// The men-versus-women facings of the focus seats in a round, by whether
// six dance: the first seat's, then the second's.
constexpr float kFacingsAOfSix[3] = {270, 305, 330}, kFacingsBOfSix[3] = {90, 30, 55};
// Entry 0 is the facing of the dancers who have just come into focus; entry n goes to those in
// focus until round n takes over. The entry count therefore has to match the facings limit in
// ReplayRoundEnd.
constexpr float kFacingsAOfFour[2] = {270, 305}, kFacingsBOfFour[2] = {90, 30};

constexpr std::int32_t kPkSet = 3, kCoupleSetOfSix = 4, kCoupleSetOfFour = 5;
constexpr const wchar_t* kPkVoice = L"SE\\VOICE_0016.wav";

// The small hearts' places on the big heart's picture: the tip, then up
// the left side; the right side mirrors the left.
constexpr float kSmallHeartPlaces[CStateReplay::kHeartsPerSide + 1][2] = {
    {0, -87},   {-11, -77}, {-24, -70}, {-34, -62}, {-44, -53}, {-53, -44}, {-62, -35}, {-72, -24},
    {-80, -13}, {-85, -1},  {-89, 11},  {-91, 24},  {-91, 37},  {-87, 49},  {-81, 60},  {-72, 69},
    {-62, 76},  {-49, 80},  {-34, 78},  {-21, 72},  {-12, 63},
};
constexpr float kMiddleHeartY = 47;
// Turns picture places into world lengths: the tip at y -87 lies 26.1 units below the heart's
// middle along the camera's up.
constexpr float kHeartScale = 0.3f;
constexpr std::uint32_t kHeartFrameMs = 100, kWinkMs = 200;

void StartEffect(CEftTimed* effect)
{
    if (effect)
        effect->Start();
}

std::uint32_t Random() { return std::uint32_t(GlobalRandom()()); }

} // namespace

void CStateReplay::ReplayLeave(std::uint8_t seat)
{
    // The dancer goes first, and its move is switched off with it, so that a later dancer on the
    // seat would not inherit an old target.
    m_dancers[seat].reset();
    m_seatMoves[seat].active = false;
    if (CCtlStatic* panel = GetNamePanel(seat))
        panel->SetVisible(false);
    const std::uint8_t mode = Mode();
    if (mode == kModePk) {
        m_leftSeats.push_back(seat);
        for (int k = 0; k < 2; ++k)
            if (m_focusSeats[std::size_t(k)] == seat)
                m_focusTaken[std::size_t(k)] = 0;
    }
    // The couple map holds two positions per pair, 2 * pair and 2 * pair + 1. A leaver's position
    // becomes 0xFF, and the heart meter stays until both are empty: a leaver at position 3 empties
    // half of pair 1, whose meter goes only if position 2 is 0xFF too.
    if (mode == kModeCouple) {
        std::array<std::uint8_t, kSeats>& map = m_header.coupleMap;
        for (int position = 0; position < kSeats; ++position)
            if (map[std::size_t(position)] == seat) {
                map[std::size_t(position)] = 0xFF;
                const int pair = position / 2;
                if (map[std::size_t(2 * pair)] == 0xFF && map[std::size_t(2 * pair + 1)] == 0xFF)
                    m_hearts[std::size_t(pair)].reset();
            }
    }
}

void CStateReplay::ReplayMoveSeat(std::uint8_t seat, const D3DXVECTOR3& target, bool unfollowed)
{
    // Only the target and the start are set here. UpdateMoves then covers a tenth of the remaining
    // way each frame and puts the dancer exactly on the target once more than a second has passed.
    // A new move replaces one still running.
    m_seatMoves[seat] = {true, target, FrameNow()};
    // The flag is only ever set here, so a later move without unfollowed leaves it standing.
    // UpdateCameraPoint keeps to the origin instead of following such a seat.
    if (unfollowed)
        m_notFollowed[seat] = 1;
}

void CStateReplay::ReplayMoveHeart(std::uint8_t pair, const D3DXVECTOR3& target)
{
    // A pair's heart meter; the second of two such moves exchanges the two
    // pairs, whose hearts then walk to each other's places.
    if (Mode() != kModeCouple || pair >= PairCount())
        return;
    // The move is kept under the pair's index and is not exchanged later. After the exchange, the
    // meter that arrives in this slot walks from its old place to this target.
    m_pairMoves[pair] = {true, target, FrameNow()};
    if (m_swapPair == kNoPair) {
        m_swapPair = pair;
        return;
    }
    // Moves for pair 0 and then pair 2 exchange those two; the same pair named twice only clears
    // the wait and exchanges nothing.
    if (m_swapPair != pair)
        ExchangePairs(m_swapPair, pair);
    m_swapPair = kNoPair;
}

void CStateReplay::ExchangePairs(std::uint8_t a, std::uint8_t b)
{
    // All that is indexed by pair or by position must change places together, since PairOf, the
    // meters and the camera point find it by index. For pairs 0 and 2, positions 0 and 1 trade
    // with 4 and 5.
    std::swap(m_hearts[a], m_hearts[b]);
    std::swap(m_pairFlags[a], m_pairFlags[b]);
    for (int k = 0; k < 2; ++k) {
        std::swap(m_heartCounts[std::size_t(2 * a + k)], m_heartCounts[std::size_t(2 * b + k)]);
        std::swap(m_header.coupleMap[std::size_t(2 * a + k)], m_header.coupleMap[std::size_t(2 * b + k)]);
    }
}

void CStateReplay::ReplayRoundStart()
{
    const std::uint8_t mode = Mode();
    // The test is on the round about to begin: with three rounds and m_scriptRound at 2, the next
    // would be 3, and the event is ignored.
    if ((mode != kModePk && mode != kModeMatch) || m_scriptRound + 1 >= m_roundCount)
        return;
    ++m_scriptRound;
    const std::int32_t music = m_header.roundMusic[std::size_t(m_scriptRound)];
    PlayMusic(music);
    // The steps do not begin yet: UpdateRounds requests them once m_startDelay has passed since
    // this stamp.
    m_roundPlaying = 1;
    m_roundStamp = FrameNow();
    CDanceScript* script = m_roundScripts[std::size_t(m_scriptRound)].get();
    if (!script)
        return;
    // Without a result the previous milliseconds per unit stay in use. This has to come before the
    // start delay, which is worked out from it.
    if (const auto unit = RoundMsPerUnit(SongOf(music), m_header.Difficulty(), script->headerValue))
        m_msPerUnit = *unit;
    // The delay is the duration of section 0, which is danced at once below, so the recorded steps
    // take over when it ends.
    m_startDelay = script->GetSectionValue(0) * m_msPerUnit;
    const float length = script->GetSectionLength(0);
    if (mode == kModePk) {
        for (int k = 0; k < 2; ++k)
            if (FocusDancer(k))
                Dance(m_focusSeats[std::size_t(k)], 0, length, script);
        return;
    }
    for (const std::int32_t seat : SteppingSeats())
        Dance(seat, 0, length, script);
}

void CStateReplay::ReplayRoundEnd()
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    // Stops the stepping. In a mode that waits for rounds it resumes only when UpdateRounds
    // requests it; otherwise the next PlaybackStep requests it by itself.
    m_stepState = kStepWaiting;
    ++m_roundIndex;
    if (Mode() != kModePk)
        return;
    // Catches up when a round ended without its start having been played: with m_roundIndex now 2
    // and m_scriptRound still 0, it becomes 1, so the next round start uses round 2's music and
    // script.
    if (m_roundIndex - m_scriptRound > 1)
        m_scriptRound = m_roundIndex - 1;
    if (m_roundIndex >= m_roundCount)
        return;
    const bool six = m_header.DancerCount() == 6;
    const float* a = six ? kFacingsAOfSix : kFacingsAOfFour;
    const float* b = six ? kFacingsBOfSix : kFacingsBOfFour;
    const std::int32_t facings = six ? 3 : 2;
    // These are still the dancers of the round just ended, so this must come before TakeFocus.
    // With six dancers and m_roundIndex now 1, they turn to 305 and 30.
    if (m_roundIndex < facings) {
        if (CDancer* dancer = FocusDancer(0))
            dancer->facing = a[m_roundIndex];
        if (CDancer* dancer = FocusDancer(1))
            dancer->facing = b[m_roundIndex];
    }
    TakeFocus(m_roundIndex);
    // FocusDancer is asked again because the focus may have passed to other seats; with six
    // dancers these face 270 and 90.
    if (CDancer* dancer = FocusDancer(0))
        dancer->facing = a[0];
    if (CDancer* dancer = FocusDancer(1))
        dancer->facing = b[0];
}

void CStateReplay::ReplaySongOver()
{
    // From this state on PlaybackStep neither steps the dancers nor takes another recorded event.
    m_stepState = kStepEnded;
    StartLeaving();
}

void CStateReplay::ReplayHeart(std::uint8_t subject)
{
    if (Mode() != kModeCouple)
        return;
    if (subject < kSeats) {
        // The subject is a position in the couple map, not a seat: the meters read positions 2 *
        // pair and 2 * pair + 1, so subject 3 counts for the second side of pair 1.
        std::int32_t& count = m_heartCounts[subject];
        count = std::min(count + 1, kMostHearts);
        return;
    }
    const bool first = subject >= kPairFirst;
    const int pair = subject - (first ? kPairFirst : kPairSecond);
    // Subjects between the positions and kPairSecond give a negative pair, which the first half of
    // this test keeps away from the array.
    if (subject >= kPairSecond && pair < PairCount())
        m_pairFlags[std::size_t(pair)][first ? 0 : 1] = 1;
}

std::uint8_t CStateReplay::PairOf(std::int32_t seat, bool* first) const
{
    // The range test also keeps 0xFF from being looked up, which would otherwise match a position
    // emptied by a leaver. When no pair is found, first is left untouched.
    if (seat < 0 || seat >= kSeats)
        return kNoPair;
    for (int pair = 0; pair < kPairs; ++pair)
        for (int k = 0; k < 2; ++k)
            if (m_header.coupleMap[std::size_t(2 * pair + k)] == seat) {
                if (first)
                    *first = k == 0;
                return std::uint8_t(pair);
            }
    return kNoPair;
}

int CStateReplay::ReplayPairSide(std::uint8_t seat) const
{
    bool first = false;
    if (PairOf(seat, &first) == kNoPair)
        return kNoSide;
    return first ? kFirstSide : kSecondSide;
}

void CStateReplay::ReplayMotion(std::uint8_t seat, CDancer& dancer, int group, int index)
{
    if (group == 10 || group == 11) {
        m_trailsShown = 0;
        dancer.HideTeamRing();
    }
    switch (group) {
    case 12: {
        // The random choice is drawn once, before the pair is looked up, so that both partners
        // play the same motion.
        const int chosen = index == kRandom ? int(Random() % 3) : index;
        const std::uint8_t pair = PairOf(seat);
        if (pair == kNoPair) {
            dancer.PlayGroupMotion(12, chosen);
            break;
        }
        for (int k = 0; k < 2; ++k)
            if (CDancer* member = GetDancer(m_header.coupleMap[std::size_t(2 * pair + k)]))
                member->PlayGroupMotion(12, chosen);
        break;
    }
    case 7: dancer.PlayGroupMotion(7, index == kRandom ? 1 : index); break;
    case 5:
        // The recorded index is not used for this group; the motion is left to the dancer's random
        // choice.
        dancer.PlayGroupMotion(5, CDancer::kRandomIndex);
        dancer.ShowFinishEffect();
        break;
    default: dancer.PlayGroupMotion(group, index); break;
    }
    if (group == 8 || group == 9)
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->StopSong();
}

void CStateReplay::ReplayCamerasReset()
{
    m_cameraCycling = 0;
    // Drops every heart meter. The meter update and the pair moves then skip the pairs, and in the
    // couple game the camera point falls back to the origin.
    m_hearts = {};
}

void CStateReplay::ReplayPhoto(std::uint8_t subject)
{
    RestartCamera(m_fixedCamera.get());
    m_photoFrame.reset();
    m_coupleEffect.Stop();
    // Everybody off the stage but the couple of the photo.
    for (int seat = 0; seat < kSeats; ++seat)
        if (CDancer* dancer = GetDancer(seat)) {
            dancer->walkPosition = {0, -500, -500};
            // A move still running would draw the dancer back from this place, as UpdateMoves runs
            // after the event in the same frame.
            m_seatMoves[std::size_t(seat)].active = false;
        }
    // A subject that names no pair leaves the stage empty, as everybody has been moved away by
    // now.
    if (subject >= kPairs)
        return;
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t seat = m_header.coupleMap[std::size_t(2 * subject + k)];
        CDancer* dancer = GetDancer(seat);
        // An emptied position gives seat 0xFF, so the range is tested before the player is read.
        const auto& player = seat < kSeats ? m_players[seat] : std::nullopt;
        if (!dancer || !player)
            continue;
        dancer->walkPosition = {player->sex ? 20.0f : -20.0f, 0, 0};
        dancer->facing = 0;
    }
}

void CStateReplay::ReplayPhotoFrame(std::int32_t style)
{
    // A frame shown already gives way to the new one.
    m_photoFrame.reset();
    // Without the reset before it, the new frame would be constructed while the old one still
    // existed.
    m_photoFrame = std::make_unique<CPhotoFrameDlg>(style);
}

void CStateReplay::ReplayCameraSet()
{
    const std::uint8_t mode = Mode();
    const std::int32_t dancers = m_header.DancerCount();
    std::int32_t set = -1;
    if (mode == kModePk)
        set = kPkSet;
    else if (mode == kModeCouple && dancers == 4)
        set = kCoupleSetOfFour;
    else if (mode == kModeCouple && dancers == 6)
        set = kCoupleSetOfSix;
    // Only this version's files carry the event meaning this; a mode
    // without a set keeps its cameras.
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!IsTagged() || set < 0 || !manager)
        return;
    manager->ClearCameras();
    manager->LoadCameraSet(set);
    manager->StartMainCameras();
    if (mode == kModePk) {
        // The player is made at the first use and kept as a member, so it outlives this call and
        // serves later events too.
        if (!m_voice)
            m_voice = std::make_unique<CSoundPlayer>();
        m_voice->Play(kPkVoice, 0, false, true);
    }
}

void CStateReplay::ReplayPunishBanner(int banner) { StartEffect(banner == 1 ? m_punish1 : m_punish2); }

void CStateReplay::ReplayOutfit(std::uint8_t seat, std::int32_t outfit)
{
    CDancer* dancer = GetDancer(seat);
    if (!dancer)
        return;
    auto& player = m_players[seat];
    if (!player)
        return;
    // Only the low byte counts: 0x105 gives outfit 5.
    const std::uint8_t index = std::uint8_t(outfit & 0xFF);
    player->roomPose = index;
    // An index from kOutfitCount up has no figure to build, so it is only noted on the dancer,
    // which stays as it is.
    if (index >= CAvatar::kOutfitCount) {
        dancer->outfit = index;
        return;
    }
    // The outfit has a figure of its own: the dancer is made again in it,
    // where it stood and as it faced.
    SetArcFolder("Datas\\Avatar.bin");
    CAvatar* avatar = NewOutfitAvatar(index, player->sex);
    // The folder is cleared before the result is tested, so that a failed load does not leave it
    // set. On failure the old dancer stays, though the player's roomPose has already changed.
    ClearArcFolder();
    if (!avatar)
        return;
    auto dressed = MakeDancer(seat, *player, avatar);
    dressed->walkPosition = dancer->walkPosition;
    dressed->facing = dancer->facing;
    dressed->outfit = index;
    dressed->PlayIdle();
    dressed->Update();
    // The old dancer is given up only here, after its place and facing were copied. Pointers and
    // references to it must not be used past this line.
    m_dancers[seat] = std::move(dressed);
}

void CStateReplay::ReplayDanceSection(std::uint8_t seat, CDancer&, CDanceScript& script, std::int32_t section,
                                      float value)
{
    // Going through Dance also notes the section in m_danced and the step log, which playing it on
    // the dancer directly would not.
    Dance(seat, section, value, &script);
}

void CStateReplay::ReplayShowTime(std::uint8_t seat, bool started)
{
    // While this is set, StepSeat takes only the waiting time from the recorded sections and
    // leaves the dancing to the burst.
    m_inShowTime[seat] = started ? 1 : 0;
    if (!started) {
        BackToStageCameras(true);
        return;
    }
    if (CCameraMgr* manager = CCameraMgr::GetInstance())
        manager->StartShowCameras();
}

void CStateReplay::BackToStageCameras(bool stopShow)
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!manager)
        return;
    // Going back to a running camera path that has no cameras would have
    // nothing to show.
    if (manager->IsMainRunning() && manager->GetMainListSize() == 0) {
        manager->ChangeCamera(&manager->GetDefaultCamera());
        return;
    }
    if (stopShow)
        manager->StopShowCameras();
    else
        manager->SetShowTime(false);
}

void CStateReplay::UpdateHeartMeters()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!timer || !pictures)
        return;
    const std::uint32_t now = timer->GetNow();
    // A small heart pops in with its own frames, then shows the plain or,
    // while it winks, the lit picture of the wink's two.
    std::vector<TextureHandle> popFrames, winkFrames;
    pictures->GetPic("Hearts\\small_heart.an", &popFrames);
    pictures->GetPic("Hearts\\small_heart_wink.an", &winkFrames);
    // The hearts on the big heart's face: their places run along the
    // camera's right and up, and a little towards it.
    D3DXVECTOR3 right(1, 0, 0), up(0, 1, 0), back(0, 0, -1);
    if (const CCameraMgr* cameras = CCameraMgr::GetInstance()) {
        const D3DXMATRIX& world = cameras->GetCameraWorld();
        // The rows of the camera's world matrix are its right, up and forward axes, so the third
        // is negated to point at the viewer. Without a camera manager the plain axes above serve.
        right = {world(0, 0), world(0, 1), world(0, 2)};
        up = {world(1, 0), world(1, 1), world(1, 2)};
        back = -D3DXVECTOR3(world(2, 0), world(2, 1), world(2, 2));
    }
    const auto onFace = [&](const D3DXVECTOR3& at, float x, float y, float towards) {
        // Only x and y are picture lengths and are scaled; towards is already in world units. The
        // fill and small hearts use 1 and the middle heart 2, which layers them in front of the
        // big heart.
        return at + right * (x * kHeartScale) + up * (y * kHeartScale) + back * towards;
    };
    for (int pair = 0; pair < kPairs; ++pair) {
        SHeartMeter* meter = m_hearts[std::size_t(pair)].get();
        if (!meter)
            continue;
        const D3DXVECTOR3& at = meter->position;
        meter->big.SetPosition(at.x, at.y, at.z);
        const D3DXVECTOR3 fill = onFace(at, 0, 0, 1);
        meter->fill.SetPosition(fill.x, fill.y, fill.z);
        meter->big.Update(kHeartFrameMs, true, false);
        // Read after the big heart's update, so the fill shows just while the big heart is on its
        // first frame.
        meter->fill.SetVisible(meter->big.GetIndex() == 0);
        meter->fill.Update(kHeartFrameMs, true, false);
        if (CTimer::HasElapsed(*timer, meter->winkStamp, kWinkMs, 1))
            ++meter->winkStep;
        const std::int32_t lit[2] = {m_heartCounts[std::size_t(2 * pair)], m_heartCounts[std::size_t(2 * pair + 1)]};
        for (int i = 0; i < kSmallHearts; ++i) {
            CBillboardAnim& heart = meter->small[std::size_t(i)];
            // Heart 0 at the tip, 1 to 20 up the left side, 21 to 40 up the
            // right.
            const int side = i == 0 ? -1 : (i - 1) / kHeartsPerSide;
            // Heart 20 gives side 0, step 20, and heart 21 gives side 1, step 1. Step 0 is the
            // tip, which hangs on the pair's first flag and not on a count.
            const int step = i == 0 ? 0 : (i - 1) % kHeartsPerSide + 1;
            const bool shown = side < 0 ? m_pairFlags[std::size_t(pair)][0] != 0 : step <= lit[side];
            heart.SetVisible(shown);
            if (!shown) {
                // Forgetting the heart here lets it pop in afresh when it is shown again.
                meter->shown[std::size_t(i)] = 0;
                continue;
            }
            if (!meter->shown[std::size_t(i)]) {
                meter->shown[std::size_t(i)] = 1;
                meter->shownAt[std::size_t(i)] = now;
            }
            bool wink = false;
            // With value 1 the odd and even steps wink in turn. Otherwise a single wink runs up
            // each side: with 5 lit and winkStep 7, step 3 winks. The remainder never divides by
            // zero, because a shown side heart means at least one is lit.
            if (side >= 0 && meter->value == 1)
                wink = std::uint32_t(step) % 2 == meter->winkStep % 2;
            else if (side >= 0)
                wink = std::uint32_t(step) == meter->winkStep % std::uint32_t(lit[side]) + 1;
            // Counts whole frames since the heart appeared: 250 ms gives frame 2. The unsigned
            // difference stays right when the clock wraps, and once the pop frames run out the
            // wink pictures take over.
            const std::size_t popped = (now - meter->shownAt[std::size_t(i)]) / kHeartFrameMs;
            if (popped < popFrames.size())
                heart.SetFrame(popFrames[popped]);
            else if (!winkFrames.empty())
                heart.SetFrame(winkFrames[wink ? winkFrames.size() - 1 : 0]);
            const float x = side == 1 ? -kSmallHeartPlaces[step][0] : kSmallHeartPlaces[step][0];
            const D3DXVECTOR3 place = onFace(at, x, kSmallHeartPlaces[step][1], 1);
            heart.SetPosition(place.x, place.y, place.z);
        }
        const bool middle = m_pairFlags[std::size_t(pair)][1] != 0;
        if (middle && !meter->middleShown) {
            // It pops in once and stays on its last frame.
            meter->middle.SetLoop(true);
            meter->middle.SetLoop(false);
        }
        // Remembered in the meter, which ExchangePairs moves along with the flags, so an exchange
        // does not make the middle heart pop in again.
        meter->middleShown = middle ? 1 : 0;
        meter->middle.SetVisible(middle);
        const D3DXVECTOR3 middlePlace = onFace(at, 0, kMiddleHeartY, 2);
        meter->middle.SetPosition(middlePlace.x, middlePlace.y, middlePlace.z);
        meter->middle.Update(kHeartFrameMs, true, false);
    }
}
