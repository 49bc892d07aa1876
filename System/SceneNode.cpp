/*
 * Keeps a tree of nodes in singly linked child lists and derives world transforms from local ones,
 * parents first. The setters change local values and mark the node dirty; UpdateTransform
 * recomputes dirty nodes and everything below them, and calls Update on every node it visits,
 * dirty or not. World values are therefore as old as the last pass.
 */
#include "System/SceneNode.h"

namespace {
// v + 2w(q x v) + 2q x (q x v) for a unit quaternion.
D3DXVECTOR3 Rotate(const D3DXQUATERNION& q, const D3DXVECTOR3& v)
{
    // A quarter turn about Z, q = (0, 0, 0.707, 0.707), takes (1, 0, 0) to (1, 0, 0) + (0, 1, 0) +
    // (-1, 0, 0) = (0, 1, 0).
    const D3DXVECTOR3 u(q.x, q.y, q.z);
    D3DXVECTOR3 uv, uuv;
    D3DXVec3Cross(&uv, &u, &v);
    D3DXVec3Cross(&uuv, &u, &uv);
    return v + uv * (2 * q.w) + uuv * 2;
}
}  // namespace

CSceneNode::~CSceneNode()
{
    if (m_parent)
        m_parent->RemoveChild(this);
    DeleteChildren();
}

void CSceneNode::AddChild(CSceneNode* child)
{
    if (!child)
        return;
    // The child must not be in another list: its sibling link is overwritten here.
    child->m_nextSibling = m_firstChild;
    child->m_parent = this;
    m_firstChild = child;
}

void CSceneNode::RemoveChild(CSceneNode* child)
{
    // Walks the links rather than the nodes, so the head needs no special case. A node that is not
    // a child here is left alone.
    for (CSceneNode** link = &m_firstChild; *link; link = &(*link)->m_nextSibling) {
        if (*link == child) {
            *link = child->m_nextSibling;
            child->m_nextSibling = nullptr;
            child->m_parent = nullptr;
            return;
        }
    }
}

void CSceneNode::DeleteChildren()
{
    while (m_firstChild) {
        CSceneNode* const child = m_firstChild;
        m_firstChild = child->m_nextSibling;
        // Unlinked before the delete, so the child's destructor finds no parent and does not
        // search this list.
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        delete child;
    }
}

void CSceneNode::UpdateTransform(bool force)
{
    if (force)
        m_dirty = 1;
    if (m_dirty) {
        if (!m_parent || m_ignoreParent) {
            m_worldScale = m_localScale;
            m_worldPosition = m_localPosition;
            m_worldRotation = m_localRotation;
        } else {
            const CSceneNode& p = *m_parent;
            m_worldScale = {m_localScale.x * p.m_worldScale.x, m_localScale.y * p.m_worldScale.y,
                            m_localScale.z * p.m_worldScale.z};
            D3DXQuaternionMultiply(&m_worldRotation, &m_localRotation, &p.m_worldRotation);
            // The parent's scale and rotation act on the offset too: a parent at x = 10 with scale
            // 2 puts a child at local x = 1 at world x = 12.
            const D3DXVECTOR3 scaled(m_localPosition.x * p.m_worldScale.x, m_localPosition.y * p.m_worldScale.y,
                                     m_localPosition.z * p.m_worldScale.z);
            m_worldPosition = p.m_worldPosition + Rotate(p.m_worldRotation, scaled);
        }
    }
    Update();
    // Children are forced when this node was dirty, so the flag may be cleared only after the
    // loop.
    for (CSceneNode* child = m_firstChild; child; child = child->m_nextSibling)
        child->UpdateTransform(m_dirty != 0);
    m_dirty = 0;
}

void CSceneNode::SubmitTree()
{
    Submit();
    for (CSceneNode* child = m_firstChild; child; child = child->m_nextSibling)
        child->SubmitTree();
}

void CSceneNode::SetObjectPositionXYZ(float x, float y, float z)
{
    m_localPosition = {x, y, z};
    m_dirty = 1;
}

void CSceneNode::SetObjectScaleXYZ(float x, float y, float z)
{
    m_localScale = {x, y, z};
    m_dirty = 1;
}

void CSceneNode::SetRotationYawPitchRoll(float x, float y, float z)
{
    // D3DX takes yaw (Y), pitch (X), roll (Z), hence the order y, x, z.
    D3DXQuaternionRotationYawPitchRoll(&m_localRotation, y, x, z);
    m_dirty = 1;
}

void CSceneNode::GetWorldMatrix(D3DXMATRIX* out) const
{
    if (!out)
        return;
    D3DXMATRIX scale, rotation;
    D3DXMatrixScaling(&scale, m_worldScale.x, m_worldScale.y, m_worldScale.z);
    D3DXMatrixRotationQuaternion(&rotation, &m_worldRotation);
    D3DXMatrixMultiply(out, &scale, &rotation);
    out->m[3][0] = m_worldPosition.x;
    out->m[3][1] = m_worldPosition.y;
    out->m[3][2] = m_worldPosition.z;
}
