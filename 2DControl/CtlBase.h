/*
 * CCtlBase: a control, an element with input (CCtlInput) in a tree. A
 * control owns its children, which are kept newest first: they are drawn,
 * updated and offered input in that order, so the newest child sees an event
 * first and is drawn on top. Deleting a control deletes its subtree and
 * nothing else; a control still in a tree leaves it first, and a control
 * that is registered by name leaves the UI manager's name map under
 * every name it had. Deletion
 * walks a tree of any depth or breadth without recursing into it.
 *
 * The update, drawing and input walks visit a control only while it is
 * visible (input also needs it shown and enabled), and its subtree only
 * after it. Positions are in the parent's coordinates; hit tests ignore
 * scale and rotation.
 */
#pragma once

#include "2DControl/CtlElement.h"
#include "2DControl/CtlInput.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CCtlLabel;

class CCtlBase : public CCtlElement, public CCtlInput {
public:
    // Render flag bits.
    static constexpr std::uint32_t kInheritMatrix = 1, kInheritColour = 2, kInheritAlpha = 4;

    CCtlBase() = default;
    ~CCtlBase() override;

    // Tick, the element update, then the children; nothing while hidden.
    void Update() override;
    // False (and nothing drawn below) while hidden.
    bool Render(CCtlElement* parent) override;
    virtual void SetShown(bool shown);
    virtual void SetParentDisabled(bool disabled);
    void SetVisible(bool visible) override;
    void SetEnabled(bool enabled) override;

    // The child becomes the newest; one that is in another tree leaves it.
    // A control cannot become its own descendant.
    void AddChild(CCtlBase* child);
    void RemoveFromParent();
    // Unlinks every child without deleting it.
    void DetachChildren();
    void DeleteChildren();
    CCtlBase* GetParent() const { return m_parent; }
    std::size_t GetChildCount() const { return m_children.size(); }
    // In list order: 0 is the newest.
    CCtlBase* GetChild(std::size_t index) const { return m_children[m_children.size() - 1 - index]; }
    CCtlBase* GetFirstChild() const { return m_children.empty() ? nullptr : m_children.back(); }
    std::int32_t GetTreeLevel() const { return m_treeLevel; }

    // The depth of this control, depth + 1 for its children and so on.
    void SetDepth(std::int32_t depth);
    std::uint32_t m_renderFlags = kInheritMatrix | kInheritAlpha;

    bool HitTest(float x, float y) const;
    // For a control that stands over what is below it, such as a movie or a
    // graph: whether a mouse event falls on it. Other events are not its to
    // take, so the controls below still get them.
    bool IsMouseEventOn(const InputEvent& event) const;
    D3DXVECTOR2 LocalToScreen(D3DXVECTOR2 point) const;
    D3DXVECTOR2 ScreenToLocal(D3DXVECTOR2 point) const;
    // Without capture: takes the mouse focus and returns true. With capture:
    // true only when the focus is this control or an ancestor.
    bool TakeFocus();
    // The input walk; true when some control took the event. A root (tree
    // level 0) passes it only to its children.
    bool HandleInputTree(const InputEvent& event);

    // The label that shows this control's text (a tooltip's), or null.
    virtual CCtlLabel* GetTextLabel() { return nullptr; }

    bool IsShown() const { return m_shown; }
    bool IsParentDisabled() const { return m_parentDisabled; }

protected:
    // False for a control that offers input to its children itself.
    virtual bool PassesInputToChildren() const { return true; }

private:
    friend class CQelUIMgr;

    CCtlBase* m_parent = nullptr;
    // Entered in the UI manager's name map at least once.
    bool m_registered = false;
    // Oldest first, so adding is cheap; walks run from the back.
    std::vector<CCtlBase*> m_children;
    std::int32_t m_treeLevel = 0;
};

inline bool StringEquals(const std::string& a, const char* b)
{
    return b && a.size() == std::strlen(b) && std::memcmp(a.data(), b, a.size()) == 0;
}
