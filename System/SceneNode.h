/*
 * A node of the scene graph: scale, position and rotation relative to its
 * parent, with world values derived by the transform pass. A node owns its
 * children; deleting it unlinks it from a live parent and deletes them. A
 * removed child forgets its parent and belongs to whoever removed it. The
 * graph is used from the main thread only.
 */
#pragma once

#include "platform/D3DXMath.h"

#include <cstdint>

class CSceneNode {
public:
    CSceneNode() = default;
    CSceneNode(const CSceneNode&) = delete;
    CSceneNode& operator=(const CSceneNode&) = delete;
    virtual ~CSceneNode();
    // Per-frame hook of the transform pass.
    virtual void Update() {}
    // Queues this node's drawables and lights for the frame.
    virtual void Submit() {}

    // At the head of the list: the newest child is visited first.
    void AddChild(CSceneNode* child);
    void RemoveChild(CSceneNode* child);
    void DeleteChildren();
    void UpdateTransform(bool force);
    void SubmitTree();

    void SetObjectPosition(const D3DXVECTOR3& position) { SetObjectPositionXYZ(position.x, position.y, position.z); }
    void SetObjectPositionXYZ(float x, float y, float z);
    void SetObjectScaleXYZ(float x, float y, float z);
    // Radians about X, Y and Z: roll about Z first, then X, then Y.
    void SetRotationYawPitchRoll(float x, float y, float z);
    // Scale x rotation with the world position as translation.
    void GetWorldMatrix(D3DXMATRIX* out) const;

    CSceneNode* GetFirstChild() const { return m_firstChild; }
    CSceneNode* GetNextSibling() const { return m_nextSibling; }
    CSceneNode* GetParent() const { return m_parent; }

    D3DXVECTOR3 m_localScale{1, 1, 1};
    D3DXVECTOR3 m_localPosition;
    D3DXQUATERNION m_localRotation;
    D3DXVECTOR3 m_worldScale{1, 1, 1};
    D3DXVECTOR3 m_worldPosition;
    D3DXQUATERNION m_worldRotation;
    std::int32_t m_dirty = 1;
    // Where the node sits relative to whatever it is made to follow; set by
    // whoever attaches it and read by the node it follows, never by the
    // transform pass.
    D3DXVECTOR3 m_baseOffset;
    // World values copy the local ones even under a parent.
    bool m_ignoreParent = false;

private:
    CSceneNode* m_firstChild = nullptr;
    CSceneNode* m_nextSibling = nullptr;
    CSceneNode* m_parent = nullptr;
};
