// The couple game: two, four or six dancers in couples, the two members of
// a couple sharing a team. Everybody dances the song at once as in the plain
// game, but each couple stands at a place of its own under a big heart whose
// small hearts fill as its members hit perfect judgements; the couple whose
// hearts show best walks to the front place. When the song is over every
// couple ends happy or sad by how well it danced, then the couples that
// danced well enough pose at the front one after the other for a photograph,
// which the members' own computers save, and the result window opens.
//
// A couple record is a place: record 0 always stands at the front, so a
// swap exchanges two records whole, hearts included.
#include "State/StateGameplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "Note/NewNote.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "State/CoupleHeartSet.h"
#include "State/PkMsg.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/GameApp.h"
#include "System/PackFile.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/PhotoFrameDlg.h"
#include "dialogs/StatisticDlg.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/msg/GameplayMsg.h"
#include "sound/SoundMgr.h"
#include "world/Dancer.h"
#include "world/Effect.h"
#include "world/MotionMgr.h"
#include "world/Random.h"

#include <algorithm>

namespace {

using namespace replay_event;

constexpr int kOpeningSetOfFour = 5, kOpeningSet = 4;
constexpr int kEndSound = 25, kShutterSound = 18, kPerfectSound = 19;
// Parks poseStep once the opening is over; OnCoupleCameraEvent returns at once on this value, so
// later camera events change nothing.
constexpr std::int32_t kPoseDone = 999;
constexpr const char* kHeartsFolder = "Hearts\\";
constexpr const char* kPhotoPathFile = "Couple\\TakePhoto.cv";
constexpr const char* kScreenFolder = "screensave";
const D3DXVECTOR3 kPhotoEye{-2, 38, 21}, kPhotoLook{-2, 67, -161};
const D3DXVECTOR3 kOffStage{0, -500, -1500};
constexpr float kFacingA = -90, kFacingB = 90;

// Indexed by record number: where member a stands, where member b stands, and where the couple's
// heart hangs. The two members stand 40 units apart, a on the side of the smaller x, which is why
// a gets kFacingA and b gets kFacingB.
const CStateGameplay::SCouplePlace kPlaces[CStateGameplay::kCouples] = {
    {{-20, 0, -20}, {20, 0, -20}, {0, 60, 10}},
    {{-105, 0, 75}, {-65, 0, 75}, {-90, 60, 105}},
    {{65, 0, 75}, {105, 0, 75}, {90, 60, 105}},
};

// Stamps taken from here are compared by unsigned subtraction (now - stamp), so a wrapped counter
// still gives the right elapsed time. Without a timer the result is 0 and timed phases do not
// advance by time.
std::uint32_t FrameNow()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer ? timer->GetNow() : 0;
}

std::uint32_t Random() { return std::uint32_t(GlobalRandom()()); }

// The whole interface, the name panels over the figures with it: the
// photographs show the stage alone.
void ShowInterface(bool shown)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    ui->ShowMainScreen(shown);
    if (CCtlStatic* panels = ui->GetLayer(CQelUIMgr::kPanelLayer))
        panels->SetVisible(shown);
}

void PlaySound(int effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, true, 0);
}

// One step of an easing walk: a tenth of the remaining way per call. From 0 towards 100 the steps
// give 10, 19, 27.1 and so on, so the target is approached but not met; callers set the exact
// target themselves when their time is up. The speed follows how often the caller runs.
D3DXVECTOR3 Blend(const D3DXVECTOR3& p, const D3DXVECTOR3& target)
{
    return {p.x * 0.9f + target.x * 0.1f, p.y * 0.9f + target.y * 0.1f, p.z * 0.9f + target.z * 0.1f};
}

} // namespace

// A place past the last one is clamped to the last instead of reading outside the table.
const CStateGameplay::SCouplePlace& CStateGameplay::CouplePlace(std::size_t place)
{
    return kPlaces[std::min<std::size_t>(place, kCouples - 1)];
}

// Brings the couple fields to their start values and takes what the mode needs from the shared
// managers. LeaveCouple is the counterpart: couplePicturesLoaded and coupleCameraListening
// remember what was really obtained here, so that it gives back just that.
void CStateGameplay::InitCouple()
{
    photoPhase = kPhotoIdle;
    for (auto& pair : couplePairs)
        pair = {kNoDancer, kNoDancer};
    coupleSwap.fill(kNoDancer);
    totalNotes = 0;
    coupleCount = coupleSwapping = coupleSetUpFailed = coupleEnding = 0;
    // 255 stands for "no size class yet"; PosePhotoCouple reads it as class 0.
    heartSizeClass = 255;
    poseStep = 0;
    photoFrameDlg.reset();
    photoFlash.reset();
    // Negative means no frame style chosen yet. ShowPhotoFrame draws one for the first photograph
    // and the later couples of the song share it.
    photoFrameStyle = -1;
    photoCamera = std::make_unique<CCamera>();
    photoCamera->InitFixed(kPhotoEye, kPhotoLook);
    // A path that is missing or damaged leaves a camera without keys, which
    // shows the stage through the manager's own camera and never calls.
    photoPath = std::make_unique<CCamera>();
    // The archive folder is set for this one read and cleared straight after it, before the
    // pictures below are loaded.
    SetArcFolder("Datas\\Camera.bin");
    std::vector<std::uint8_t> path;
    if (CPackFile::ReadWhole(kPhotoPathFile, path))
        photoPath->ReadPath(path);
    ClearArcFolder();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        pictures->LoadPics(CPhotoFrameDlg::kPictureFolder);
        pictures->LoadPics(kHeartsFolder);
        couplePicturesLoaded = 1;
    }
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->GetEventCallbacks().Add(MakeDelegate(this, &CStateGameplay::OnCoupleCameraEvent));
        coupleCameraListening = 1;
    }
}

// Fills the couple records, stands the dancers at their places and gives each couple its hearts.
// Returns false when the number of dancers is not two, four or six. With teams 2, 1, 2, 1 on
// dancers 0 to 3, team 2 is met first and becomes record 0 with dancers 0 and 2, and team 1
// becomes record 1 with dancers 1 and 3.
bool CStateGameplay::SetUpCouple()
{
    for (auto& pair : couplePairs)
        pair = {kNoDancer, kNoDancer};
    coupleCount = 0;
    if (activeDancerCount == 2) {
        std::uint8_t member = 0;
        // With two dancers the teams are not looked at: whoever is there makes up the one couple,
        // in index order.
        for (std::uint8_t i = 0; i < kDancerSeats && member < 2; ++i)
            if (dancers[i])
                couplePairs[0][member++] = i;
        coupleCount = 1;
    } else if (activeDancerCount == 4 || activeDancerCount == 6) {
        // The teams take the records in the seat order of their first
        // members; dancer indices follow the seats.
        std::array<std::int32_t, 4> recordOfTeam{-1, -1, -1, -1};
        for (std::uint8_t i = 0; i < kDancerSeats; ++i) {
            const CDancer* dancer = dancers[i].get();
            if (!dancer || dancer->team < 1 || dancer->team > 3)
                continue;
            std::int32_t& record = recordOfTeam[dancer->team];
            if (record < 0) {
                if (coupleCount >= kCouples)
                    continue;
                record = coupleCount++;
            }
            // The first dancer of a team becomes member a and the second member b. A third one
            // with the same team finds both taken and belongs to no couple.
            auto& pair = couplePairs[std::size_t(record)];
            if (pair[0] == kNoDancer)
                pair[0] = i;
            else if (pair[1] == kNoDancer)
                pair[1] = i;
        }
    } else {
        coupleSetUpFailed = 1;
    }
    for (std::uint8_t c = 0; c < coupleCount; ++c) {
        const SCouplePlace& place = kPlaces[c];
        for (std::size_t m = 0; m < 2; ++m) {
            const std::uint8_t d = couplePairs[c][m];
            if (d >= kDancerSeats || !dancers[d])
                continue;
            const D3DXVECTOR3& at = m == 0 ? place.a : place.b;
            const float facing = m == 0 ? kFacingA : kFacingB;
            dancers[d]->walkPosition = at;
            dancers[d]->facing = facing;
            // The dancer kept by seat gets the same place and facing as the one kept by index, so
            // the two sets start the song alike.
            const std::int32_t seat = SeatOfDancer(d);
            if (seat >= 0 && seatDancers[std::size_t(seat)]) {
                seatDancers[std::size_t(seat)]->walkPosition = at;
                seatDancers[std::size_t(seat)]->facing = facing;
            }
        }
        heartSets[c] = std::make_unique<CCoupleHeartSet>();
        // The lighting is drawn at random for each couple. RecordCouples stores it as the couple's
        // byte, from which StartCoupleReplay creates the same hearts again.
        heartSets[c]->Create(place.heart, (Random() & 1) != 0);
    }
    return coupleSetUpFailed == 0;
}

// The couple's standing while the song runs. A member counts while its state is 0, though its
// perfect judgements are reported either way. A negative judgement count is raised to 0 first,
// since the cast to unsigned would turn it into a huge number. A record out of range gives an
// empty pair.
couple::SPair CStateGameplay::CouplePairOf(std::uint8_t record) const
{
    couple::SPair pair;
    if (record >= kCouples)
        return pair;
    for (std::size_t m = 0; m < 2; ++m) {
        const std::uint8_t d = couplePairs[record][m];
        const CDancer* dancer = d < kDancerSeats ? dancers[d].get() : nullptr;
        const std::uint32_t perfect = dancer ? std::uint32_t(std::max(dancer->judgements[0], 0)) : 0;
        const bool counts = dancer && dancer->state == 0;
        (m == 0 ? pair.perfectA : pair.perfectB) = perfect;
        (m == 0 ? pair.countsA : pair.countsB) = counts;
    }
    return pair;
}

// The couple's value for the ending. It differs from CouplePairOf in who counts: here the hp
// decides and not the state. The happy or sad finish, the choice of pose and the limit for being
// photographed all rest on this one value.
couple::SPhotoValue CStateGameplay::CouplePhotoValue(std::uint8_t record) const
{
    couple::SPair pair;
    if (record < kCouples)
        for (std::size_t m = 0; m < 2; ++m) {
            const std::uint8_t d = couplePairs[record][m];
            const CDancer* dancer = d < kDancerSeats ? dancers[d].get() : nullptr;
            // A member knocked down past the floor adds nothing.
            const bool counts = dancer && dancer->hp > CDancer::kHpFloor;
            const std::uint32_t perfect = dancer ? std::uint32_t(std::max(dancer->judgements[0], 0)) : 0;
            (m == 0 ? pair.perfectA : pair.perfectB) = perfect;
            (m == 0 ? pair.countsA : pair.countsB) = counts;
        }
    return couple::SPhotoValue::Of(pair, totalNotes);
}

float CStateGameplay::GetCoupleValue(std::uint8_t record) const { return CouplePhotoValue(record).Value(); }

void CStateGameplay::MoveOffStage(std::uint8_t d)
{
    if (d < kDancerSeats && dancers[d])
        dancers[d]->walkPosition = kOffStage;
}

// The side is chosen by sex and not by the order in the record: sex 1 stands at x 20, otherwise x
// is -20. The positions are set afresh each time, which PosePhotoCouple relies on when it adds its
// offsets.
void CStateGameplay::PlaceCoupleFront(std::uint8_t record)
{
    if (record >= kCouples)
        return;
    for (const std::uint8_t d : couplePairs[record]) {
        CDancer* dancer = d < kDancerSeats ? dancers[d].get() : nullptr;
        if (!dancer)
            continue;
        dancer->walkPosition = {dancer->GetSex() == 1 ? 20.0f : -20.0f, 0, 0};
        dancer->facing = 0;
    }
}

// Replay events name dancers by seat, so the index is translated first. Without a replay, or for a
// dancer without a seat, nothing is written. Group and motion are each stored in one byte.
void CStateGameplay::RecordMotion(std::uint8_t dancer, int group, int motion)
{
    const std::int32_t seat = SeatOfDancer(dancer);
    if (replay && seat >= 0)
        replay->AddCoupleEvent(GetSongElapsed(), seat, kMotionEvent, std::uint8_t(group), std::uint8_t(motion));
}

// One random number from 0 to 2 is drawn for the couple, so both members strike the same pose. The
// motion is recorded for the first member alone. A record past coupleCount is ignored.
void CStateGameplay::PoseCouple(std::uint8_t record, int group)
{
    if (record >= coupleCount)
        return;
    const int pose = int(Random() % 3);
    const auto& pair = couplePairs[record];
    for (std::size_t m = 0; m < 2; ++m) {
        const std::uint8_t d = pair[m];
        CDancer* dancer = d < kDancerSeats ? dancers[d].get() : nullptr;
        if (!dancer)
            continue;
        dancer->PlayGroupMotion(group, pose);
        if (m == 0)
            RecordMotion(d, group, pose);
    }
}

// ---- The song ----

void CStateGameplay::OnGameReadyCouple(std::int32_t value)
{
    // One start a song: a repeated answer would start the chart again.
    if (playPhase != kPhaseWaitStart)
        return;
    readyValue = value;
    playPhase = kPhaseIntro;
    ResetSongPanels();
    // The opening works from the back places to the front: with four dancers record 1 poses here
    // and with six record 2, and the camera events pose the remaining records down to record 0.
    PoseCouple(activeDancerCount == 4 ? 1 : 2, kPoseGroup);
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->ClearCameras();
        manager->LoadCameraSet(activeDancerCount == 4 ? kOpeningSetOfFour : kOpeningSet);
        manager->StartMainCameras();
    }
    // Keys stay off through the opening; OnCoupleCameraEvent turns them on after the last couple's
    // pose.
    keysEnabled = 0;
    if (replay)
        replay->AddEvent(GetSongElapsed(), -1, kCameraSetEvent, 0, 0, 0, 0);
}

// Each camera event moves the opening on by one step. With six dancers the first event poses
// record 1, the second record 0 and the third gives the keys; with four the first poses record 0
// and the second gives the keys.
void CStateGameplay::OnCoupleCameraEvent(CCamera*)
{
    if (gameMode != 2 || poseStep >= kPoseDone)
        return;
    switch (activeDancerCount) {
    case 6:
        if (poseStep == 0)
            PoseCouple(1, kPoseGroup);
        else if (poseStep == 1)
            PoseCouple(0, kPoseGroup);
        else if (poseStep == 2)
            keysEnabled = 1;
        break;
    case 4:
        if (poseStep == 0)
            PoseCouple(0, kPoseGroup);
        else if (poseStep == 1)
            keysEnabled = 1;
        break;
    default:
        // One couple has posed at the song's start; its keys come with the
        // first camera's end instead of never.
        if (poseStep == 0)
            keysEnabled = 1;
        break;
    }
    // The step counts 0, 1, 2, 3 and then jumps to kPoseDone, after which the check at the top
    // ends every further call.
    poseStep = poseStep >= 3 ? kPoseDone : poseStep + 1;
}

void CStateGameplay::UpdateCouple() { UpdateNormal(); }

void CStateGameplay::UpdateHearts()
{
    // Runs before the standings are looked at and also during the replay show, so a walk that was
    // under way still comes to its end.
    RunCoupleSwap();
    // The replay show rebuilds the hearts from its own events.
    const bool replaying = replay && replay->GetState() == CReplay::kPlaying;
    if (!replaying) {
        std::array<couple::SPair, kCouples> pairs{};
        for (std::uint8_t c = 0; c < coupleCount; ++c) {
            pairs[c] = CouplePairOf(c);
            if (!heartSets[c])
                continue;
            std::vector<std::uint8_t> codes;
            heartSets[c]->Update(c, pairs[c], totalNotes, codes);
            for (const std::uint8_t code : codes)
                if (replay)
                    replay->AddEvent(GetSongElapsed(), code, kHeartEvent, 0, 0, 0, 0);
        }
        // The array is indexed by record, so the answer is a record number. No answer, or record
        // 0, leaves the places as they are. This is asked during a walk as well; a new best couple
        // then cuts that walk short in StartCoupleSwap.
        const auto best = couple::BestCouple(pairs.data(), coupleCount, totalNotes);
        if (best && *best != 0)
            StartCoupleSwap(*best);
        LogHearts();
    }
    for (const auto& dancer : dancers)
        if (dancer) {
            dancer->NextStep(gameMode);
            dancer->Update();
        }
}

// Writes one line of state for each couple with hearts: three flags for the whole set, its tip and
// its middle, then how many small hearts are shown in the first and in the second string, each
// from 0 to kStringHearts.
void CStateGameplay::LogHearts()
{
    for (std::uint8_t c = 0; c < coupleCount; ++c) {
        const CCoupleHeartSet* set = heartSets[c].get();
        if (!set)
            continue;
        CNoteTestLog::Hearts hearts{set->IsVisible(), set->IsShown(CCoupleHeartSet::kTip),
                                    set->IsShown(CCoupleHeartSet::kMiddle), 0, 0};
        for (int k = 0; k < int(couple::kStringHearts); ++k) {
            hearts[3] += set->IsShown(CCoupleHeartSet::kStringStart + k);
            hearts[4] += set->IsShown(CCoupleHeartSet::kSecondString + k);
        }
        m_testLog.LogHearts(c, hearts);
    }
}

// Exchanges record 0 with the best couple's record and starts the walk that brings figures and
// hearts to their new places. The records change at once, while the positions follow over the next
// calls of RunCoupleSwap.
void CStateGameplay::StartCoupleSwap(std::uint8_t best)
{
    if (best >= coupleCount || best == 0)
        return;
    // A walk that still runs gives way: its walkers are placed where it
    // was taking them.
    if (coupleSwapping)
        RunCoupleSwap(true);
    const SCouplePlace& front = kPlaces[0];
    const SCouplePlace& back = kPlaces[best];
    // Slots 0, 1, 3 and 4 hold the walkers, slots 2 and 5 the records they come from. If record 0
    // is {1, 4} and record 2 is {0, 3}, best 2 gives {1, 4, 0, 0, 3, 2}: dancers 1 and 4 go to
    // place 2, dancers 0 and 3 to place 0. It must be filled before the swap below, because it
    // reads the pairs under their old numbers.
    coupleSwap = {couplePairs[0][0], couplePairs[0][1], 0, couplePairs[best][0], couplePairs[best][1], best};
    coupleSwapTargets = {back.a, back.b, front.a, front.b};
    coupleSwapFacings = {kFacingA, kFacingB, kFacingA, kFacingB};
    heartSwapTargets = {back.heart, front.heart};
    // From here on record 0 is the best couple, so the next UpdateHearts compares the couples
    // under their new numbers while the walk still runs. Pairs and hearts must be exchanged
    // together, or a couple would fill the other one's hearts.
    std::swap(couplePairs[0], couplePairs[best]);
    std::swap(heartSets[0], heartSets[best]);
    coupleSwapping = 1;
    leaderMoveStamp = FrameNow();
    if (!replay)
        return;
    // Slots 2 and 5 are left out since they are records and not dancers. The order matches
    // coupleSwapTargets, so walker k goes to target k. A walker without a seat writes no event.
    const std::uint8_t walkers[4] = {coupleSwap[0], coupleSwap[1], coupleSwap[3], coupleSwap[4]};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::int32_t seat = SeatOfDancer(walkers[k]);
        const D3DXVECTOR3& p = coupleSwapTargets[k];
        if (seat >= 0)
            replay->AddEvent(GetSongElapsed(), seat, kMoveEvent, p.x, p.y, p.z, -1);
    }
    // The hearts by their records once the walk is done: the front couple's
    // heart went to record `best`, the best couple's to record 0.
    replay->AddEvent(GetSongElapsed(), CCoupleHeartSet::kTipCode + best, kMoveEvent, back.heart.x, back.heart.y,
                     back.heart.z, -1);
    // Both heart events are needed: ReplayMoveHeart keeps the first as pending and exchanges the
    // records when the second comes.
    replay->AddEvent(GetSongElapsed(), CCoupleHeartSet::kTipCode, kMoveEvent, front.heart.x, front.heart.y,
                     front.heart.z, -1);
}

// Takes the walkers and both hearts one step along. When kCoupleSwapMs has passed, or when finish
// asks for it, they are put exactly on their targets, which makes up for the way Blend leaves
// open, and the walk ends.
void CStateGameplay::RunCoupleSwap(bool finish)
{
    if (!coupleSwapping)
        return;
    const bool done = finish || FrameNow() - leaderMoveStamp >= kCoupleSwapMs;
    const std::uint8_t walkers[4] = {coupleSwap[0], coupleSwap[1], coupleSwap[3], coupleSwap[4]};
    for (std::size_t k = 0; k < 4; ++k) {
        CDancer* dancer = walkers[k] < kDancerSeats ? dancers[walkers[k]].get() : nullptr;
        if (!dancer)
            continue;
        const D3DXVECTOR3& target = coupleSwapTargets[k];
        dancer->walkPosition = done ? target : Blend(dancer->walkPosition, target);
        dancer->facing = coupleSwapFacings[k];
    }
    // After the records' exchange the leaving couple's heart is record
    // `best`'s, the arriving one's record 0's.
    CCoupleHeartSet* hearts[2] = {heartSets[coupleSwap[5]].get(), heartSets[0].get()};
    for (std::size_t k = 0; k < 2; ++k)
        if (hearts[k])
            hearts[k]->SetPosition(done ? heartSwapTargets[k] : Blend(hearts[k]->GetPosition(), heartSwapTargets[k]));
    if (done)
        coupleSwapping = 0;
}

void CStateGameplay::UpdateHeartLights()
{
    const std::uint32_t now = FrameNow();
    for (std::uint8_t c = 0; c < coupleCount; ++c)
        if (heartSets[c])
            heartSets[c]->UpdateLights(now);
}

// Aims the camera manager at the local dancer's couple. It goes by the heart's present position,
// so the aim moves along smoothly during a swap. A local dancer who is in no couple leaves the
// target as it was.
void CStateGameplay::UpdateCoupleCameraTarget()
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!manager || localDancerIndex >= kDancerSeats)
        return;
    for (std::uint8_t c = 0; c < coupleCount; ++c) {
        const auto& pair = couplePairs[c];
        if ((pair[0] == localDancerIndex || pair[1] == localDancerIndex) && heartSets[c]) {
            D3DXVECTOR3 at = heartSets[c]->GetPosition();
            // Hearts hang at a height of 60, so this brings the aim down to the floor: the front
            // heart at (0, 60, 10) gives (0, 0, 10).
            at.y -= 60;
            manager->SetTargetPoint(at);
            return;
        }
    }
}

void CStateGameplay::CheckGameOverCouple() { CheckGameOverWith(3); }

void CStateGameplay::OnPlayerLeftCouple(CMsg& message)
{
    if (replay && replay->GetState() == CReplay::kPlaying)
        return;
    const auto seat = gameplay_msg::ReadPlayerLeft(message);
    if (!seat)
        return;
    const std::uint8_t gone = SeatToDancer(*seat);
    // The last dancer moves into the freed slot: its index in the couples
    // follows it.
    std::uint8_t last = kNoDancer;
    // Ends with the highest index in use, which is the dancer that will be moved into the gap.
    for (std::uint8_t i = 0; i < kDancerSeats; ++i)
        if (dancers[i])
            last = i;
    // With couples {0, 2} and {1, 3}, dancer 1 leaving makes the second couple {none, 1}: 1 is
    // cleared and 3, the last, is renamed to 1. Each member is looked at once, so the renamed one
    // is not cleared afterwards. If the last dancer is the one who leaves, nobody is renamed.
    if (gone < kDancerSeats && dancers[gone])
        for (std::uint8_t c = 0; c < kCouples; ++c)
            for (std::uint8_t& member : couplePairs[c]) {
                if (member == gone)
                    member = kNoDancer;
                else if (member == last && last != gone)
                    member = gone;
            }
    // Must come after the couples are corrected, since the search above needs the dancers as they
    // stood before the gap is filled.
    OnPlayerLeft(message);
    // A couple with nobody left keeps its record, so the numbers of the other couples stay as they
    // are; its hearts are hidden instead.
    for (std::uint8_t c = 0; c < coupleCount; ++c)
        if (heartSets[c] && couplePairs[c][0] == kNoDancer && couplePairs[c][1] == kNoDancer)
            heartSets[c]->SetVisible(false);
}

void CStateGameplay::UpdateStandingsCouple()
{
    // The dancers' ranks first; then each couple's leader by them, member B
    // on equal ranks, for the teams' ranking.
    UpdateRanking();
    // Cleared on each pass, so a team without a couple, or whose couple has left, shows no leader
    // from before.
    leaderSeats = {-1, -1, -1};
    for (std::uint8_t c = 0; c < coupleCount; ++c) {
        const std::uint8_t a = couplePairs[c][0], b = couplePairs[c][1];
        const bool hasA = a < kDancerSeats && dancers[a];
        const bool hasB = b < kDancerSeats && dancers[b];
        std::uint8_t leader = a;
        // A lower rank is better and a negative one means no rank yet. Member b leads if a is
        // missing or unranked, or if b is ranked and no worse than a: ranks 2 and 1 give b, 1 and
        // 1 give b, 1 and 2 give a.
        if (hasB && (!hasA || dancerPlay[a].rank < 0 ||
                     (dancerPlay[b].rank >= 0 && dancerPlay[b].rank <= dancerPlay[a].rank)))
            leader = b;
        if (leader >= kDancerSeats || !dancers[leader])
            continue;
        const std::uint8_t team = dancers[leader]->team;
        if (team >= 1 && team <= 3)
            leaderSeats[team - 1u] = SeatOfDancer(leader);
    }
    // Ranks once more, now that the leaders are known.
    UpdateRanking();
}

void CStateGameplay::FreeHearts()
{
    for (auto& set : heartSets)
        set.reset();
}

// Undoes InitCouple and whatever the ending has opened. The cameras are destroyed near the end,
// once the manager has let go of them, and the room takes its messages again as the last step.
void CStateGameplay::LeaveCouple()
{
    CRoomState* room = CRoomState::GetInstance();
    if (room)
        room->resultArrived = 0;
    FreeHearts();
    photoFrameDlg.reset();
    photoFlash.reset();
    // A screen left during the photographs gives the next its interface.
    if (photoPhase != kPhotoIdle)
        ShowInterface(true);
    photoPhase = kPhotoIdle;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance(); pictures && couplePicturesLoaded) {
        pictures->UnloadPics(CPhotoFrameDlg::kPictureFolder);
        pictures->UnloadPics(kHeartsFolder);
        couplePicturesLoaded = 0;
    }
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        // The manager must not keep showing a camera that is destroyed below, so the stage goes
        // back to its default camera first.
        if (manager->GetCurrentCamera() == photoCamera.get() || manager->GetCurrentCamera() == photoPath.get())
            manager->ChangeCamera(&manager->GetDefaultCamera());
        // The delegate points to this object and would outlive it in the manager's list.
        if (coupleCameraListening)
            manager->GetEventCallbacks().Remove(MakeDelegate(this, &CStateGameplay::OnCoupleCameraEvent));
    }
    coupleCameraListening = 0;
    photoCamera.reset();
    photoPath.reset();
    if (room)
        room->acceptRoomMessages = 1;
}

// ---- The ending ----

void CStateGameplay::FinishSongCouple()
{
    if (songEnded)
        return;
    if (gameOverState == 0) {
        songEnded = 1;
        endPhase = kEndStart;
    } else if (gameOverState == 3) {
        OpenResultWindow(false);
    }
}

// Called again and again while the ending runs, doing one phase per call. After kEndWindow this
// machine rests in kEndIdle and RunPhotoSequence takes over from kPhotoClear.
void CStateGameplay::RunEndSequenceCouple()
{
    switch (endPhase) {
    case kEndStart:
        endPhase = kEndWait;
        coupleEnding = 1;
        return;
    case kEndWait:
        PlaySound(kEndSound);
        endPhase = kEndFinish;
        finishStamp = FrameNow();
        finishedCount = 0;
        finishDone = {};
        for (std::uint8_t c = 0; c < coupleCount; ++c) {
            // The choice is made for the couple and not for each dancer, so both members end in
            // the same mood whoever danced better. Each draws a motion of its own from the group.
            const int group = couple::Happy(CouplePhotoValue(c)) ? kHappyGroup : kSadGroup;
            for (const std::uint8_t d : couplePairs[c]) {
                CDancer* dancer = d < kDancerSeats ? dancers[d].get() : nullptr;
                if (!dancer)
                    continue;
                dancer->PlayGroupMotion(group, CDancer::kRandomIndex);
                dancer->trailsHidden = 0;
                RecordMotion(d, group, CDancer::kRandomIndex);
            }
        }
        return;
    case kEndFinish:
        // The plain game's finish: each dancer idles once its motion ends,
        // and the phase goes on when all have.
        RunEndSequence();
        return;
    case kEndWindow:
        endPhase = kEndIdle;
        photoPhase = kPhotoClear;
        return;
    default:
        return;
    }
}

// May count up to coupleCount; the kPhotoPose phase takes that as the end of the photographs and
// goes on to the results.
void CStateGameplay::NextPhotoCouple()
{
    ++photoCouple;
    photoPhase = kPhotoPose;
}

// Starts the present flash again and creates none, so a couple whose pose came without a flash
// stays without one.
void CStateGameplay::RestartPhotoFlash()
{
    if (photoFlash)
        photoFlash->StartAt(kPhotoFlashEffect, kPhotoFlashAt, {0, 0, 0}, kPhotoFlashScale, CEffect::kAlways);
}

// Expects photoCouple to be below coupleCount, which RunPhotoSequence checks. A couple that earns
// no pose is passed over before anyone is moved.
void CStateGameplay::PosePhotoCouple()
{
    const auto& pair = couplePairs[photoCouple];
    const couple::SPhotoValue value = CouplePhotoValue(photoCouple);
    const auto pose = couple::PhotoPose(value, heartSizeClass == 255 ? 0 : heartSizeClass);
    if (!pose) {
        NextPhotoCouple();
        return;
    }
    PlaceCoupleFront(photoCouple);
    // Clears the stage of all but this couple, the couples posed before it included.
    for (std::uint8_t d = 0; d < kDancerSeats; ++d)
        if (dancers[d] && d != pair[0] && d != pair[1])
            MoveOffStage(d);
    const CDancer* first = pair[0] < kDancerSeats ? dancers[pair[0]].get() : nullptr;
    const CDancer* second = pair[1] < kDancerSeats ? dancers[pair[1]].get() : nullptr;
    const CDancer* chooser = first ? first : second;
    const CMotionMgr* motions = CMotionMgr::GetInstance();
    // The number of poses depends on the sex; the first member decides, or the second when the
    // first has left. The count is 0 without motions, and the test below then takes pose 0 instead
    // of dividing by zero.
    const std::size_t count = motions && chooser ? motions->GetMotionCount(pose->group, chooser->GetSex()) : 0;
    // Group 13 below 0.8 always plays its first pose.
    const int r = pose->photographed && count > 0 ? int(Random() % count) : 0;
    for (std::size_t m = 0; m < 2; ++m) {
        CDancer* dancer = pair[m] < kDancerSeats ? dancers[pair[m]].get() : nullptr;
        if (!dancer)
            continue;
        // The couple holds its pose for the picture, as its replay does,
        // instead of going back to its idle dance once the pose is over.
        dancer->noIdle = 1;
        dancer->PlayGroupMotion(pose->group, r);
        // Small offsets bring the two poses together.
        float dx = 0;
        // The offsets add to the x that PlaceCoupleFront has just set, so they do not pile up. In
        // group 15 pose 0 moves the first member by 3.5 and the second by -3.5: from -20 and 20
        // they come to -16.5 and 16.5. In groups 14 and 15 pose 1 moves the second member alone,
        // by -40.
        if (pose->group == 14)
            dx = r == 0 ? -15.0f : (m == 1 && r == 1 ? -40.0f : 0.0f);
        else if (pose->group == 15)
            dx = r == 0 ? (m == 0 ? 3.5f : -3.5f) : (m == 1 && r == 1 ? -40.0f : 0.0f);
        else if (pose->group == 16)
            dx = m == 0 && (r == 0 || r == 1) ? 5.0f : 0.0f;
        dancer->walkPosition.x += dx;
    }
    if (pose->flash) {
        if (!photoFlash)
            photoFlash = std::make_unique<CEffect>();
        photoFlash->StartAt(kPhotoFlashEffect, kPhotoFlashAt, {0, 0, 0}, kPhotoFlashScale, CEffect::kAlways);
        PlaySound(kPerfectSound);
    }
    photoPhase = kPhotoPosing;
}

// One phase per call. A photographed couple goes through pose, posing, path, path runs, frame,
// frame shown and shot; a couple below the limit goes from posing straight to the next couple.
// After the last couple comes the result window. Waiting phases measure from photoStamp.
void CStateGameplay::RunPhotoSequence()
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    const std::uint32_t now = FrameNow();
    switch (photoPhase) {
    case kPhotoClear:
        ShowInterface(false);
        keysEnabled = 0;
        if (manager)
            manager->Reset();
        for (auto& set : heartSets)
            if (set)
                set->SetVisible(false);
        photoPhase = kPhotoPose;
        photoCouple = 0;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kCamerasResetEvent, 0, 0, 0, 0);
        return;
    case kPhotoPose:
        if (photoCamera && manager) {
            photoCamera->Restart();
            manager->ChangeCamera(photoCamera.get());
        }
        // The previous couple's frame and flash go before the next couple takes the front.
        photoFrameDlg.reset();
        if (photoFlash)
            photoFlash->Stop();
        photoFlash.reset();
        if (replay)
            replay->AddEvent(GetSongElapsed(), photoCouple, kPhotoEvent, 0, 0, 0, 0);
        if (photoCouple < coupleCount)
            PosePhotoCouple();
        else
            photoPhase = kPhotoResults;
        return;
    case kPhotoPosing: {
        // Waits until neither member's motion is playing; a member who has left holds nothing up.
        for (const std::uint8_t d : couplePairs[photoCouple]) {
            const CDancer* dancer = d < kDancerSeats ? dancers[d].get() : nullptr;
            if (dancer && dancer->IsMotionPlaying())
                return;
        }
        // Eight tenths is the limit for a photograph; below it the couple has posed and the next
        // one follows.
        if (CouplePhotoValue(photoCouple).AtLeast(8, 10))
            photoPhase = kPhotoPath;
        else
            NextPhotoCouple();
        return;
    }
    case kPhotoPath:
        RestartPhotoFlash();
        if (photoPath && manager) {
            photoPath->Restart();
            photoPath->GetEndCallbacks().Add(MakeDelegate(this, &CStateGameplay::ShowPhotoFrame));
            manager->ChangeCamera(photoPath.get());
        }
        // The phase must be set before the direct call below, because ShowPhotoFrame returns in
        // any phase other than kPhotoPathRuns.
        photoPhase = kPhotoPathRuns;
        photoStamp = now;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kPhotoCameraEvent, 0, 0, 0, 0);
        // A path without keys reaches no event: the frame comes at once.
        if (!photoPath || !photoPath->HasKeys())
            ShowPhotoFrame(photoPath.get());
        return;
    case kPhotoPathRuns: {
        if (photoFlash && photoFlash->IsFinished())
            RestartPhotoFlash();
        // A path whose event never comes holds the photographs no longer
        // than its length and a second, or 5 s.
        const std::uint32_t length = photoPath ? photoPath->GetPathLength() : 0;
        // Taking the second and the 5 s named above, a path of 6000 ms waits for 7000 ms and one
        // of 2000 ms for 5000 ms.
        if (now - photoStamp >= std::max(length + kPhotoFrameWaitMs, kPhotoPathWaitMs))
            ShowPhotoFrame(photoPath.get());
        return;
    }
    case kPhotoFrame:
        // The callback is added anew for each photograph, so it has to be removed for each as
        // well. It is done here, one phase later, and not in ShowPhotoFrame, which may itself be
        // running from that very list.
        if (photoPath)
            photoPath->GetEndCallbacks().Remove(MakeDelegate(this, &CStateGameplay::ShowPhotoFrame));
        photoPhase = kPhotoFrameShown;
        photoStamp = now;
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kPhotoFrameEvent, 0, 0, 0, photoFrameStyle);
        return;
    case kPhotoFrameShown: {
        if (photoFlash && photoFlash->IsFinished())
            RestartPhotoFlash();
        if (now - photoStamp < kPhotoFrameWaitMs)
            return;
        // If both members left while the frame stood, the couple is skipped without a shutter
        // sound or a picture.
        const auto& pair = couplePairs[photoCouple];
        const bool anyone = std::any_of(pair.begin(), pair.end(),
                                        [this](std::uint8_t d) { return d < kDancerSeats && dancers[d]; });
        if (!anyone) {
            NextPhotoCouple();
            return;
        }
        photoPhase = kPhotoShot;
        PlaySound(kShutterSound);
        // Everyone hears the shutter, but the picture is saved just where the local player is a
        // member of the couple shown and not an onlooker.
        if (!isOnlooker && localDancerIndex < kDancerSeats &&
            (pair[0] == localDancerIndex || pair[1] == localDancerIndex) && dancers[localDancerIndex])
            if (CGameApp* game = CGameApp::GetInstance()) {
                game->SaveScreenshotInFolder(kScreenFolder);
                ++photosSaved;
            }
        photoStamp = now;
        return;
    }
    case kPhotoShot:
        if (photoFlash && photoFlash->IsFinished())
            RestartPhotoFlash();
        if (now - photoStamp >= kPhotoShowMs)
            NextPhotoCouple();
        return;
    // The interface returns only after the result window is opened. The song's end is recorded
    // here, behind the photographs, so that they belong to the replay.
    case kPhotoResults:
        photoFrameDlg.reset();
        OpenResultWindow(false);
        photoPhase = kPhotoIdle;
        ShowInterface(true);
        if (replay)
            replay->AddEvent(GetSongElapsed(), -1, kSongOverEvent, 0, 0, 0, 0);
        return;
    default:
        return;
    }
}

// Reached from the path's end callback, directly for a path without keys, or by the time limit.
// The phase test lets the first of these through and stops the others, so a couple gets one frame.
// The camera argument is there to fit the callback and is not used.
void CStateGameplay::ShowPhotoFrame(CCamera*)
{
    if (photoPhase != kPhotoPathRuns)
        return;
    photoPhase = kPhotoFrame;
    if (photoFrameStyle < 0)
        photoFrameStyle = std::int32_t(Random() % CPhotoFrameDlg::kStyles);
    photoFrameDlg = std::make_unique<CPhotoFrameDlg>(photoFrameStyle);
}

// ---- The results ----

void CStateGameplay::OnGameResultCouple(CMsg& message)
{
    const auto ack = ReadTeamResults(message);
    if (!ack)
        return;
    const CRoomState* room = CRoomState::GetInstance();
    gameplay_msg::SeatBytes teams;
    // Seats without a record keep team 0.
    teams.fill(0);
    for (const gameplay_msg::ResultRecord& r : ack->records)
        if (r.seat < kDancerSeats)
            teams[r.seat] = r.team;
    std::vector<gameplay_msg::ResultRecord> rows = pk_msg::OrderCoupleRows(ack->records, teams);
    // Rows beyond the number of dancer seats are dropped.
    for (std::size_t i = 0; i < rows.size() && i < std::size_t(kDancerSeats); ++i)
        resultDlg->SetPlayerResult(rows[i], std::int32_t(i));

    std::array<std::string, kSeats> names{};
    std::array<bool, kDancerSeats> present{};
    for (std::uint8_t seat = 0; room && seat < kDancerSeats; ++seat) {
        names[seat] = room->dancerNames[seat];
        const std::uint8_t d = SeatToDancer(seat);
        // A seat is reported as present when the room has someone in it and a dancer belongs to
        // it. Without a room the names stay empty and nobody is present, but the report is still
        // sent.
        present[seat] = room->seats[seat] != nullptr && d < kDancerSeats;
    }
    CMsg report;
    pk_msg::WriteCoupleEventReq(report, *ack, names, present);
    Send(report, false);
}

// ---- The instant replay ----

void CStateGameplay::RecordCouples()
{
    if (!replay)
        return;
    for (std::uint8_t c = 0; c < coupleCount; ++c) {
        for (std::uint8_t m = 0; m < 2; ++m) {
            const std::int32_t seat = couplePairs[c][m] < kDancerSeats ? SeatOfDancer(couplePairs[c][m]) : -1;
            replay->SetPartner(2 * c + m, seat >= 0 ? std::uint8_t(seat) : kNoDancer);
        }
        if (heartSets[c])
            replay->SetCoupleByte(c, heartSets[c]->IsBlinking() ? 1 : 0);
    }
}

// Needs a replay to exist, as its header is read without a test. All records are reset, also those
// past coupleCount, which are left without hearts.
void CStateGameplay::StartCoupleReplay()
{
    // The replay begins where the song did: each couple's hearts at their
    // own place again, empty, lighting as the song's set-up chose.
    const SReplayHeader& header = replay->GetHeader();
    for (std::uint8_t c = 0; c < kCouples; ++c) {
        replayPairs[c] = {header.coupleMap[2u * c], header.coupleMap[2u * c + 1]};
        heartMoves[c] = {};
        heartSets[c].reset();
        if (c >= coupleCount)
            continue;
        // 0xFF means no lighting was stored, so it is drawn at random as at set-up; otherwise 0
        // and non-zero give the two kinds.
        const std::uint8_t light = header.coupleBytes[c];
        heartSets[c] = std::make_unique<CCoupleHeartSet>();
        heartSets[c]->Create(kPlaces[c].heart, light == 0xFF ? (Random() & 1) != 0 : light != 0);
    }
    pendingCoupleSwap = 255;
    coupleEnding = 0;
    // The photographs' cameras give the stage back to the song's.
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->Reset();
        manager->ClearCameras();
        manager->LoadCameraSet(activeDancerCount == 4 ? kOpeningSetOfFour : kOpeningSet);
        manager->StartMainCameras();
    }
}

// The replay's counterpart to UpdateHearts and RunCoupleSwap for the hearts: they move by the same
// easing steps and are set exactly on the target after kReplayMoveMs.
void CStateGameplay::ShowReplayHearts(std::uint32_t now)
{
    for (std::uint8_t c = 0; c < kCouples; ++c) {
        CCoupleHeartSet* hearts = heartSets[c].get();
        if (!hearts)
            continue;
        hearts->ShowReplayed();
        hearts->UpdateLights(now);
        SHeartMove& move = heartMoves[c];
        if (!move.active)
            continue;
        if (now - move.stamp >= kReplayMoveMs) {
            hearts->SetPosition(move.target);
            move = {};
        } else {
            hearts->SetPosition(Blend(hearts->GetPosition(), move.target));
        }
    }
}

int CStateGameplay::ReplayPairSide(std::uint8_t seat) const
{
    if (gameMode != 2)
        return kNoSide;
    for (const auto& pair : replayPairs) {
        if (pair[0] == seat)
            return kFirstSide;
        if (pair[1] == seat)
            return kSecondSide;
    }
    return kNoSide;
}

void CStateGameplay::LeaveCoupleReplay(std::uint8_t seat)
{
    // A pair with nobody left loses its hearts.
    for (std::uint8_t c = 0; c < kCouples; ++c) {
        for (std::uint8_t& member : replayPairs[c])
            if (member == seat)
                member = kNoDancer;
        // This also holds for records that were never used; their hearts are already gone and the
        // reset does nothing.
        if (replayPairs[c][0] == kNoDancer && replayPairs[c][1] == kNoDancer)
            heartSets[c].reset();
    }
}

void CStateGameplay::ReplayMoveHeart(std::uint8_t pair, const D3DXVECTOR3& target)
{
    if (gameMode != 2 || pair >= kCouples)
        return;
    // Moves are filed under the record the heart will have after the swap. For best 2 the events
    // name record 2 and then record 0; the second exchanges the hearts, and move 2 then takes the
    // former front heart to place 2. The moves themselves must therefore not be swapped.
    heartMoves[pair] = {1, target, FrameNow()};
    if (pendingCoupleSwap == 255) {
        pendingCoupleSwap = pair;
        return;
    }
    // The two hearts of a swap have their targets: the records change
    // places with their hearts and pairs.
    std::swap(heartSets[pair], heartSets[pendingCoupleSwap]);
    std::swap(replayPairs[pair], replayPairs[pendingCoupleSwap]);
    pendingCoupleSwap = 255;
}

void CStateGameplay::ReplayHeart(std::uint8_t code)
{
    if (gameMode != 2)
        return;
    const bool whole = (code & 0xF0) == CCoupleHeartSet::kTipCode || (code & 0xF0) == CCoupleHeartSet::kMiddleCode;
    // Tip and middle codes carry the record in their low four bits. For the small hearts there are
    // two codes per couple, one for each string: 4 and 5 both belong to record 2.
    const std::uint8_t k = whole ? code & 0x0F : code / 2;
    if (k < kCouples && heartSets[k])
        heartSets[k]->ReplayCode(code);
}

// Replaces any flash still there. The reference holds until the next photograph, as ReplayPhoto
// destroys the effect.
CEffect& CStateGameplay::ReplayPhotoFlash()
{
    photoFlash = std::make_unique<CEffect>();
    return *photoFlash;
}

// Sends all seat dancers away first and then brings the named pair to the front, by sex as in
// PlaceCoupleFront. A code beyond the records clears the stage and brings nobody.
void CStateGameplay::ReplayPhoto(std::uint8_t code)
{
    if (gameMode != 2)
        return;
    RestartCamera(photoCamera.get());
    photoFrameDlg.reset();
    photoFlash.reset();
    for (const auto& d : seatDancers)
        if (d)
            d->walkPosition = {0, -50, -150};
    if (code < kCouples)
        for (const std::uint8_t seat : replayPairs[code])
            if (CDancer* member = seat < kDancerSeats ? seatDancers[seat].get() : nullptr) {
                member->walkPosition = {member->GetSex() == 1 ? 20.0f : -20.0f, 0, 0};
                member->facing = 0;
                member->noIdle = 1;
            }
}

CCamera* CStateGameplay::ReplayPhotoCamera() const { return gameMode == 2 ? photoPath.get() : nullptr; }

void CStateGameplay::ReplayPhotoFrame(std::int32_t style)
{
    if (gameMode == 2)
        photoFrameDlg = std::make_unique<CPhotoFrameDlg>(style);
}
