/*
 * A ribbon that trails a moving point, such as a dancer's hand: n segments
 * between n + 1 edges, edge 0 at the head (always transparent) and edge n at
 * the tail, each segment a quad split at its middle vertex into four
 * triangles. The owner shifts the ribbon one segment towards the tail and
 * sets a new head at its own pace; the ribbon is drawn only once it has been
 * shifted twice its length, so a new trail never shows its empty start.
 * Texture coordinates and colours are fixed at creation; only positions
 * change.
 */
#pragma once

#include "System/HwBufferMgrD3D.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <vector>

class CLocusTrail {
public:
    // The most segments whose 3n + 2 vertices fit the shared dynamic
    // vertex buffer of 2048.
    static constexpr int kMaxSegments = 682;

    CLocusTrail() = default;

    // False, leaving an empty trail that never draws, for a count outside
    // 1 to kMaxSegments.
    bool Create(int segments, TextureHandle texture, std::uint32_t colour);
    // Every position moves one segment towards the tail; the middle of
    // segment 0 keeps its place until the next Update.
    void Shift();
    // The head edge from three points: its first vertex at a + 2 (b - a), its
    // second at c raised by 0.5; the middle of segment 0 at the centre of its
    // four corners.
    void Update(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
    void Draw();
    void Release();

    int GetSegmentCount() const { return m_segments; }
    int GetShiftCount() const { return m_shiftCount; }
    bool IsFull() const { return m_full; }
    const std::vector<SVertexColorTex>& GetVertices() const { return m_vertices; }
    const std::vector<std::uint16_t>& GetIndices() const { return m_indices; }

private:
    SVertexColorTex& Edge(int j, int side) { return m_vertices[static_cast<std::size_t>(3 * j + side)]; }
    SVertexColorTex& Middle(int i) { return m_vertices[static_cast<std::size_t>(3 * i + 2)]; }

    int m_segments = 0;
    std::vector<SVertexColorTex> m_vertices;
    std::vector<std::uint16_t> m_indices;
    TextureHandle m_texture = 0;
    int m_shiftCount = 0;
    bool m_full = false;
};
