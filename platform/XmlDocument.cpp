/*
 * Wraps a libxml2 tree in light node handles. Parse builds the tree and Doc owns it. Root gives
 * the first handle, and FirstChild and Next lead on from there, both passing over blank text. A
 * handle is only a raw pointer, so a new Parse leaves earlier handles dangling. An empty handle
 * can still be queried and gives empty results.
 */
#include "platform/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>

namespace platform {

namespace {

xmlNode* AsNode(void* node) { return static_cast<xmlNode*>(node); }

// CDATA sections have their own node type, so one holding only spaces is not skipped. Text with
// null or empty content counts as blank.
bool IsBlankText(const xmlNode* node)
{
    if (node->type != XML_TEXT_NODE)
        return false;
    for (const xmlChar* c = node->content; c && *c; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n')
            return false;
    return true;
}

xmlNode* SkipBlanks(xmlNode* node)
{
    while (node && IsBlankText(node))
        node = node->next;
    return node;
}

} // namespace

bool XmlNode::IsElement() const { return m_node && AsNode(m_node)->type == XML_ELEMENT_NODE; }

std::string_view XmlNode::Name() const
{
    if (!IsElement())
        return {};
    return reinterpret_cast<const char*>(AsNode(m_node)->name);
}

XmlNode XmlNode::FirstChild() const { return XmlNode(m_node ? SkipBlanks(AsNode(m_node)->children) : nullptr); }

XmlNode XmlNode::Next() const { return XmlNode(m_node ? SkipBlanks(AsNode(m_node)->next) : nullptr); }

std::optional<std::string> XmlNode::Attribute(const char* name) const
{
    if (!IsElement())
        return std::nullopt;
    // Attributes in no namespace only, matched with their letter case.
    xmlAttr* attr = xmlHasNsProp(AsNode(m_node), reinterpret_cast<const xmlChar*>(name), nullptr);
    if (!attr)
        return std::nullopt;
    // An attribute's value is a list of text and entity reference nodes; the last argument, 1, has
    // the references replaced by their text. An empty value may come back as null and becomes "",
    // which stays distinct from a missing attribute.
    xmlChar* value = xmlNodeListGetString(AsNode(m_node)->doc, attr->children, 1);
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

const char* XmlNode::KindName() const
{
    if (!m_node)
        return "nothing";
    switch (AsNode(m_node)->type) {
    case XML_ELEMENT_NODE:
        return "element";
    case XML_COMMENT_NODE:
        return "comment";
    case XML_PI_NODE:
        return "processing instruction";
    case XML_CDATA_SECTION_NODE:
        return "CDATA section";
    case XML_TEXT_NODE:
        return "text";
    case XML_ENTITY_REF_NODE:
        return "entity reference";
    default:
        return "node";
    }
}

struct XmlDocument::Doc {
    xmlDoc* doc = nullptr;
    ~Doc() { xmlFreeDoc(doc); }
};

XmlDocument::XmlDocument() : m_doc(std::make_unique<Doc>()) {}

// Defaulted here because unique_ptr needs the complete Doc type to delete it.
XmlDocument::~XmlDocument() = default;

bool XmlDocument::Parse(std::string_view utf8)
{
    xmlFreeDoc(m_doc->doc);
    // Cleared before the early return below, or ~Doc would free the same tree twice.
    m_doc->doc = nullptr;
    // xmlReadMemory takes the size as an int, so longer texts are refused before the cast.
    if (utf8.size() > std::size_t(INT_MAX))
        return false;
    // The text is UTF-8 already: its declaration's encoding is not believed.
    // No entity substitution, no network, no messages on stderr.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    m_doc->doc = xmlReadMemory(utf8.data(), int(utf8.size()), nullptr, "UTF-8", options);
    return m_doc->doc != nullptr;
}

XmlNode XmlDocument::Root(std::string_view name) const
{
    xmlNode* root = m_doc->doc ? xmlDocGetRootElement(m_doc->doc) : nullptr;
    if (!root || name != reinterpret_cast<const char*>(root->name))
        return {};
    return XmlNode(root);
}

} // namespace platform
