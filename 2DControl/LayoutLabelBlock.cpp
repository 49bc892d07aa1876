/*
 * Turns the attributes shared by several layout elements into settings on a label, button or
 * format struct. An optional label attribute that is absent leaves its target as it was, so
 * defaults set beforehand survive. The readers keep no state between calls, but some results feed
 * others: ReadTabId's value goes to ApplyTabId, and ReadShownNumber's to ReadDigitCount. Code
 * after Fail or FailValue relies on those calls not returning.
 */
#include "2DControl/LayoutLabelBlock.h"

#include "2DControl/CtlButton.h"
#include "2DControl/LayoutValues.h"
#include "2DControl/QelUIMgr.h"

namespace layout {

void ReadLabelText(const CLayoutAttrs& attrs, CCtlLabel& label)
{
    if (const auto text = attrs.Text("labeltext"))
        label.SetText(*text);
}

void ReadAlign(const CLayoutAttrs& attrs, SLabelFormat& format)
{
    constexpr std::int32_t values[] = {0, 1, 2};
    // Keyword gives the position of the matched word, which indexes values; a negative result
    // keeps the format's default. "right" is word 2 and gives 2.
    const int word = attrs.Keyword("align", {"left", "center", "right"});
    if (word >= 0)
        format.horizontal = values[word];
}

void ReadVAlign(const CLayoutAttrs& attrs, SLabelFormat& format)
{
    constexpr std::int32_t values[] = {0, 4, 8};
    // Same scheme as ReadAlign, but the flags are not consecutive: "bottom" is word 2 and gives 8.
    const int word = attrs.Keyword("valign", {"top", "center", "bottom"});
    if (word >= 0)
        format.vertical = values[word];
}

void ReadTextColour(const CLayoutAttrs& attrs, CCtlLabel& label)
{
    std::uint32_t colour = 0;
    if (attrs.Colour("color", colour))
        label.SetTextColour(colour);
}

void ReadFontFace(const CLayoutAttrs& attrs, CCtlLabel& label)
{
    if (const auto face = attrs.Text("font"))
        label.SetFace(*face);
}

void ReadFontHeight(const CLayoutAttrs& attrs, CCtlLabel& label)
{
    std::uint32_t height = 0;
    if (attrs.Unsigned("fontheight", height)) {
        // A height no font has is as wrong as one that does not convert.
        if (height > 0x7FFFFFFF)
            attrs.FailValue("fontheight", *attrs.Text("fontheight"));
        // The check above keeps the height within the signed range, so this cast cannot turn it
        // negative.
        label.SetFontHeight(std::int32_t(height));
    }
}

void ReadBold(const CLayoutAttrs& attrs, CCtlLabel& label)
{
    bool bold = false;
    if (attrs.Boolean("bold", bold) && bold)
        label.UpdateFont();
}

void ReadItalic(const CLayoutAttrs& attrs, CCtlLabel& label)
{
    bool italic = false;
    if (attrs.Boolean("italic", italic) && italic)
        label.SetItalic(true);
}

SButtonPictures ReadButtonPictures(const CLayoutAttrs& attrs)
{
    SButtonPictures pictures;
    const auto normal = attrs.Text("bgnormal");
    if (!normal)
        attrs.Fail("xml error: bgnormal must be specified");
    // Dereferencing normal is valid only because Fail does not come back when the attribute is
    // absent.
    pictures.normal = *normal;
    pictures.hover = attrs.Text("bghover").value_or(*normal);
    pictures.pushed = attrs.Text("bgpushed").value_or(*normal);
    pictures.disabled = attrs.Text("bggray").value_or(*normal);
    pictures.focus = attrs.Text("bgfocus").value_or(*normal);
    pictures.abnormal = attrs.Text("bgabnormal");
    return pictures;
}

std::optional<std::int32_t> ReadTabId(const CLayoutAttrs& attrs)
{
    const auto text = attrs.Text("tabid");
    // An absent attribute and a written "-1" give the same result, and ApplyTabId skips both.
    if (!text)
        return -1;
    return ParseInteger(*text);
}

void ApplyTabId(CCtlButton& button, std::int32_t tabId)
{
    if (tabId == -1)
        return;
    // The button gets its id even when there is no UI manager; only the registration is left out
    // then.
    button.SetTabId(tabId);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->RegisterTabId(tabId, &button);
}

std::uint32_t ReadShownNumber(const CLayoutAttrs& attrs)
{
    const auto text = attrs.Text("number");
    if (!text)
        attrs.Fail("xml error at number must exist");
    const auto number = ParseUnsigned(*text);
    if (!number)
        attrs.Fail("type error");
    return *number;
}

// Needs the number already read, because the count is checked against it: 999 passes with three
// digits, while 1000 reaches the limit of 10^3 and fails.
std::int32_t ReadDigitCount(const CLayoutAttrs& attrs, std::uint32_t number)
{
    const auto text = attrs.Text("labelnum");
    if (!text)
        attrs.FailValue("labelnum", "");
    const auto digits = ParseInteger(*text);
    // More than nine digits would overflow the largest number they show.
    if (!digits || !IsDigitCount(*digits))
        attrs.FailValue("labelnum", *text);
    // A number is shown whole or not at all, never cut to fewer bits.
    if (!FitsDigits(number, *digits))
        attrs.FailValue("number", *attrs.Text("number"));
    return *digits;
}

} // namespace layout
