/*
 * The colours of the companion's skinned windows. The dialogs were drawn
 * against Windows colour values (0x00BBGGRR); each is turned into the
 * canvas's straight ARGB here and nowhere else, so a colour is written once
 * in its original value and read everywhere as ARGB.
 */
#pragma once

#include <cstdint>

namespace skin_colors {

// An opaque ARGB colour from a 0x00BBGGRR value.
constexpr std::uint32_t FromColorRef(std::uint32_t colorRef)
{
    const std::uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

static_assert(FromColorRef(0xFFFF00) == 0xFF00FFFFu, "red 0, green 255, blue 255");
static_assert(FromColorRef(0xC600FF) == 0xFFFF00C6u, "red 255, green 0, blue 198");

inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBlack = 0xFF000000u;

// The login dialog's edit fields: black text (the value the dialog gives
// its edits is not a colour) on a pale cyan field.
inline constexpr std::uint32_t kEditField = FromColorRef(0xFFF49A);
inline constexpr std::uint32_t kEditText = kBlack;

// The notice's text and the bulletin strip.
inline constexpr std::uint32_t kNoticeText = kWhite;
inline constexpr std::uint32_t kBulletinFill = 0xFF00A4C6u;
inline constexpr std::uint32_t kBulletinText = kWhite;

// The owner-drawn list: marked row, normal row, highlighted row's fill.
inline constexpr std::uint32_t kListMarkedText = FromColorRef(0xFFFF00);
inline constexpr std::uint32_t kListText = FromColorRef(0xFFFFFF);
inline constexpr std::uint32_t kListHighlight = FromColorRef(0xC600FF);

// The jukebox's plain progress slider: its groove with a lit lower edge,
// and the thumb's rim and face (greyed while the slider is disabled).
inline constexpr std::uint32_t kSliderGroove = 0xFF0A2A3C;
inline constexpr std::uint32_t kSliderGrooveLight = 0xFF7FC8E0;
inline constexpr std::uint32_t kSliderThumbRim = 0xFF06202E;
inline constexpr std::uint32_t kSliderThumb = 0xFFE8F6FF;
inline constexpr std::uint32_t kSliderThumbDisabled = 0xFFA8B8C4;

// The tray menu: text, the selected command's box, and the two tones of a
// greyed item's embossed text (the light one offset by a pixel).
inline constexpr std::uint32_t kMenuText = FromColorRef(0xFFFFFF);
inline constexpr std::uint32_t kMenuSelection = FromColorRef(0x9C2B98);
inline constexpr std::uint32_t kMenuGreyedLight = 0x40FFFFFF;
inline constexpr std::uint32_t kMenuGreyedText = FromColorRef(0xC8C0C0);

} // namespace skin_colors
