/*
 * The panes, button faces and small parts that the screens' picture writers
 * of the sample installation draw alike: glass panes, raised faces in the
 * four states of a button or check box, the scroll bar's parts, a clear
 * picture, the dance-mat mark and the emote button.
 */
#pragma once

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parts {

using Frames = std::vector<platform::Image>;

inline Frames One(platform::Image image) { return Frames{std::move(image)}; }

// Text centred on (cx, cy) over its shade grown round it, if a face is
// installed.
void CentredCaption(paint::Canvas& c, const std::string& utf8, int height, float cx, float cy,
                    const paint::Colour& colour, const paint::Colour& shade);

// The night-blue pane of the lobby's profile and item bag.
platform::Image NightPane(int w, int h);

// A rounded box of w x h filling the canvas but for `inset` pixels.
paint::Sdf WholeBox(float w, float h, float radius, float inset = 0.5f);

// A glass pane: a dark vertical gradient, a lit band along the top, a
// bright rim and a faint inner rim.
platform::Image Glass(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float alpha,
                      float radius = 12);

// A raised button face: gradient, bevel light from the top, a rim.
platform::Image Face(int w, int h, std::uint32_t top, std::uint32_t bottom, std::uint32_t rim, float radius,
                     float alpha = 1.0f);

// The hue of a button: its face from top to bottom and its rim.
struct Hue {
    std::uint32_t top, bottom, rim;
};

// The four states of a button of one hue: "<stem>Normal.an", "Hover",
// "Pushed" and "Gray".
std::vector<SamplePicture> ButtonSet(const std::string& stem, int w, int h, float radius, Hue normal);

// A check box of three states: off, hovered and on (gold), and greyed:
// "<stem>Off.an", "Hover", "On" and "Gray".
std::vector<SamplePicture> ToggleSet(const std::string& stem, int w, int h, float radius);

platform::Image Clear(int w, int h);

// A round close button of 22 x 22 with a white cross, in the four states of
// a button: "CloseNormal.an", "CloseHover.an", "ClosePushed.an" and
// "CloseGray.an".
std::vector<SamplePicture> CloseSet();

// The ten frames of the digits 0 to 9 in a rounded seven-segment face of
// `colour` on nothing, for a number label.
Frames Digits(int w, int h, std::uint32_t colour);

// A dance mat: a pink square of nine pads with four arrow pads.
platform::Image DanceMatIcon(int w, int h);

// A smiling face for the emote button, on a button face.
platform::Image Emote(std::uint32_t top, std::uint32_t bottom);

// The scroll bar's arrows and handle ("ScrollUp.an", "ScrollUpHover.an",
// "ScrollDown.an", "ScrollDownHover.an", "ScrollHandle.an"), after a track
// of each named height.
std::vector<SamplePicture> ScrollParts(const std::vector<std::pair<std::string, int>>& tracks);

} // namespace parts
