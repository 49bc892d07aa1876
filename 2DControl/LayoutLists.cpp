// The layout elements of the scrolling and list controls: "ScrollBarV",
// "ScrollBarH", "Slider", "ReportList", "TextList" and "ComboBox", and the
// tab control's container "Tab". The lists' and bars'
// sub-elements ("ButtonUL", "ButtonDR", "Handle", "ScrollBar", "Columns",
// "Column", "ListBox") are read by the controls themselves and are neither
// built nor registered by the reader; like a container's children they must
// all be elements.
#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/LayoutLabelBlock.h"
#include "2DControl/LayoutNode.h"
#include "2DControl/XMLInterfacePharse.h"
#include "platform/Gbk.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

using Kind = CXMLInterfacePharse::Kind;

// Every attribute a sub-element is read for.
constexpr const char* kSubAttributes[] = {"bgnormal", "bghover", "bgpushed", "bggray", "background",
                                          "count",    "width",   "color",    "font",   "fontheight",
                                          "bold",     "italic",  "w",        "h",      "height",
                                          "hoverpic"};

// The element's sub-elements as the controls read them; none when a child
// is not an element.
std::optional<SLayoutNode> SubElements(platform::XmlNode element)
{
    SLayoutNode node;
    node.name = std::string(element.Name());
    for (const char* name : kSubAttributes)
        if (const auto value = element.Attribute(name))
            node.attributes.emplace_back(name, gbk::FromUtf8(*value));
    for (platform::XmlNode child = element.FirstChild(); child; child = child.Next()) {
        if (!child.IsElement())
            return std::nullopt;
        auto sub = SubElements(child);
        if (!sub)
            return std::nullopt;
        node.children.push_back(std::move(*sub));
    }
    return node;
}

const char* NameOrNull(const std::optional<std::string>& text) { return text ? text->c_str() : nullptr; }

template <typename Bar>
CCtlBase* CreateScrollBar(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto bar = std::make_unique<Bar>();
    CXMLInterfacePharse::ReadName(attrs, *bar);
    reader.ReadTip(attrs, *bar);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    std::int32_t maximum = 0, minimum = 0, page = 0;
    attrs.Integer("maxrange", maximum);
    attrs.Integer("minrange", minimum);
    attrs.Integer("pagesize", page);
    bar->SetRange(minimum, maximum);
    bar->m_page = page == 0 ? 1 : page;
    const auto node = SubElements(attrs.Node());
    if (!node || !bar->Create(NameOrNull(background), &rect, parent, &*node))
        return nullptr;
    return bar.release();
}

CCtlBase* CreateSlider(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto slider = std::make_unique<CCtlSlider>();
    CXMLInterfacePharse::ReadName(attrs, *slider);
    reader.ReadTip(attrs, *slider);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    std::int32_t step = 1, maximum = 0, minimum = 0;
    // The grid needs a step of at least one position.
    if (attrs.Integer("step", step) && step < 0)
        attrs.FailValue("step", *attrs.Text("step"));
    slider->m_page = step == 0 ? 1 : step;
    const bool hasMaximum = attrs.Integer("maxrange", maximum);
    attrs.Integer("minrange", minimum);
    if (hasMaximum)
        slider->SetRange(minimum, maximum);
    const auto node = SubElements(attrs.Node());
    if (!node || !slider->Create(NameOrNull(background), &rect, parent, &*node))
        return nullptr;
    return slider.release();
}

// The rest of a list element, read last: the "height" of its rows and the
// "scrollwidth" its bar leaves of them, then the list made over its
// sub-elements.
template <typename List>
CCtlBase* FinishList(std::unique_ptr<List> list, std::type_identity_t<void (List::*)(std::uint32_t)> setHeight,
                     const CLayoutAttrs& attrs, const RECT& rect, const std::optional<std::string>& background,
                     CCtlBase* parent)
{
    std::uint32_t height = 20, scrollWidth = 20;
    attrs.Unsigned("height", height);
    attrs.Unsigned("scrollwidth", scrollWidth);
    ((*list).*setHeight)(height);
    const std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    list->SetRowsRect(RECT{0, 2, w - std::int32_t(scrollWidth), h - 2});
    const auto node = SubElements(attrs.Node());
    if (!node || !list->Create(NameOrNull(background), &rect, parent, &*node))
        return nullptr;
    return list.release();
}

CCtlBase* CreateReportList(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto list = std::make_unique<CCtlReportList>();
    CXMLInterfacePharse::ReadName(attrs, *list);
    reader.ReadTip(attrs, *list);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    if (const auto picture = attrs.Text("hoverpic"))
        list->SetHoverPicture(picture->c_str());
    const int align = attrs.Keyword("align", {"left", "center", "right"});
    list->SetTextFormat(align < 0 ? 1 : std::uint32_t(align));
    bool hoverLight = false;
    if (attrs.Boolean("hoverlight", hoverLight) && hoverLight)
        list->SetHoverSelect(true);
    return FinishList(std::move(list), &CCtlReportList::SetRowHeight, attrs, rect, background, parent);
}

CCtlBase* CreateTextList(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto list = std::make_unique<CCtlTextList>();
    CXMLInterfacePharse::ReadName(attrs, *list);
    reader.ReadTip(attrs, *list);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    return FinishList(std::move(list), &CCtlTextList::SetLineHeight, attrs, rect, background, parent);
}

CCtlBase* CreateComboBox(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto box = std::make_unique<CCtlComboBox>();
    CXMLInterfacePharse::ReadName(attrs, *box);
    reader.ReadTip(attrs, *box);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    // "hoverpic" is accepted and has no effect: the drop-down's comes from
    // its "ListBox".
    layout::ReadLabelText(attrs, *box);
    layout::ReadTextColour(attrs, *box);
    layout::ReadFontFace(attrs, *box);
    layout::ReadFontHeight(attrs, *box);
    layout::ReadBold(attrs, *box);
    layout::ReadItalic(attrs, *box);
    bool hoverLight = false;
    attrs.Boolean("hoverlight", hoverLight);
    const auto node = SubElements(attrs.Node());
    if (!node || !box->Create(NameOrNull(background), &rect, parent, &*node))
        return nullptr;
    for (int i = 0; i < 10; ++i)
        box->AddItem(("Test_" + std::to_string(i)).c_str());
    return box.release();
}

// The tab builds its own children, so it is registered after them: a child
// of the same name never hides the tab.
CCtlBase* CreateTab(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto tab = std::make_unique<CCtlTab>();
    CXMLInterfacePharse::ReadName(attrs, *tab);
    reader.ReadTip(attrs, *tab);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    if (!tab->Create(NameOrNull(background), &rect, parent))
        return nullptr;
    CCtlTab* built = tab.release();
    // The children stay in the tree when they fail, and the tab with them.
    return reader.CreateChildren(attrs.Node(), built) ? built : nullptr;
}

const CLayoutElementRegistrar s_tab("Tab", "CreateTab", &CreateTab, Kind::kBuildsOwnChildren);
const CLayoutElementRegistrar s_scrollBarV("ScrollBarV", "CreateScrollBarV", &CreateScrollBar<CCtlScrollBarV>);
const CLayoutElementRegistrar s_scrollBarH("ScrollBarH", "CreateScrollBarH", &CreateScrollBar<CCtlScrollBarH>);
const CLayoutElementRegistrar s_slider("Slider", "CreateSlider", &CreateSlider);
const CLayoutElementRegistrar s_reportList("ReportList", "CreateReportList", &CreateReportList);
const CLayoutElementRegistrar s_textList("TextList", "CreateTextList", &CreateTextList);
const CLayoutElementRegistrar s_comboBox("ComboBox", "CreateComboBox", &CreateComboBox);

} // namespace
