/*
 * Works out the time left to a match once a frame: SetMatchTime starts the clock, ShowMatchClock
 * feeds it the current time, and Update decides the figures and the sound.
 */
#include "State/MatchClock.h"

#include "2DControl/CtlNumLabel.h"
#include "System/Timer.h"
#include "game/ScreenHelpers.h"
#include "sound/SoundMgr.h"

void CMatchClock::SetMatchTime(std::uint32_t matchTime)
{
    m_matchTime = matchTime;
    m_running = 1;
}

std::optional<CMatchClock::Shown> CMatchClock::Update(std::uint32_t now)
{
    // Also keeps the unsigned subtraction below from wrapping.
    if (!m_running || now >= m_matchTime)
        return std::nullopt;
    const std::uint32_t s = (m_matchTime - now) / 1000;
    Shown shown;
    shown.minutes = s / 60;
    shown.seconds = s % 60;
    // The cast keeps the comparison signed: once zero has sounded m_countdown is -1, which as an
    // unsigned value would let every second through again.
    if (shown.minutes == 0 && std::int64_t(shown.seconds) <= m_countdown) {
        shown.effect = shown.seconds != 0 ? kTickEffect : kZeroEffect;
        // A late frame at 6 while 8 is due plays one sound and makes 5 the next due.
        m_countdown = std::int32_t(shown.seconds) - 1;
    }
    return shown;
}

void ShowMatchClock(CMatchClock& clock)
{
    const CNormalTimer* timer = CNormalTimer::GetInstance();
    if (!timer)
        return;
    const auto shown = clock.Update(timer->GetNow());
    if (!shown)
        return;
    if (auto* minutes = screen_ui::Find<CCtlNumLabel>("time_minute"))
        minutes->SetNumber(std::int32_t(shown->minutes));
    if (auto* seconds = screen_ui::Find<CCtlNumLabel>("time_second"))
        seconds->SetNumber(std::int32_t(shown->seconds));
    if (shown->effect)
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->PlayEffect(*shown->effect, true, 0);
}
