/*
 * CXMLInterfacePharse: builds the control tree of one layout file under a
 * root control that the caller owns, and enters every control and effect it
 * builds in the UI manager's name maps (the later of two names wins).
 * A layout is GBK text whatever its declaration says.
 *
 * LoadScreen returns false for what the program reports only as its one
 * layout-system error (unreadable file, malformed XML, no "Screen" root, a
 * control without "x" or "y" or one that cannot be created, a comment,
 * processing instruction, CDATA section or text among a container's or an
 * Effects element's children); GetLastError then says what it was. An
 * attribute that is present but wrong raises the layout error of that
 * attribute at once (ThrowError), which leaves the load. Controls built
 * before a failure stay in the root's tree. Loads are serialised: a layout
 * built on the main thread waits for one a loading thread is building.
 *
 * Adding an element. The creator of an element lives in its control's own
 * .cpp and is entered with one static registration there:
 *
 *     CCtlBase* CreateScrollBarV(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent);
 *     static const CLayoutElementRegistrar s_scrollBarV("ScrollBarV", "CreateScrollBarV", &CreateScrollBarV);
 *
 * A creator follows the common sequence: ReadRect (none when it returns
 * false), construct, ReadName, ReadTip, ReadBackground where the element
 * reads them, its own attributes through `attrs` in the order the element
 * reads them, then the control's creation under `parent`; on failure it
 * deletes the control and returns null. The reader registers what it
 * returns. A container element passes kContainer (its children are built
 * under it after registration), kWindow (also collects wheel targets) or
 * kBuildsOwnChildren (the creator calls CreateChildren with attrs.Node()
 * itself and is registered after them). Effects register the same way with
 * CLayoutEffectRegistrar. The 2DControl library is linked whole, so a
 * registration in a file that nothing else refers to still takes place.
 */
#pragma once

#include "platform/D3D9Types.h"
#include "platform/XmlDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CCtlBase;
class CCtlInput;
class CCtlTip;
class CEftTimed;

// The attributes of one element, read for one creator: the creator's name
// is the function its layout errors name.
class CLayoutAttrs {
public:
    CLayoutAttrs(platform::XmlNode node, const char* creator) : m_node(node), m_creator(creator) {}

    platform::XmlNode Node() const { return m_node; }
    // "Ctl2D::CXMLInterfacePharse::" followed by the creator's name.
    std::string Function() const;
    bool Has(const char* name) const { return m_node.Attribute(name).has_value(); }
    // The value in GBK; none when absent.
    std::optional<std::string> Text(const char* name) const;

    // Typed values: false (and the value unchanged) when absent. A value
    // that does not convert raises `prefix` followed by the value between
    // double quotes; without a prefix it is "xml error at <name>=".
    bool Integer(const char* name, std::int32_t& value, const char* prefix = nullptr) const;
    bool Unsigned(const char* name, std::uint32_t& value, const char* prefix = nullptr) const;
    bool Real(const char* name, float& value, const char* prefix = nullptr) const;
    bool Boolean(const char* name, bool& value, const char* prefix = nullptr) const;
    // A colour is never an error: false (and the value unchanged) also when
    // the text starts with no hexadecimal digit.
    bool Colour(const char* name, std::uint32_t& value) const;
    // The index of the value among `words` (exact match); -1 when absent or
    // not one of them.
    int Keyword(const char* name, std::initializer_list<const char*> words) const;

    // The layout error: ThrowError with this creator as the function.
    [[noreturn]] void Fail(const std::string& message) const;
    // The conversion message of `name` with `text`.
    [[noreturn]] void FailValue(const char* name, const std::string& text, const char* prefix = nullptr) const;

private:
    platform::XmlNode m_node;
    const char* m_creator;
};

class CXMLInterfacePharse {
public:
    enum class Kind { kLeaf, kContainer, kWindow, kBuildsOwnChildren };
    using ControlCreator = CCtlBase* (*)(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* parent);
    using EffectCreator = CEftTimed* (*)(CXMLInterfacePharse& reader, const CLayoutAttrs& attrs, CCtlBase* target);

    // Called from static registrations before main; a later registration
    // of the same element replaces the earlier one.
    static void RegisterElement(const char* element, const char* creator, ControlCreator create, Kind kind);
    static void RegisterEffect(const char* element, const char* creator, EffectCreator create);

    CXMLInterfacePharse() = default;
    CXMLInterfacePharse(const CXMLInterfacePharse&) = delete;
    CXMLInterfacePharse& operator=(const CXMLInterfacePharse&) = delete;

    // Picture names resolve in the caller's current UI folder.
    bool LoadScreen(CCtlBase* root, const char* path);
    // "Tips\<file>" with its pictures in the tip's own folder; the tip
    // comes out also on failure once it was made, for the caller to delete.
    bool LoadTip(CCtlTip*& tip, const char* file);
    bool CreateChildren(platform::XmlNode element, CCtlBase* control);
    bool CreateEffects(platform::XmlNode element, CCtlBase* target);
    const std::string& GetLastError() const { return m_lastError; }

    // The common attributes, for the creators. ReadRect is false when "x" or
    // "y" is missing; a present but non-numeric x, y, w or h is a layout
    // error. The rectangle is {x, y, x + w, y + h}.
    static bool ReadRect(const CLayoutAttrs& attrs, RECT& rect);
    static void ReadName(const CLayoutAttrs& attrs, CCtlInput& control);
    // A tip that does not load leaves the control without one.
    void ReadTip(const CLayoutAttrs& attrs, CCtlInput& control);
    static std::optional<std::string> ReadBackground(const CLayoutAttrs& attrs);

private:
    bool Fail(std::string cause);
    bool ReadScreenRoot(platform::XmlNode element, CCtlBase* root);
    CCtlTip* CreateTip(const CLayoutAttrs& attrs);
    static void CollectWheelTargets(CCtlBase* window);

    std::string m_lastError;
    // Of the load in progress; not owned.
    CCtlBase* m_root = nullptr;
    // The file whose element is being built, for messages.
    std::string m_file;
    // The tip layouts being loaded, outermost first.
    std::vector<std::string> m_tipsLoading;
};

struct CLayoutElementRegistrar {
    CLayoutElementRegistrar(const char* element, const char* creator, CXMLInterfacePharse::ControlCreator create,
                            CXMLInterfacePharse::Kind kind = CXMLInterfacePharse::Kind::kLeaf)
    {
        CXMLInterfacePharse::RegisterElement(element, creator, create, kind);
    }
};

struct CLayoutEffectRegistrar {
    CLayoutEffectRegistrar(const char* element, const char* creator, CXMLInterfacePharse::EffectCreator create)
    {
        CXMLInterfacePharse::RegisterEffect(element, creator, create);
    }
};
