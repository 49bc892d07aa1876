/*
 * Keeps one replaceable click function for the program; while it is empty, the click goes to the
 * sound manager.
 */
#include "Twirlet/SkinSound.h"

#include "sound/SoundMgr.h"

#include <utility>

namespace {

// Built on first use, so it is ready whenever it is called.
std::function<void()>& Player()
{
    static std::function<void()> player;
    return player;
}

} // namespace

void PlayButtonEffect()
{
    if (Player()) {
        Player()();
        return;
    }
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(0, false, 0);
}

std::function<void()> SetButtonEffectPlayer(std::function<void()> player)
{
    return std::exchange(Player(), std::move(player));
}
