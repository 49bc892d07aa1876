/*
 * The emotes of the sample installation: 48 small animations, 24 x 24 like
 * the icons the chat's labels and lists place in a line, of 2 to 4 frames
 * each, bright shapes with dark rims on a clear background so that they
 * read on the light and the dark chat panes alike. The pickers show them on
 * their page pictures, one in the place of each of the 30 x 30 buttons, so
 * that a button's own picture is only the frame the mouse lights.
 */
#pragma once

#include "platform/Image.h"

#include <cstdint>
#include <filesystem>

// A picker's page (208 x 140): a panel of `tint` with a well under each
// button and the page's emotes in the wells, 24 to a page in the order the
// chat's emote table gives them, six to a row, their cells 30 pixels wide
// every 34 pixels from (4, 4).
platform::Image EmotePickerPage(int page, std::uint32_t tint);

// The picture of a picker's button: clear at rest, so that the emote under
// it shows, and a frame of `rim` over a faint light under the mouse.
platform::Image EmotePickerButton(bool hover, std::uint32_t rim);

// The "expressions" folder: the emotes "S_Expression1.an" to
// "S_Expression48.an" and the pictures of the rooms' picker.
bool WriteEmotePictures(const std::filesystem::path& datas);
