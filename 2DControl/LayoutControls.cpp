// The layout elements of the common control, the label and the buttons:
// "Window", "WinMainEffect", "Label", "Button", "ComboButton", "CheckBox".
#include "2DControl/CtlButton.h"
#include "2DControl/LayoutLabelBlock.h"
#include "2DControl/XMLInterfacePharse.h"

#include <memory>

namespace {

// The pointer belongs to the string inside the optional, so that optional must outlive the call
// that receives it; the creators below keep it in a named local for this reason. An absent
// attribute gives null, while a present but empty one gives a pointer to an empty string.
const char* NameOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

// Sets the pattern the other creators follow: read the rectangle, build the control under a
// unique_ptr, apply the attributes, create it, then release it. A null result means that no
// element was made; whatever was built by then is destroyed by the unique_ptr on the early return.
CCtlBase* CreateStatic(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto control = std::make_unique<CCtlStatic>();
    CXMLInterfacePharse::ReadName(attrs, *control);
    reader.ReadTip(attrs, *control);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    bool routing = false;
    // The setter runs only when the attribute was read, so a layout that leaves it out keeps the
    // control's own setting instead of forcing false.
    if (attrs.Boolean("needscrollwhell", routing))
        control->SetWheelRouting(routing);
    if (!control->Create(NameOrNull(background), &rect, parent, -1))
        return nullptr;
    // Released only after Create has succeeded; from here the unique_ptr no longer deletes the
    // control.
    return control.release();
}

CCtlBase* CreateLabel(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto label = std::make_unique<CCtlLabel>();
    CXMLInterfacePharse::ReadName(attrs, *label);
    reader.ReadTip(attrs, *label);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    // Gathers the alignment and line values of several attributes, because SetFormat takes all
    // three at once; it must therefore come after the last of these reads.
    layout::SLabelFormat format;
    layout::ReadLabelText(attrs, *label);
    layout::ReadAlign(attrs, format);
    layout::ReadVAlign(attrs, format);
    layout::ReadTextColour(attrs, *label);
    layout::ReadFontFace(attrs, *label);
    layout::ReadFontHeight(attrs, *label);
    layout::ReadBold(attrs, *label);
    layout::ReadItalic(attrs, *label);
    // The initial true is never used by itself: without "singleline" the block is skipped and
    // format.line keeps the default of SLabelFormat. With it, true gives 0x20 and false gives 0.
    bool singleLine = true;
    if (attrs.Boolean("singleline", singleLine))
        format.line = singleLine ? 0x20 : 0;
    label->SetFormat(format.horizontal, format.vertical, format.line);
    std::uint32_t elapse = 0;
    if (attrs.Unsigned("anielapse", elapse))
        label->SetFrameInterval(std::int32_t(elapse));
    // Without "anirepeattimes" the value stays 0xFFFFFFFF, which the cast below turns into -1, the
    // same last argument that the static control and the button pass. A layout value of 3 arrives
    // as 3.
    std::uint32_t repeat = 0xFFFFFFFF;
    attrs.Unsigned("anirepeattimes", repeat, "xml error at anirepeattimes = ");
    if (!label->Create(NameOrNull(background), &rect, parent, std::int32_t(repeat)))
        return nullptr;
    return label.release();
}

// The label block of the buttons after their pictures and "tabid".
void ReadButtonLabel(const CLayoutAttrs& attrs, CCtlButton& button)
{
    // Only ReadAlign touches the format before SetFormat, so "singleline", which the label
    // honours, has no effect on buttons.
    layout::SLabelFormat format;
    layout::ReadLabelText(attrs, button);
    layout::ReadAlign(attrs, format);
    button.SetFormat(format.horizontal, format.vertical, format.line);
    layout::ReadTextColour(attrs, button);
    layout::ReadFontFace(attrs, button);
    layout::ReadFontHeight(attrs, button);
    layout::ReadBold(attrs, button);
    layout::ReadItalic(attrs, button);
    // Checked only: a button is never made the default one by its layout.
    bool isDefault = false;
    attrs.Boolean("defaultbutton", isDefault);
}

CCtlBase* CreateButton(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto button = std::make_unique<CCtlButton>();
    CXMLInterfacePharse::ReadName(attrs, *button);
    reader.ReadTip(attrs, *button);
    // Holds the strings whose c_str() pointers go to Create, so it must stay alive until that call
    // returns.
    const layout::SButtonPictures pictures = layout::ReadButtonPictures(attrs);
    // Read before creation but applied after it. An empty result abandons the element here, before
    // any label attribute is read, and the button is destroyed.
    const auto tabId = layout::ReadTabId(attrs);
    if (!tabId)
        return nullptr;
    ReadButtonLabel(attrs, *button);
    // The abnormal picture is optional and goes in as null when absent; the other five are passed
    // as strings in every case.
    if (!button->Create(pictures.normal.c_str(), pictures.hover.c_str(), pictures.pushed.c_str(),
                        pictures.disabled.c_str(), pictures.focus.c_str(), &rect, NameOrNull(pictures.abnormal),
                        parent, -1))
        return nullptr;
    layout::ApplyTabId(*button, *tabId);
    return button.release();
}

CCtlBase* CreateComboButton(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto combo = std::make_unique<CCtlComboButton>();
    CXMLInterfacePharse::ReadName(attrs, *combo);
    reader.ReadTip(attrs, *combo);
    // "combonum" has no usable default, so its absence is reported. The upper bound keeps the cast
    // to a signed count from going negative: 0x80000000 would become -2147483648.
    std::uint32_t count = 0;
    if (!attrs.Unsigned("combonum", count))
        attrs.Fail("xml error at combonum must exist");
    // More sub-buttons than a screen could hold is no count.
    if (count > 0x7FFFFFFF)
        attrs.FailValue("combonum", *attrs.Text("combonum"));
    // The layout shows every sub-button it makes; a screen may show fewer.
    combo->SetCount(std::int32_t(count));
    combo->SetShownCount(std::int32_t(count));
    // Optional, unlike the count: when absent, the control keeps its own interval. The same signed
    // limit applies before the cast.
    std::uint32_t interval = 0;
    if (attrs.Unsigned("interval", interval)) {
        if (interval > 0x7FFFFFFF)
            attrs.FailValue("interval", *attrs.Text("interval"));
        combo->SetInterval(std::int32_t(interval));
    }
    const layout::SButtonPictures pictures = layout::ReadButtonPictures(attrs);
    const auto tabId = layout::ReadTabId(attrs);
    if (!tabId)
        return nullptr;
    ReadButtonLabel(attrs, *combo);
    // Takes neither the counts nor the interval as arguments, so they have to be set on the
    // control beforehand, as above.
    if (!combo->CreateCombo(pictures.normal.c_str(), pictures.hover.c_str(), pictures.pushed.c_str(),
                            pictures.disabled.c_str(), pictures.focus.c_str(), &rect, NameOrNull(pictures.abnormal),
                            parent))
        return nullptr;
    layout::ApplyTabId(*combo, *tabId);
    return combo.release();
}

CCtlBase* Create3StateButton(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto box = std::make_unique<CCtl3StateButton>();
    CXMLInterfacePharse::ReadName(attrs, *box);
    reader.ReadTip(attrs, *box);
    const layout::SButtonPictures pictures = layout::ReadButtonPictures(attrs);
    // Spelled out instead of calling ReadButtonLabel because "tabid" is read in the middle here,
    // after the font height and before bold and italic. "defaultbutton" is not read for this
    // element.
    layout::SLabelFormat format;
    layout::ReadLabelText(attrs, *box);
    layout::ReadAlign(attrs, format);
    box->SetFormat(format.horizontal, format.vertical, format.line);
    layout::ReadTextColour(attrs, *box);
    layout::ReadFontFace(attrs, *box);
    layout::ReadFontHeight(attrs, *box);
    const auto tabId = layout::ReadTabId(attrs);
    if (!tabId)
        return nullptr;
    layout::ReadBold(attrs, *box);
    layout::ReadItalic(attrs, *box);
    if (!box->Create3State(pictures.normal.c_str(), pictures.hover.c_str(), pictures.pushed.c_str(),
                           pictures.disabled.c_str(), pictures.focus.c_str(), &rect, NameOrNull(pictures.abnormal),
                           parent))
        return nullptr;
    layout::ApplyTabId(*box, *tabId);
    return box.release();
}

using Kind = CXMLInterfacePharse::Kind;
// No code refers to these objects by name; their constructors run during static initialisation and
// tie each tag to its creator. This tag and "Window" share CreateStatic and differ only in the
// kind they pass, while the rest rely on the registrar's default kind.
const CLayoutElementRegistrar s_winMainEffect("WinMainEffect", "CreateStatic", &CreateStatic, Kind::kContainer);
const CLayoutElementRegistrar s_window("Window", "CreateStatic", &CreateStatic, Kind::kWindow);
const CLayoutElementRegistrar s_label("Label", "CreateLabel", &CreateLabel);
const CLayoutElementRegistrar s_button("Button", "CreateButton", &CreateButton);
const CLayoutElementRegistrar s_comboButton("ComboButton", "CreateComboButton", &CreateComboButton);
const CLayoutElementRegistrar s_checkBox("CheckBox", "Create3StateButton", &Create3StateButton);

} // namespace
