/*
 * The pictures the room's song list shows for a chosen song: its icon, a
 * round 64 x 64 face that turns in the middle of the record while the
 * preview plays, and its label, a 164 x 36 plate with the song's title.
 * Each song has colours and an emblem of its own, so that a player tells
 * the songs apart at a glance; the emblem sits off the middle, so that the
 * turning shows.
 */
#pragma once

#include "platform/Image.h"

#include <cstdint>
#include <string>

namespace song_pictures {

enum class Emblem { Sun, Bolt, Waves, Gear, Stairs };

struct Look {
    std::uint32_t top = 0, bottom = 0; // the face's gradient, RGB
    std::uint32_t ink = 0;             // the emblem
    Emblem emblem = Emblem::Sun;
};

platform::Image Icon(const Look& look);
// The plate without its title when no font face is installed.
platform::Image Label(const std::string& title, const Look& look);

} // namespace song_pictures
