/*
 * The click of the companion's push buttons: sound effect 0 of the sound
 * manager, played when one exists and silently skipped when none does. The
 * player can be replaced (tests listen to it); a null player restores the
 * sound manager's.
 */
#pragma once

#include <functional>

void PlayButtonEffect();

// Returns the player that was set before.
std::function<void()> SetButtonEffectPlayer(std::function<void()> player);
