/*
 * The clock of the match lobby and the match room: the minutes and seconds
 * left until the match time the server sends (a time on the game clock,
 * CNormalTimer), and the countdown sounds of the last ten seconds.
 *
 * The minutes are the whole minutes left, however many hours that makes,
 * so that the last minute shown is the real last minute. A countdown sound
 * plays on the first frame at which the seconds left are at or below the
 * next second still to sound, and the seconds after it wait their turn: a
 * frame that comes late skips a second's sound but not the ones after it.
 * The sounds of one countdown play once, even when the server sends the
 * match time again.
 */
#pragma once

#include <cstdint>
#include <optional>

class CMatchClock {
public:
    // The effects: a second of the countdown, and its last.
    static constexpr std::int32_t kTickEffect = 16, kZeroEffect = 17;
    static constexpr std::int32_t kFirstCountdownSecond = 9;

    struct Shown {
        std::uint32_t minutes = 0, seconds = 0;
        // The countdown effect this frame plays, if any.
        std::optional<std::int32_t> effect;
    };

    // The server's match time: the clock runs from now on.
    void SetMatchTime(std::uint32_t matchTime);
    bool IsRunning() const { return m_running != 0; }
    std::uint32_t GetMatchTime() const { return m_matchTime; }

    // The frame at game-clock time `now`: what the labels show, or nothing
    // once the match time is reached (they keep what they showed last) or
    // before the clock runs.
    std::optional<Shown> Update(std::uint32_t now);

private:
    std::uint32_t m_matchTime = 0;
    std::int32_t m_countdown = kFirstCountdownSecond;
    std::uint8_t m_running = 0;
};

// One frame of a screen's match clock at the game clock's time: the
// minutes and seconds on the layout's "time_minute" and "time_second"
// number labels, and the countdown sound. Nothing without a game clock.
void ShowMatchClock(CMatchClock& clock);
