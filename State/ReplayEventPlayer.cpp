/*
 * Turns one recorded event into calls on the dancer it names and on the screen's hooks.
 * ApplyReplayEvent looks the dancer up once and branches on the type; motions and ShowTime starts
 * have their own methods because they take several steps in order. No state is kept here between
 * events: what changes lives in the dancer, the recorder, the camera manager or the screen.
 */
#include "State/ReplayEventPlayer.h"

#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Effect.h"

#include <algorithm>

using namespace replay_event;

void CReplayEventPlayer::ApplyReplayEvent(const SReplayEvent& event)
{
    const std::uint8_t seat = event.subject;
    // The range is tested before the hook is asked, so ReplayDancer is not called with a pair code
    // or another value past the seats.
    CDancer* dancer = seat < kReplaySeats ? ReplayDancer(seat) : nullptr;
    const D3DXVECTOR3 position(event.a, event.b, event.c);
    switch (event.type) {
    case kLeaveEvent:
        if (seat >= kReplaySeats)
            return;
        if (dancer)
            dancer->HideTeamRing();
        // Done before the screen's hook, which expects the ring hidden and the seat's events
        // finished. Both this and the hook run even when no dancer was found.
        ReplayRecorder().FinishSeatEvents(seat);
        ReplayLeave(seat);
        return;
    case kMoveEvent:
    case kMoveAwayEvent:
        if (seat < kReplaySeats) {
            if (dancer)
                ReplayMoveSeat(seat, position, event.type == kMoveAwayEvent);
            return;
        }
        // Only a plain move reaches a heart: subject 241 moves the meter of pair 1, while the same
        // code in a move-away event does nothing.
        if (event.type == kMoveEvent && seat >= kPairHeartCode)
            ReplayMoveHeart(std::uint8_t(seat - kPairHeartCode), position);
        return;
    case kRoundStartEvent: ReplayRoundStart(); return;
    case kReactionEvent:
        if (dancer)
            dancer->PlayReaction(event.f);
        return;
    case kComboEvent:
        if (dancer && event.d >= 0)
            dancer->ShowComboEffect(event.d);
        return;
    case kSongOverEvent: ReplaySongOver(); return;
    case kWalkEvent:
        if (dancer) {
            // Set before StartWalk, so the walk begins from the recorded place.
            dancer->walkPosition = position;
            dancer->StartWalk(event.e);
        }
        return;
    case kWalkStopEvent:
        if (dancer) {
            dancer->SetFacing(event.e);
            dancer->CheckWalkTarget(position);
        }
        return;
    case kRoundEndEvent: ReplayRoundEnd(); return;
    case kHeartEvent: ReplayHeart(seat); return;
    case kMotionEvent: ApplyMotion(event); return;
    case kCamerasResetEvent:
        if (CCameraMgr* manager = CCameraMgr::GetInstance())
            manager->Reset();
        ReplayCamerasReset();
        return;
    case kPhotoEvent: ReplayPhoto(seat); return;
    case kPhotoCameraEvent: RestartCamera(ReplayPhotoCamera()); return;
    case kPhotoFrameEvent: ReplayPhotoFrame(event.d); return;
    case kCameraSetEvent: ReplayCameraSet(); return;
    case kPunishInEvent: ReplayPunishBanner(1); return;
    case kPunishOutEvent: ReplayPunishBanner(2); return;
    case kOutfitEvent:
        if (dancer)
            ReplayOutfit(seat, event.d);
        return;
    case kShowTimeStartEvent: ApplyShowTimeStart(event); return;
    case kShowTimeEndEvent:
        if (dancer) {
            dancer->HideStarEffect();
            ReplayShowTime(seat, false);
        }
        return;
    default:
        // Type 11 and any type no game records do nothing.
        return;
    }
}

// The tests run in order and the first match wins. Group 14 index 0 gives -15 to both sides; group
// 16 index 1 gives 5 to the first side and -35 to the second; group 16 index 0 leaves the second
// side at 0.
float CReplayEventPlayer::PhotoPoseNudge(int group, int index, int side)
{
    if (side == kNoSide)
        return 0;
    if (group == 14 && index == 0)
        return -15;
    if ((group == 14 || group == 15) && index == 1 && side == kSecondSide)
        return -40;
    if (group == 15 && index == 0)
        return side == kFirstSide ? 3.5f : -3.5f;
    if (StartsPhotoFlash(group, index, side))
        return 5;
    if (group == 16 && index == 1 && side == kSecondSide)
        return -35;
    return 0;
}

bool CReplayEventPlayer::StartsPhotoFlash(int group, int index, int side)
{
    return group == 16 && (index == 0 || index == 1) && side == kFirstSide;
}

void CReplayEventPlayer::RestartCamera(CCamera* camera)
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!camera || !manager)
        return;
    // Restarted before it becomes current, so the manager does not switch to a camera still at its
    // old point.
    camera->Restart();
    manager->ChangeCamera(camera);
}

void CReplayEventPlayer::ApplyMotion(const SReplayEvent& event)
{
    const std::uint8_t seat = event.subject;
    CDancer* dancer = seat < kReplaySeats ? ReplayDancer(seat) : nullptr;
    if (!dancer)
        return;
    // A couple's photo poses meet as they did.
    const int group = event.f, index = event.g;
    const int side = ReplayPairSide(seat);
    // Added to the present x, not set, so each such event shifts the dancer again. It comes before
    // ReplayMotion, which starts the motion with the dancer already in place.
    dancer->walkPosition.x += PhotoPoseNudge(group, index, side);
    if (StartsPhotoFlash(group, index, side))
        ReplayPhotoFlash().StartAt(kPhotoFlashEffect, kPhotoFlashAt, {0, 0, 0}, kPhotoFlashScale, CEffect::kAlways);
    ReplayMotion(seat, *dancer, group, index);
}

void CReplayEventPlayer::ApplyShowTimeStart(const SReplayEvent& event)
{
    const std::uint8_t seat = event.subject;
    CDancer* dancer = seat < kReplaySeats ? ReplayDancer(seat) : nullptr;
    if (!dancer)
        return;
    // A file's duration below 0 dances for none.
    if (CDanceScript* script = dancer->LoadDance(event.e, event.f))
        ReplayDanceSection(seat, *dancer, *script, 0, float(std::max(event.d, 0) / 1000));
    // Outside the script test, so the star effect and the screen's ShowTime state begin even if no
    // dance was loaded.
    dancer->ShowStarEffect();
    ReplayShowTime(seat, true);
}
