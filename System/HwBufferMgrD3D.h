/*
 * Hardware vertex and index buffers, their manager, and the engine's three
 * vertex kinds. The manager keeps every buffer made through the listed
 * operations so that default-pool buffers can be dropped before a device
 * reset and made again after it (their contents are not kept), and owns one
 * shared dynamic vertex buffer per vertex kind (2048 vertices) and one
 * dynamic index buffer (2048 16-bit indices) that per-frame geometry is
 * appended to. An append larger than its buffer is refused with null. The
 * manager has no lock; drawing and the reset passes run on the main thread.
 */
#pragma once

#include "System/Singleton.h"
#include "platform/D3D9Device.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

inline constexpr std::uint32_t kHwDynamic = 2, kHwWriteOnly = 4;
inline constexpr std::uint32_t kLockPlain = 0, kLockRead = 1, kLockDiscard = 2, kLockNoOverwrite = 3;

struct SVertexColor {
    float x, y, z;
    std::uint32_t colour;
    static const std::uint32_t s_format; // index into VertexFormatTable
};
struct SVertexColorTex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
    static const std::uint32_t s_format;
};
struct SVertexScreenTex {
    float x, y, z, rhw;
    std::uint32_t colour;
    float u, v;
    static const std::uint32_t s_format;
};

class VertexFormatTable {
public:
    struct Entry {
        std::uint32_t stride;
        std::uint32_t fvf;
    };
    static constexpr std::uint32_t kMaxEntries = 32;
    // Appends an entry; its index.
    static std::uint32_t Register(std::uint32_t stride, std::uint32_t fvf);
    static std::uint32_t Count();
    static const Entry& Get(std::uint32_t index);
};

class CHwBuffer {
public:
    CHwBuffer(std::uint32_t size, std::uint32_t flags, bool managed, bool software)
        : m_size(size), m_flags(flags), m_managed(managed), m_software(software) {}
    CHwBuffer(const CHwBuffer&) = delete;
    CHwBuffer& operator=(const CHwBuffer&) = delete;
    virtual void* LockImp(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode) = 0;
    virtual void UnlockImp() = 0;
    virtual ~CHwBuffer();
    void* Lock(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode);
    void Unlock();
    // Static buffers: count elements from `first`. Null on dynamic ones.
    virtual void* LockRange(std::uint32_t first, std::uint32_t count) = 0;
    // Dynamic buffers: `count` elements after the cursor (wrapping with a
    // discard); `first` is the first element. Null on static ones and for
    // more elements than the buffer holds.
    virtual void* LockAppend(std::uint32_t& first, std::uint32_t count) = 0;

    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsLocked() const { return m_locked; }
    bool IsManaged() const { return m_managed; }
    bool IsDynamic() const { return (m_flags & kHwDynamic) != 0; }
    // The lock flags of the last lock (for tests and counters).
    std::uint32_t GetLastLockFlags() const { return m_lastLockFlags; }

protected:
    std::uint32_t m_size;
    std::uint32_t m_flags;
    bool m_locked = false;
    bool m_managed;
    bool m_software;
    std::uint32_t m_lastLockFlags = 0;
};

class CHwVtxBuffer : public CHwBuffer {
public:
    CHwVtxBuffer(std::uint32_t stride, std::uint32_t count, std::uint32_t flags, bool managed, bool software)
        : CHwBuffer(stride * count, flags, managed, software), m_stride(stride), m_count(count) {}
    ~CHwVtxBuffer() override;
    std::uint32_t GetStride() const { return m_stride; }
    std::uint32_t GetCount() const { return m_count; }

protected:
    std::uint32_t m_stride;
    std::uint32_t m_count;
};

class CHwIdxBuffer : public CHwBuffer {
public:
    CHwIdxBuffer(std::uint32_t indexSize, std::uint32_t count, std::uint32_t flags, bool managed, bool software)
        : CHwBuffer(indexSize * count, flags, managed, software), m_indexSize(indexSize), m_elementSize(indexSize),
          m_count(count) {}
    ~CHwIdxBuffer() override;
    std::uint32_t GetIndexSize() const { return m_indexSize; }
    std::uint32_t GetCount() const { return m_count; }

protected:
    std::uint32_t m_indexSize;
    std::uint32_t m_elementSize;
    std::uint32_t m_count;
};

class CHwVtxBufferD3D : public CHwVtxBuffer {
public:
    CHwVtxBufferD3D(std::uint32_t stride, std::uint32_t count, std::uint32_t flags, bool managed, bool software);
    ~CHwVtxBufferD3D() override;
    void* LockImp(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode) override;
    void UnlockImp() override;
    void* LockRange(std::uint32_t first, std::uint32_t count) override;
    void* LockAppend(std::uint32_t& first, std::uint32_t count) override;
    void CreateD3DVertexBuffer();
    void ReleaseD3D() { m_buffer.reset(); }
    const std::shared_ptr<platform::D3D9Buffer>& GetD3DBuffer() const { return m_buffer; }

private:
    std::shared_ptr<platform::D3D9Buffer> m_buffer;
    std::uint32_t m_cursor = 0;
};

class CHwIdxBufferD3D : public CHwIdxBuffer {
public:
    CHwIdxBufferD3D(std::uint32_t indexSize, std::uint32_t count, std::uint32_t flags, bool managed, bool software);
    ~CHwIdxBufferD3D() override;
    void* LockImp(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode) override;
    void UnlockImp() override;
    void* LockRange(std::uint32_t first, std::uint32_t count) override;
    void* LockAppend(std::uint32_t& first, std::uint32_t count) override;
    void CreateD3DIndexBuffer();
    void ReleaseD3D() { m_buffer.reset(); }
    const std::shared_ptr<platform::D3D9Buffer>& GetD3DBuffer() const { return m_buffer; }

private:
    std::shared_ptr<platform::D3D9Buffer> m_buffer;
    std::uint32_t m_cursor = 0;
};

class CHwBufferMgr : public TSingleton<CHwBufferMgr> {
public:
    virtual CHwVtxBufferD3D* CreateVertexBuffer(std::uint32_t stride, std::uint32_t count, std::uint32_t flags,
                                                bool managed, bool software) = 0;
    virtual CHwIdxBufferD3D* CreateIndexBuffer(std::uint32_t indexSize, std::uint32_t count, std::uint32_t flags,
                                               bool managed, bool software) = 0;
    virtual ~CHwBufferMgr();
    virtual void Init() = 0;
    virtual void ReleaseDynamic() = 0;
    virtual CHwVtxBufferD3D* CreateVertexBufferListed(std::uint32_t stride, std::uint32_t count, std::uint32_t flags,
                                                      bool managed, bool software) = 0;
    virtual CHwIdxBufferD3D* CreateIndexBufferListed(std::uint32_t indexSize, std::uint32_t count,
                                                     std::uint32_t flags, bool managed, bool software) = 0;
    virtual void UnregisterVertexBuffer(CHwVtxBuffer* buffer) = 0;
    virtual void UnregisterIndexBuffer(CHwIdxBuffer* buffer) = 0;
    virtual CHwVtxBufferD3D* GetDynamicVB(std::uint32_t format) = 0;
    virtual CHwIdxBufferD3D* GetDynamicIB() = 0;
};

class CHwBufferMgrD3D : public CHwBufferMgr {
public:
    CHwBufferMgrD3D() = default;
    CHwVtxBufferD3D* CreateVertexBuffer(std::uint32_t stride, std::uint32_t count, std::uint32_t flags, bool managed,
                                        bool software) override;
    CHwIdxBufferD3D* CreateIndexBuffer(std::uint32_t indexSize, std::uint32_t count, std::uint32_t flags,
                                       bool managed, bool software) override;
    ~CHwBufferMgrD3D() override;
    void Init() override;
    void ReleaseDynamic() override;
    CHwVtxBufferD3D* CreateVertexBufferListed(std::uint32_t stride, std::uint32_t count, std::uint32_t flags,
                                              bool managed, bool software) override;
    CHwIdxBufferD3D* CreateIndexBufferListed(std::uint32_t indexSize, std::uint32_t count, std::uint32_t flags,
                                             bool managed, bool software) override;
    void UnregisterVertexBuffer(CHwVtxBuffer* buffer) override;
    void UnregisterIndexBuffer(CHwIdxBuffer* buffer) override;
    CHwVtxBufferD3D* GetDynamicVB(std::uint32_t format) override;
    CHwIdxBufferD3D* GetDynamicIB() override { return m_dynamicIB; }
    void OnLostDevice();
    void OnResetDevice();
    std::size_t ListedVertexBuffers() const { return m_vertexBuffers.size(); }

private:
    std::list<CHwVtxBuffer*> m_vertexBuffers;
    std::list<CHwIdxBuffer*> m_indexBuffers;
    platform::D3D9Device* m_device = nullptr;
    std::vector<CHwVtxBufferD3D*> m_dynamicVBs;
    CHwIdxBufferD3D* m_dynamicIB = nullptr;
};
