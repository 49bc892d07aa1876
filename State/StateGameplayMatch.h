/*
 * Screen 9, a match: the dancers of a match room dance five songs, the
 * rounds, one after the other without leaving the screen, and the
 * onlookers watch. The screen is the song screen in its plain game on the
 * life gauge, with five note fields and dance scripts in place of the one.
 *
 * The screen first asks the server for each round's song and chart headers,
 * one round after the other (2503, answered by 2504), loading each round's
 * chart and dance script as its answer comes, and says when it has them all
 * (2511). The announcement schedule (2506) sets the match up and sends the
 * ready request; the start answer (4028) names the game-clock moment round 0
 * begins. When the local note field reaches the end of a round it tells the
 * server once (4021), and the server's answer (4022) names the moment the
 * next round begins; the combo goes on from one round to the next. After
 * the fifth round, or the round in which the local game is over, the ending,
 * the result window and a replay of the whole match behind it close the
 * screen.
 *
 * Round data refused by the server, for a song the list does not hold, or
 * whose chart or dance data will not do, is explained in a box: the server
 * hears the match is over for this player and the screen goes back to the
 * room. Answers that come out of turn (a round's data when none was asked,
 * a round end nobody announced, a start answer repeated) change nothing.
 *
 * The round being played stands in the song screen's note field and dance
 * script, where the song screen's judgement, reports, ranking and drawing
 * find it. Main thread only, but for the layout's loading thread.
 */
#pragma once

#include "State/MatchMsg.h"
#include "State/StateGameplay.h"
#include "game/SongMgr.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CStateGameplayMatch final : public CStateGameplay {
public:
    static constexpr std::uint8_t kRounds = 5;
    // Always "Loading_3.png".
    static constexpr std::int32_t kLoadingPicture = 3;
    static constexpr const char* kGameOverAnimation = "GAMEOVERMATCH\\gameover.an";
    // The match's phases: its own numbers where the song screen's differ.
    enum MatchPhase : std::int32_t {
        kMatchCollect = 0,   // the rounds' data, then the schedule
        kMatchLoading = 1,   // the first frames
        kMatchWaitStart = 2, // set up, waiting for the start answer
        kMatchWaitRound = 3, // waiting for the round's start time
        kMatchNotes = 4,     // the round's chart runs, the music not yet
        kMatchSections = 5,  // the round with its sections
        kMatchReplay = 6,    // the replay behind the results
    };

    CStateGameplayMatch();
    ~CStateGameplayMatch() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void OnUpdate() override;
    void OnMessage(CMsg& message) override;
    void Render() override;
    bool IsBusy() const override;
    // Only the onlooker's way out and the cameras.
    void OnShortcutKey(std::uint32_t code, std::uint32_t modifiers) override;

    void OnXGBATCHNMusicDataAck(CMsg& message);
    void OnMatchRoundAck(CMsg& message);
    void OnGameReadyAck(CMsg& message);
    void OnRoundEndAck(CMsg& message);
    void OnSectionReport(CMsg& message);
    void FinishMatch();
    void PlayMatchReplayFrame();

    // What the tests look at.
    std::uint8_t GetCurrentRound() const { return currentRound; }
    std::uint8_t GetRoundCounter() const { return roundCounter; }
    bool IsMatchOver() const { return matchOver != 0; }
    bool IsRoundEndSent() const { return roundEndSent != 0; }
    std::int32_t GetCarriedCombo() const { return carriedCombo; }
    std::uint32_t GetRoundStartTime() const { return roundStartTime; }
    const std::array<std::uint32_t, kRounds>& GetRoundMusicIds() const { return roundMusicIds; }
    const std::array<std::uint8_t, kRounds>& GetRoundLevels() const { return roundLevels; }
    const std::vector<match_msg::RoundEvent>& GetRoundEvents() const { return roundEvents; }
    std::uint32_t GetAnnouncementsPlayed() const { return announcementsPlayed; }
    // The note field of a round, wherever it stands now; null before the
    // first frames made them.
    CNotePlayer* GetRoundNotePlayer(std::size_t round) const;
    CDanceScript* GetRoundScript(std::size_t round) const;
    std::int32_t GetReplayRound() const { return replayRound; }
    float GetReplaySpeed() const { return replaySpeed; }

    // The match's replay speed: the song's length over its value of the
    // level, 1 where that value is 0 or the quotient no finite number.
    static float ReplaySpeed(std::int32_t seconds, std::int32_t levelValue);

private:
    friend class MatchScreenTest;

    void AskRound(std::uint8_t round);
    // The rounds' data are in: 2511, once.
    void CollectRounds();
    // The song screen's set-up in the match's form, round 0 in its places.
    void SetUpMatch();
    void StartRoundWhenDue();
    // Phases 4 and 5; false when the frame ends here.
    bool RunRound();
    void NextRound();
    void PlayAnnouncements();
    void DropPassedAnnouncements();
    void CheckMatchOver();
    void OpenResultWindow(bool dropGauge) override;
    // In teams a seat without a dancer scores 0, and a later leader must
    // score more than the one before to win.
    std::int32_t WinnerSeat() const override;
    void RunMatchReplayShow();
    // The match's rounds in its replay: a round's start plays it, its end
    // waits for the next.
    void ReplayRoundStart() override;
    void ReplayRoundEnd() override;
    void StartReplayRound();
    void StepMatchReplay(bool first);
    // The song of a round number, from the room's list; false, the entry
    // zeroed, for a number the list does not hold.
    static bool RoundSong(std::uint32_t songNumber, SongEntry& song);
    void ShowRoundSong(const SongEntry& song, std::size_t levelIndex);
    void ShowGameWindows();

    // The room's mode byte: which of the two game windows shows and which
    // game the result window shows. The song screen's own mode is the plain
    // game's.
    std::int32_t roomGameMode = 0;
    std::uint8_t replaySwapPending = 1;
    std::vector<match_msg::RoundEvent> roundEvents;
    std::uint8_t roundCount = kRounds;
    std::uint8_t roundCounter = 0;
    // The round whose 2503 waits for its answer, -1 none.
    std::int32_t awaitingRound = -1;
    std::uint8_t roundsCollected = 0;
    std::vector<std::unique_ptr<CNotePlayer>> roundNotePlayers;
    std::vector<std::unique_ptr<CDanceScript>> roundScripts;
    // The round whose field and script stand in the song screen's places.
    std::int32_t roundIn = -1;
    std::uint8_t currentRound = 0;
    std::uint8_t roundEndSent = 0;
    std::uint8_t matchOver = 0;
    std::int32_t carriedCombo = 0;
    std::array<std::uint32_t, kRounds> roundMusicIds{};
    std::array<std::uint8_t, kRounds> roundLevels{};
    std::uint32_t roundStartTime = 0;
    std::uint32_t announcementsPlayed = 0;
    std::int32_t replayRound = -1;
    SongEntry replaySong;
    std::uint8_t replayRoundStarting = 0;
    float replaySpeed = 1.0f;
};
