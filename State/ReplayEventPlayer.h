/*
 * What a recorded event does when a recording is played back. Two screens
 * play recordings: the song-play screen plays its song again behind the
 * result window, and the replay screen plays a saved file. Both hand every
 * event to CReplayEventPlayer::ApplyReplayEvent, the one place an event's
 * type is read. What an event does to the dancer it names is done there,
 * alike for both; what it does to a screen's own stage, cameras, rounds and
 * hearts is the screen's, through one hook for each kind of event, none of
 * them with a default: a screen says what every event means to it, even
 * when that is nothing.
 *
 * A subject is taken as outside data: an event that acts on a dancer does
 * nothing for a seat without one, and a code that names no seat or pair
 * does nothing at all. A seat that leaves is forgotten with or without its
 * dancer.
 */
#pragma once

#include "Note/Replay.h"
#include "platform/D3DXMath.h"

#include <cstdint>

class CCamera;
class CDanceScript;
class CDancer;
class CEffect;

class CReplayEventPlayer {
public:
    // A seat's place in a couple pair.
    enum PairSide : int { kNoSide = 0, kFirstSide = 1, kSecondSide = 2 };
    // A move's subject from this code on is the heart meter of pair
    // (subject - kPairHeartCode).
    static constexpr std::uint8_t kPairHeartCode = 240;
    // The flash that the couple photo's motion 16 starts, and the live
    // photo too: effect, place and size.
    static constexpr std::int32_t kPhotoFlashEffect = 26;
    static inline const D3DXVECTOR3 kPhotoFlashAt{0, 45, 10}, kPhotoFlashScale{30, 30, 30};

    // Carries the event out on the screen's stage.
    void ApplyReplayEvent(const SReplayEvent& event);

    // How far motion `index` of `group` moves a couple member's x so that
    // the pair's photo poses meet; 0 outside a pair.
    static float PhotoPoseNudge(int group, int index, int side);
    // Whether the motion starts the photo's flash.
    static bool StartsPhotoFlash(int group, int index, int side);
    // The camera from its start as the current one; nothing for none.
    static void RestartCamera(CCamera* camera);

protected:
    CReplayEventPlayer() = default;
    ~CReplayEventPlayer() = default;

private:
    // The dancer of a seat, none for a seat without one.
    virtual CDancer* ReplayDancer(std::uint8_t seat) const = 0;
    // The recorder the events come from.
    virtual CReplay& ReplayRecorder() = 0;

    // 1: the seat's dancer has left; its team ring is hidden and its taken
    // events finished already. Its figure leaves the stage.
    virtual void ReplayLeave(std::uint8_t seat) = 0;
    // 2, 3: the seat's dancer moves towards `target`; `unfollowed` (3) asks
    // the camera to stop following it.
    virtual void ReplayMoveSeat(std::uint8_t seat, const D3DXVECTOR3& target, bool unfollowed) = 0;
    // 2 with a pair code: the pair's heart meter moves towards `target`.
    virtual void ReplayMoveHeart(std::uint8_t pair, const D3DXVECTOR3& target) = 0;
    // 4 and 10: a round of a game of rounds starts, ends.
    virtual void ReplayRoundStart() = 0;
    virtual void ReplayRoundEnd() = 0;
    // 7: the song is over.
    virtual void ReplaySongOver() = 0;
    // 12: a heart of the couple game, a seat's or a pair's flag.
    virtual void ReplayHeart(std::uint8_t subject) = 0;
    // 13: the seat's side in its couple pair, kNoSide outside one.
    virtual int ReplayPairSide(std::uint8_t seat) const = 0;
    // 13: the effect the photo's flash starts on, made new or started again.
    virtual CEffect& ReplayPhotoFlash() = 0;
    // 13: the motion itself, once the pair's poses are nudged together.
    virtual void ReplayMotion(std::uint8_t seat, CDancer& dancer, int group, int index) = 0;
    // 14: the camera manager is reset; the screen's own camera keys and
    // hearts go.
    virtual void ReplayCamerasReset() = 0;
    // 15: the couple photo of pair `pair` (or none).
    virtual void ReplayPhoto(std::uint8_t pair) = 0;
    // 16: the camera that films the photo, none where there is none.
    virtual CCamera* ReplayPhotoCamera() const = 0;
    // 17: the photo frame of that style.
    virtual void ReplayPhotoFrame(std::int32_t style) = 0;
    // 18: the game's camera set.
    virtual void ReplayCameraSet() = 0;
    // 19, 20: punishment banner 1 or 2.
    virtual void ReplayPunishBanner(int banner) = 0;
    // 21: the seat's dancer in outfit `outfit`.
    virtual void ReplayOutfit(std::uint8_t seat, std::int32_t outfit) = 0;
    // 22: the dancer dances `section` of `script` with `value`.
    virtual void ReplayDanceSection(std::uint8_t seat, CDancer& dancer, CDanceScript& script, std::int32_t section,
                                    float value) = 0;
    // 22, 23: the seat's ShowTime has started or ended; its dance and star
    // effect are done.
    virtual void ReplayShowTime(std::uint8_t seat, bool started) = 0;

    void ApplyMotion(const SReplayEvent& event);
    void ApplyShowTimeStart(const SReplayEvent& event);
};
