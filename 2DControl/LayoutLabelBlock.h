/*
 * The attribute blocks that several layout elements share: the text and font
 * of a label ("labeltext", "align", "valign", "color", "font", "fontheight",
 * "bold", "italic"), the six state pictures of a button and its "tabid".
 * Each reader applies its attribute to the label at once and raises that
 * attribute's layout error; an element calls them in its own order. The
 * number label's number and digit count are read here too, checked against
 * each other.
 */
#pragma once

#include "2DControl/XMLInterfacePharse.h"

#include <cstdint>
#include <optional>
#include <string>

class CCtlButton;
class CCtlLabel;

namespace layout {

// The placement the label block builds up: DrawText flags.
struct SLabelFormat {
    std::int32_t horizontal = 1, vertical = 4, line = 0x20;
};

void ReadLabelText(const CLayoutAttrs& attrs, CCtlLabel& label);
void ReadAlign(const CLayoutAttrs& attrs, SLabelFormat& format);
void ReadVAlign(const CLayoutAttrs& attrs, SLabelFormat& format);
void ReadTextColour(const CLayoutAttrs& attrs, CCtlLabel& label);
void ReadFontFace(const CLayoutAttrs& attrs, CCtlLabel& label);
void ReadFontHeight(const CLayoutAttrs& attrs, CCtlLabel& label);
void ReadBold(const CLayoutAttrs& attrs, CCtlLabel& label);
void ReadItalic(const CLayoutAttrs& attrs, CCtlLabel& label);

struct SButtonPictures {
    std::string normal, hover, pushed, disabled, focus;
    std::optional<std::string> abnormal;
};
// "bgnormal" is required; the others default to it ("bgabnormal" to none).
SButtonPictures ReadButtonPictures(const CLayoutAttrs& attrs);

// "tabid": -1 when absent; none when it does not convert (no message).
std::optional<std::int32_t> ReadTabId(const CLayoutAttrs& attrs);
// Announces a button with a tab id other than -1 to the UI manager.
void ApplyTabId(CCtlButton& button, std::int32_t tabId);

// A number label's "number" (required; "type error" when it does not
// convert) and, read later, its "labelnum": one to nine digits, and the
// number must fit in them; either fault is the attribute's conversion
// message.
std::uint32_t ReadShownNumber(const CLayoutAttrs& attrs);
std::int32_t ReadDigitCount(const CLayoutAttrs& attrs, std::uint32_t number);

} // namespace layout
