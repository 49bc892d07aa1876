/*
 * An XML document as the layout reader needs it: parse a whole text, pick the
 * root element by name, walk an element's children in document order and
 * look attributes up by exact name. The text handed to Parse is UTF-8 and is
 * read as such whatever its declaration says. Nothing is dropped from the
 * tree but white space between elements: comments, processing
 * instructions, CDATA sections, entity references and other text stay
 * nodes of their own, so a caller can refuse them. No entity is expanded
 * and nothing is fetched from outside the text.
 *
 * A node is a plain handle into its document, valid until the document is
 * parsed again or destroyed.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class XmlNode {
public:
    XmlNode() = default;

    explicit operator bool() const { return m_node != nullptr; }
    bool IsElement() const;
    // The element's name; empty for other nodes.
    std::string_view Name() const;
    // The first child and the next sibling, white-space text skipped.
    XmlNode FirstChild() const;
    XmlNode Next() const;
    // The attribute's value in UTF-8, entities of the text resolved; none
    // when the element has no attribute of that exact name.
    std::optional<std::string> Attribute(const char* name) const;
    // "comment", "processing instruction", "CDATA", "text" and so on: what a
    // node that is not an element is, for messages.
    const char* KindName() const;

private:
    friend class XmlDocument;
    explicit XmlNode(void* node) : m_node(node) {}
    void* m_node = nullptr;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Replaces the content; false (and an empty document) when the text is
    // not well-formed.
    bool Parse(std::string_view utf8);
    // The root element when it has this name.
    XmlNode Root(std::string_view name) const;

private:
    struct Doc;
    std::unique_ptr<Doc> m_doc;
};

} // namespace platform
