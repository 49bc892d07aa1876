/*
 * Builds controls from XML by looking element names up in two tables that static registrations
 * fill. LoadScreen reads the file, sets up the root from the Screen element and lets
 * CreateChildren walk the rest depth first, with creators reading their values through
 * CLayoutAttrs. A creator that reads a tip re-enters through LoadTip on the same object, which is
 * why the error text and file name are saved around it. Failures travel in two ways: false with
 * m_lastError for a broken file or structure, and a thrown layout error for a value that does not
 * convert.
 */
#include "2DControl/XMLInterfacePharse.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"
#include "2DControl/EftTimed.h"
#include "2DControl/LayoutValues.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/PackFile.h"
#include "System/QelException.h"
#include "platform/Gbk.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::int32_t kScreenWidth = 800, kScreenHeight = 600;

// The creator's name is kept as a bare pointer, here and in CLayoutAttrs, so a registration must
// pass text that lives as long as the program, such as a literal.
struct ElementEntry {
    const char* creator;
    CXMLInterfacePharse::ControlCreator create;
    CXMLInterfacePharse::Kind kind;
};

struct EffectEntry {
    const char* creator;
    CXMLInterfacePharse::EffectCreator create;
};

// Filled by static registrations before main, only read afterwards.
std::unordered_map<std::string, ElementEntry>& Elements()
{
    // Being local to the function, the table is constructed on first use, so registrations from
    // other source files find it ready whatever order they run in.
    static std::unordered_map<std::string, ElementEntry> elements;
    return elements;
}

std::unordered_map<std::string, EffectEntry>& Effects()
{
    static std::unordered_map<std::string, EffectEntry> effects;
    return effects;
}

// One load at a time; a tip layout loads inside its control's load.
std::recursive_mutex& LoadLock()
{
    // It must be recursive: LoadTip locks it again on the thread that already holds it for
    // LoadScreen.
    static std::recursive_mutex lock;
    return lock;
}

// The file's bytes up to its first zero byte; none when it cannot be read.
std::optional<std::string> ReadLayoutFile(const std::string& path)
{
    CPackFile file;
    if (!file.Open(path))
        return std::nullopt;
    const std::uint32_t size = file.GetSize();
    std::string bytes(size, '\0');
    if (size != 0 && file.Read(bytes.data(), size) != size)
        return std::nullopt;
    // With a zero byte at index 7 of 10 bytes, 7 bytes remain; without one the length stays as it
    // is.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    return bytes;
}

// Keeps the trailing separator, so "Tips\a.xml" gives "Tips\"; a path without a separator gives an
// empty folder.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The control is entered under the name it has now, so its creator must have read the name
// already. Without a UI manager it is only part of the tree.
void Register(CCtlBase* control)
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->RegisterControl(control->GetName(), control);
}

} // namespace

std::string CLayoutAttrs::Function() const { return std::string("Ctl2D::CXMLInterfacePharse::") + m_creator; }

std::optional<std::string> CLayoutAttrs::Text(const char* name) const
{
    auto value = m_node.Attribute(name);
    if (!value)
        return std::nullopt;
    // The loads convert the file to UTF-8 for the parser, so its values are turned back into GBK
    // here.
    return gbk::FromUtf8(*value);
}

void CLayoutAttrs::Fail(const std::string& message) const
{
    // The message goes through "%s" because it can hold layout text, in which a percent sign would
    // otherwise be taken as a format.
    ThrowError(__FILE__, __LINE__, Function().c_str(), "%s", message.c_str());
}

void CLayoutAttrs::FailValue(const char* name, const std::string& text, const char* prefix) const
{
    // A given prefix replaces the whole lead. Without one, the text abc for x gives: xml error at
    // x="abc".
    const std::string lead = prefix ? prefix : std::string("xml error at ") + name + "=";
    Fail(lead + "\"" + text + "\"");
}

namespace {

// Shared by the typed readers. The value is written only after a successful conversion, so a
// default set by the caller survives an absent attribute.
template <typename T, typename Parse>
bool ReadTyped(const CLayoutAttrs& attrs, const char* name, T& value, const char* prefix, Parse parse)
{
    const auto text = attrs.Text(name);
    if (!text)
        return false;
    const auto parsed = parse(*text);
    if (!parsed)
        attrs.FailValue(name, *text, prefix);
    // FailValue does not return, so there is a parsed value here.
    value = *parsed;
    return true;
}

} // namespace

bool CLayoutAttrs::Integer(const char* name, std::int32_t& value, const char* prefix) const
{
    return ReadTyped(*this, name, value, prefix, layout::ParseInteger);
}

bool CLayoutAttrs::Unsigned(const char* name, std::uint32_t& value, const char* prefix) const
{
    return ReadTyped(*this, name, value, prefix, layout::ParseUnsigned);
}

bool CLayoutAttrs::Real(const char* name, float& value, const char* prefix) const
{
    return ReadTyped(*this, name, value, prefix, layout::ParseReal);
}

bool CLayoutAttrs::Boolean(const char* name, bool& value, const char* prefix) const
{
    return ReadTyped(*this, name, value, prefix, layout::ParseBoolean);
}

bool CLayoutAttrs::Colour(const char* name, std::uint32_t& value) const
{
    const auto text = Text(name);
    const auto colour = text ? layout::ParseColour(*text) : std::nullopt;
    if (!colour)
        return false;
    value = *colour;
    return true;
}

int CLayoutAttrs::Keyword(const char* name, std::initializer_list<const char*> words) const
{
    const auto text = Text(name);
    if (!text)
        return -1;
    int index = 0;
    for (const char* word : words) {
        if (*text == word)
            return index;
        ++index;
    }
    return -1;
}

void CXMLInterfacePharse::RegisterElement(const char* element, const char* creator, ControlCreator create, Kind kind)
{
    Elements()[element] = ElementEntry{creator, create, kind};
}

void CXMLInterfacePharse::RegisterEffect(const char* element, const char* creator, EffectCreator create)
{
    Effects()[element] = EffectEntry{creator, create};
}

bool CXMLInterfacePharse::Fail(std::string cause)
{
    // The message names whatever m_file holds at this moment, as in "Tips\a.xml: cannot be read".
    // The result is false so that callers can return the call directly.
    m_lastError = m_file + ": " + std::move(cause);
    return false;
}

bool CXMLInterfacePharse::LoadScreen(CCtlBase* root, const char* path)
{
    if (!root || !path)
        return false;
    const std::lock_guard lock(LoadLock());
    // CreateChildren takes a non-empty error as the cause from a deeper level, so one left by an
    // earlier load must go first.
    m_lastError.clear();
    m_file = path;
    const auto bytes = ReadLayoutFile(path);
    if (!bytes)
        return Fail("cannot be read");
    m_root = root;
    platform::XmlDocument document;
    if (!document.Parse(gbk::ToUtf8(*bytes)))
        return Fail("is not well-formed XML");
    const platform::XmlNode screen = document.Root("Screen");
    if (!screen)
        return Fail("has no \"Screen\" root element");
    if (!ReadScreenRoot(screen, root))
        return Fail("its root control cannot be created");
    return CreateChildren(screen, root);
}

// The root's rectangle does not come from its element: it is the fixed 800 by 600 screen. A
// CCtlStatic is set up through Create, and another kind of control only gets its picture and
// rectangle.
bool CXMLInterfacePharse::ReadScreenRoot(platform::XmlNode element, CCtlBase* root)
{
    const CLayoutAttrs attrs(element, "ReadScreenRoot");
    ReadName(attrs, *root);
    const auto background = ReadBackground(attrs);
    auto* rootStatic = dynamic_cast<CCtlStatic*>(root);
    const RECT screen{0, 0, kScreenWidth, kScreenHeight};
    if (!rootStatic)
        return root->SetPicture(background ? background->c_str() : nullptr, &screen);
    return rootStatic->Create(background ? background->c_str() : nullptr, &screen, nullptr, -1);
}

bool CXMLInterfacePharse::CreateChildren(platform::XmlNode element, CCtlBase* control)
{
    for (platform::XmlNode child = element.FirstChild(); child; child = child.Next()) {
        if (!child.IsElement())
            return Fail(std::string("a ") + child.KindName() + " among the children of \"" +
                        std::string(element.Name()) + "\"");
        const std::string name(child.Name());
        // Effects is recognised before the table lookup and applies to the control whose children
        // are being read, which at the top level is the root.
        if (name == "Effects") {
            if (!CreateEffects(child, control))
                return false;
            continue;
        }
        // An element nobody registered is passed over together with everything inside it, without
        // an error.
        const auto entry = Elements().find(name);
        if (entry == Elements().end())
            continue;
        const CLayoutAttrs attrs(child, entry->second.creator);
        CCtlBase* built = entry->second.create(*this, attrs, control);
        // A creator that calls CreateChildren itself may have recorded a more exact cause already;
        // the general message is used only when there is none. ReadTip restores the error text so
        // that a failed tip is not mistaken for such a cause.
        if (!built)
            return m_lastError.empty() ? Fail("a \"" + name + "\" cannot be built (position missing or no picture)")
                                       : false;
        switch (entry->second.kind) {
        case Kind::kLeaf:
        // The creator has already walked these children, so walking them again here would build
        // them twice.
        case Kind::kBuildsOwnChildren:
            Register(built);
            break;
        case Kind::kContainer:
        case Kind::kWindow:
            // Entered before its children, so a child with the same name takes over the entry in
            // the name map.
            Register(built);
            if (!CreateChildren(child, built))
                return false;
            // Wheel targets are gathered from the finished subtree, so this has to follow
            // CreateChildren.
            if (entry->second.kind == Kind::kWindow)
                if (auto* window = dynamic_cast<CCtlStatic*>(built); window && window->IsWheelRouting())
                    CollectWheelTargets(window);
            break;
        }
    }
    return true;
}

void CXMLInterfacePharse::CollectWheelTargets(CCtlBase* window)
{
    // The cast is unchecked; the caller has already found the window to be a CCtlStatic.
    auto* routing = static_cast<CCtlStatic*>(window);
    // An explicit stack gives a parent-first walk: for children A, holding A1, and B the order is
    // A, A1, B. The walk does not stop at nested windows, so their targets are added to this
    // window as well.
    std::vector<CCtlBase*> pending{window};
    while (!pending.empty()) {
        CCtlBase* node = pending.back();
        pending.pop_back();
        // The window itself is left out, and a control needs both type 3 and the CCtlStatic class
        // to become a target.
        if (node != window && node->GetType() == 3)
            if (auto* target = dynamic_cast<CCtlStatic*>(node))
                routing->AddWheelTarget(target);
        // Pushed last to first, so the first in stored order comes off next.
        for (std::size_t k = node->GetChildCount(); k-- > 0;)
            pending.push_back(node->GetChild(k));
    }
}

bool CXMLInterfacePharse::CreateEffects(platform::XmlNode element, CCtlBase* target)
{
    for (platform::XmlNode child = element.FirstChild(); child; child = child.Next()) {
        if (!child.IsElement())
            return Fail(std::string("a ") + child.KindName() + " among the children of \"Effects\"");
        const auto entry = Effects().find(std::string(child.Name()));
        if (entry == Effects().end())
            continue;
        const CLayoutAttrs attrs(child, entry->second.creator);
        CEftTimed* effect = entry->second.create(*this, attrs, target);
        if (!effect)
            return Fail("a \"" + std::string(child.Name()) + "\" cannot be built");
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->RegisterEffect(effect->GetName(), effect);
    }
    return true;
}

bool CXMLInterfacePharse::ReadRect(const CLayoutAttrs& attrs, RECT& rect)
{
    // A missing w or h counts as zero: x=10, y=20, w=100 without h gives {10, 20, 110, 20}.
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    // All four values are read before the test for missing ones, so a malformed w raises its
    // layout error even when x is absent.
    const bool hasX = attrs.Integer("x", x), hasY = attrs.Integer("y", y);
    attrs.Integer("w", w);
    attrs.Integer("h", h);
    if (!hasX || !hasY)
        return false;
    rect = RECT{x, y, x + w, y + h};
    return true;
}

void CXMLInterfacePharse::ReadName(const CLayoutAttrs& attrs, CCtlInput& control)
{
    if (const auto name = attrs.Text("name"))
        control.SetName(*name);
}

std::optional<std::string> CXMLInterfacePharse::ReadBackground(const CLayoutAttrs& attrs)
{
    return attrs.Text("background");
}

void CXMLInterfacePharse::ReadTip(const CLayoutAttrs& attrs, CCtlInput& control)
{
    const auto file = attrs.Text("tip_xml");
    if (!file)
        return;
    CCtlTip* tip = nullptr;
    // The load's own cause stays: a tip that does not load is no failure.
    const std::string cause = m_lastError, loading = m_file;
    bool loaded = false;
    try {
        loaded = LoadTip(tip, file->c_str());
    } catch (...) {
        // A bad attribute inside the tip's layout throws out of LoadTip after the tip may have
        // been made. LoadTip fills the pointer by reference, so the tip can still be deleted here.
        delete tip;
        m_file = loading;
        throw;
    }
    m_lastError = cause;
    m_file = loading;
    if (!loaded) {
        // The pointer is null when the load failed before the tip was made, and deleting null does
        // nothing.
        delete tip;
        return;
    }
    control.SetTip(tip);
}

bool CXMLInterfacePharse::LoadTip(CCtlTip*& tip, const char* file)
{
    const std::lock_guard lock(LoadLock());
    char path[300];
    // A longer name is cut to fit: of the 299 bytes before the terminator, "Tips\" takes 5 and
    // leaves 294 for the file.
    std::snprintf(path, sizeof path, "Tips\\%s", file ? file : "");
    m_file = path;
    // A tip whose layout names itself, directly or through another tip,
    // would load for ever.
    for (const std::string& loading : m_tipsLoading)
        if (gbk::ToUpperAscii(loading) == gbk::ToUpperAscii(path))
            return Fail("names itself as a tooltip");
    // When a.xml has a control with tip b.xml and that layout names a.xml again, the inner load is
    // refused. ReadTip then leaves the control in b.xml without a tip, and both outer loads go on.
    m_tipsLoading.push_back(path);
    // The destructor takes the entry off on early returns and on a thrown layout error too; an
    // entry left behind would make the next load of this tip look like a loop.
    struct Pop {
        std::vector<std::string>& list;
        ~Pop() { list.pop_back(); }
    } pop{m_tipsLoading};
    const auto bytes = ReadLayoutFile(path);
    if (!bytes)
        return Fail("cannot be read");
    // Pictures of a tip in a subfolder resolve there: "Tips\sub\a.xml" sets "Tips\sub\". The
    // former folder returns when this method ends, before the enclosing layout goes on.
    const CUIFolderScope folder(FolderOf(path));
    platform::XmlDocument document;
    if (!document.Parse(gbk::ToUtf8(*bytes)))
        return Fail("is not well-formed XML");
    const platform::XmlNode root = document.Root("Tip");
    if (!root)
        return Fail("has no \"Tip\" root element");
    // Handed to the caller before the children are built, so that it can be deleted if one of them
    // fails or throws.
    tip = CreateTip(CLayoutAttrs(root, "CreateTip"));
    if (!tip)
        return Fail("its tip cannot be created");
    tip->AddFade();
    return CreateChildren(root, tip);
}

CCtlTip* CXMLInterfacePharse::CreateTip(const CLayoutAttrs& attrs)
{
    RECT rect{};
    if (!ReadRect(attrs, rect))
        return nullptr;
    // Owned here until the end, because the label attributes below can throw and Create can fail.
    auto tip = std::make_unique<CCtlTip>();
    ReadName(attrs, *tip);
    std::int32_t labelX = 0, labelY = 0, labelW = 0, labelH = 0;
    const bool hasX = attrs.Integer("label_x", labelX), hasY = attrs.Integer("label_y", labelY);
    attrs.Integer("label_w", labelW);
    attrs.Integer("label_h", labelH);
    // The label moves only when both label_x and label_y are present; with just one of them its
    // place and size stay as they were.
    if (CCtlBase* label = tip->GetTextLabel(); label && hasX && hasY) {
        label->m_x = float(labelX);
        label->m_y = float(labelY);
        // The size needs both values as well: label_w=120 without label_h leaves the label's
        // rectangle unchanged. The rectangle starts at 0, 0 because the position is held in m_x
        // and m_y.
        if (labelW != 0 && labelH != 0)
            label->m_rect = RECT{0, 0, labelW, labelH};
    }
    const auto background = ReadBackground(attrs);
    if (!tip->Create(background ? background->c_str() : nullptr, &rect, nullptr))
        return nullptr;
    // From here the caller owns the tip.
    return tip.release();
}
