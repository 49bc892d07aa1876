/*
 * Creates Direct3D 9 vertex and index buffers, translates the engine's flags and lock modes for
 * them, and carries them across a device reset. LockRange and LockAppend check the elements asked
 * for and turn them into bytes; the request then goes through Lock and LockImp to the device
 * buffer. Vertex formats register during static initialisation, and Init makes one dynamic vertex
 * buffer for each. OnLostDevice has to run before the device is reset and OnResetDevice after it.
 */
#include "System/HwBufferMgrD3D.h"

#include "System/QelException.h"
#include "System/RenderSysD3D.h"

#include <algorithm>
#include <array>

namespace {

struct FormatTable {
    std::array<VertexFormatTable::Entry, VertexFormatTable::kMaxEntries> entries{};
    std::uint32_t count = 0;
};

// A function-local static is built on first use, so registrations made during static
// initialisation find it ready whatever the order of the source files.
FormatTable& Formats()
{
    static FormatTable table;
    return table;
}

// Direct3D accepts the discard and no-overwrite flags only on dynamic buffers, so on a static one
// both modes fall back to a plain lock. The read-only flag is likewise not allowed on write-only
// buffers.
std::uint32_t LockFlags(std::uint32_t mode, std::uint32_t flags)
{
    const bool dynamic = (flags & kHwDynamic) != 0;
    if (mode == kLockRead)
        return (flags & kHwWriteOnly) ? 0 : D3DLOCK_READONLY;
    if (mode == kLockDiscard && dynamic)
        return D3DLOCK_DISCARD;
    if (mode == kLockNoOverwrite && dynamic)
        return D3DLOCK_NOOVERWRITE;
    return 0;
}

std::uint32_t Usage(std::uint32_t flags, bool software)
{
    std::uint32_t usage = 0;
    if (flags & kHwDynamic)
        usage |= D3DUSAGE_DYNAMIC;
    if (flags & kHwWriteOnly)
        usage |= D3DUSAGE_WRITEONLY;
    if (software)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    return usage;
}

} // namespace

// The three kinds register in this order before the program's main code.
const std::uint32_t SVertexColor::s_format = VertexFormatTable::Register(16, 0x42);
// Stride is 12 bytes of position, 4 of colour and 8 of texture coordinates; it must change
// together with the struct.
const std::uint32_t SVertexColorTex::s_format = VertexFormatTable::Register(24, 0x142);
const std::uint32_t SVertexScreenTex::s_format = VertexFormatTable::Register(28, 0x144);

// Once 32 entries are stored, further calls store nothing and return 31, the index of the last
// entry.
std::uint32_t VertexFormatTable::Register(std::uint32_t stride, std::uint32_t fvf)
{
    FormatTable& t = Formats();
    if (t.count >= kMaxEntries)
        return kMaxEntries - 1;
    t.entries[t.count] = {stride, fvf};
    return t.count++;
}

std::uint32_t VertexFormatTable::Count() { return Formats().count; }

// Indices above 31 read the last slot; a slot not yet registered reads as stride 0.
const VertexFormatTable::Entry& VertexFormatTable::Get(std::uint32_t index)
{
    return Formats().entries[std::min(index, kMaxEntries - 1)];
}

CHwBuffer::~CHwBuffer() = default;

void* CHwBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode)
{
    // A refused lock throws from here, so the buffer is not marked as locked.
    void* p = LockImp(offset, bytes, mode);
    m_locked = true;
    return p;
}

void CHwBuffer::Unlock()
{
    UnlockImp();
    m_locked = false;
}

// The derived part is already gone here, so the manager may use the pointer only to find its list
// entry. Buffers that were not listed are simply not found.
CHwVtxBuffer::~CHwVtxBuffer()
{
    if (auto* mgr = CHwBufferMgr::GetInstance())
        mgr->UnregisterVertexBuffer(this);
}

CHwIdxBuffer::~CHwIdxBuffer()
{
    if (auto* mgr = CHwBufferMgr::GetInstance())
        mgr->UnregisterIndexBuffer(this);
}

namespace {

// Lock and unlock of a device buffer; `kind` names it in the errors.
void* LockDeviceBuffer(platform::D3D9Buffer* buffer, std::uint32_t offset, std::uint32_t bytes,
                       std::uint32_t flags, const char* kind)
{
    // There is no device buffer between OnLostDevice and OnResetDevice; callers then get null
    // instead of an error.
    if (!buffer)
        return nullptr;
    void* p = nullptr;
    const D3DRESULT r = buffer->Lock(offset, bytes, &p, flags);
    if (Failed(r))
        THROW_ERROR("Can't lock %s buffer\n%s", kind, D3DErrorText(r).c_str());
    return p;
}

void UnlockDeviceBuffer(platform::D3D9Buffer* buffer, const char* kind)
{
    if (!buffer)
        return;
    const D3DRESULT r = buffer->Unlock();
    if (Failed(r))
        THROW_ERROR("Can't unlock %s buffer\n%s", kind, D3DErrorText(r).c_str());
}

// The next `count` elements of a dynamic buffer of `capacity` elements: after
// the cursor without overwriting, or from the start with a discard when they
// do not fit. False for more elements than the buffer holds.
bool NextAppend(std::uint32_t& cursor, std::uint32_t capacity, std::uint32_t count, std::uint32_t& first,
                std::uint32_t& mode)
{
    if (count == 0 || count > capacity)
        return false;
    mode = kLockNoOverwrite;
    // With capacity 2048 and the cursor at 2000, 48 elements still fit and start at 2000. 100 do
    // not, so they start at 0 with a discard, which lets the device go on drawing from the old
    // contents, and the cursor moves to 100.
    if (cursor + count > capacity) {
        cursor = 0;
        mode = kLockDiscard;
    }
    first = cursor;
    cursor += count;
    return true;
}

} // namespace

CHwVtxBufferD3D::CHwVtxBufferD3D(std::uint32_t stride, std::uint32_t count, std::uint32_t flags, bool managed,
                                 bool software)
    : CHwVtxBuffer(stride, count, flags, managed, software)
{
    CreateD3DVertexBuffer();
}

CHwVtxBufferD3D::~CHwVtxBufferD3D() = default;

void CHwVtxBufferD3D::CreateD3DVertexBuffer()
{
    // Direct3D does not allow dynamic buffers in the managed pool. Clearing the member, not just
    // the pool argument, also makes OnLostDevice release this buffer.
    if (IsDynamic())
        m_managed = false;
    D3DRESULT r = D3D_OK;
    m_buffer = platform::D3D9Buffer::Create(false, m_size, Usage(m_flags, m_software), D3DFMT_UNKNOWN,
                                            m_managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &r);
    if (!m_buffer)
        THROW_ERROR("Can't create vertex buffer\n%s", D3DErrorText(r).c_str());
}

void* CHwVtxBufferD3D::LockImp(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode)
{
    m_lastLockFlags = LockFlags(mode, m_flags);
    return LockDeviceBuffer(m_buffer.get(), offset, bytes, m_lastLockFlags, "vertex");
}

void CHwVtxBufferD3D::UnlockImp() { UnlockDeviceBuffer(m_buffer.get(), "vertex"); }

void* CHwVtxBufferD3D::LockRange(std::uint32_t first, std::uint32_t count)
{
    // Compared by subtraction because a sum could wrap: first 10 with count 0xFFFFFFFF adds up to
    // 9. The test of first comes before it so that the subtraction cannot go below zero.
    if (IsDynamic() || first > m_count || count > m_count - first)
        return nullptr;
    return Lock(first * m_stride, count * m_stride, kLockPlain);
}

void* CHwVtxBufferD3D::LockAppend(std::uint32_t& first, std::uint32_t count)
{
    std::uint32_t mode = 0;
    // The cursor advances before the lock, so a range whose lock throws is skipped, not handed out
    // again.
    if (!IsDynamic() || !NextAppend(m_cursor, m_count, count, first, mode))
        return nullptr;
    return Lock(first * m_stride, count * m_stride, mode);
}

CHwIdxBufferD3D::CHwIdxBufferD3D(std::uint32_t indexSize, std::uint32_t count, std::uint32_t flags, bool managed,
                                 bool software)
    : CHwIdxBuffer(indexSize, count, flags, managed, software)
{
    CreateD3DIndexBuffer();
}

CHwIdxBufferD3D::~CHwIdxBufferD3D() = default;

void CHwIdxBufferD3D::CreateD3DIndexBuffer()
{
    if (IsDynamic())
        m_managed = false;
    // An index size other than 2 or 4 is passed on as D3DFMT_UNKNOWN.
    const D3DFORMAT format =
        m_indexSize == 2 ? D3DFMT_INDEX16 : m_indexSize == 4 ? D3DFMT_INDEX32 : D3DFMT_UNKNOWN;
    D3DRESULT r = D3D_OK;
    m_buffer = platform::D3D9Buffer::Create(true, m_size, Usage(m_flags, m_software), format,
                                            m_managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &r);
    if (!m_buffer)
        THROW_ERROR("Can't create index buffer\n%s", D3DErrorText(r).c_str());
}

void* CHwIdxBufferD3D::LockImp(std::uint32_t offset, std::uint32_t bytes, std::uint32_t mode)
{
    m_lastLockFlags = LockFlags(mode, m_flags);
    return LockDeviceBuffer(m_buffer.get(), offset, bytes, m_lastLockFlags, "index");
}

void CHwIdxBufferD3D::UnlockImp() { UnlockDeviceBuffer(m_buffer.get(), "index"); }

void* CHwIdxBufferD3D::LockRange(std::uint32_t first, std::uint32_t count)
{
    if (IsDynamic() || first > m_count || count > m_count - first)
        return nullptr;
    return Lock(first * m_elementSize, count * m_elementSize, kLockPlain);
}

void* CHwIdxBufferD3D::LockAppend(std::uint32_t& first, std::uint32_t count)
{
    std::uint32_t mode = 0;
    if (!IsDynamic() || !NextAppend(m_cursor, m_count, count, first, mode))
        return nullptr;
    return Lock(first * m_elementSize, count * m_elementSize, mode);
}

CHwBufferMgr::~CHwBufferMgr() = default;

// The caller owns the result. It is not listed, so the lost and reset passes do not visit it and
// the manager does not delete it.
CHwVtxBufferD3D* CHwBufferMgrD3D::CreateVertexBuffer(std::uint32_t stride, std::uint32_t count, std::uint32_t flags,
                                                     bool managed, bool software)
{
    return new CHwVtxBufferD3D(stride, count, flags, managed, software);
}

CHwIdxBufferD3D* CHwBufferMgrD3D::CreateIndexBuffer(std::uint32_t indexSize, std::uint32_t count,
                                                    std::uint32_t flags, bool managed, bool software)
{
    return new CHwIdxBufferD3D(indexSize, count, flags, managed, software);
}

CHwBufferMgrD3D::~CHwBufferMgrD3D()
{
    // The destructors unregister, so walk copies.
    const auto vbs = m_vertexBuffers;
    for (CHwVtxBuffer* b : vbs)
        delete b;
    const auto ibs = m_indexBuffers;
    for (CHwIdxBuffer* b : ibs)
        delete b;
    m_vertexBuffers.clear();
    m_indexBuffers.clear();
    // The dynamic buffers were listed as well, so the loops above have already deleted them.
    m_dynamicVBs.clear();
}

void CHwBufferMgrD3D::Init()
{
    if (auto* render = CRenderSysD3D::GetInstance())
        m_device = render->GetDevice();
    // A buffer's position in the vector equals its format index, which is what lets GetDynamicVB
    // take an s_format directly. Formats registered after this loop get no buffer.
    for (std::uint32_t i = 0; i < VertexFormatTable::Count(); ++i)
        m_dynamicVBs.push_back(
            CreateVertexBufferListed(VertexFormatTable::Get(i).stride, 2048, kHwDynamic | kHwWriteOnly, false, false));
    m_dynamicIB = CreateIndexBufferListed(2, 2048, kHwDynamic | kHwWriteOnly, false, false);
}

// Deleting each buffer also takes it off the list through its destructor. Until Init runs again
// both dynamic getters return null.
void CHwBufferMgrD3D::ReleaseDynamic()
{
    for (CHwVtxBufferD3D* b : m_dynamicVBs)
        delete b;
    m_dynamicVBs.clear();
    delete m_dynamicIB;
    m_dynamicIB = nullptr;
}

CHwVtxBufferD3D* CHwBufferMgrD3D::CreateVertexBufferListed(std::uint32_t stride, std::uint32_t count,
                                                           std::uint32_t flags, bool managed, bool software)
{
    CHwVtxBufferD3D* b = CreateVertexBuffer(stride, count, flags, managed, software);
    // Listed only after creation, so a constructor that throws leaves no entry behind.
    m_vertexBuffers.push_back(b);
    return b;
}

CHwIdxBufferD3D* CHwBufferMgrD3D::CreateIndexBufferListed(std::uint32_t indexSize, std::uint32_t count,
                                                          std::uint32_t flags, bool managed, bool software)
{
    CHwIdxBufferD3D* b = CreateIndexBuffer(indexSize, count, flags, managed, software);
    m_indexBuffers.push_back(b);
    return b;
}

void CHwBufferMgrD3D::UnregisterVertexBuffer(CHwVtxBuffer* buffer)
{
    const auto it = std::find(m_vertexBuffers.begin(), m_vertexBuffers.end(), buffer);
    if (it != m_vertexBuffers.end())
        m_vertexBuffers.erase(it);
}

void CHwBufferMgrD3D::UnregisterIndexBuffer(CHwIdxBuffer* buffer)
{
    const auto it = std::find(m_indexBuffers.begin(), m_indexBuffers.end(), buffer);
    if (it != m_indexBuffers.end())
        m_indexBuffers.erase(it);
}

CHwVtxBufferD3D* CHwBufferMgrD3D::GetDynamicVB(std::uint32_t format)
{
    return format < m_dynamicVBs.size() ? m_dynamicVBs[format] : nullptr;
}

// A Direct3D 9 reset fails while default-pool buffers are alive, whereas managed ones survive it.
// Only this reference is dropped, so anyone who kept a copy of the shared pointer must let it go
// too. The wrapper objects stay valid.
void CHwBufferMgrD3D::OnLostDevice()
{
    for (CHwVtxBuffer* b : m_vertexBuffers)
        if (!b->IsManaged())
            static_cast<CHwVtxBufferD3D*>(b)->ReleaseD3D();
    for (CHwIdxBuffer* b : m_indexBuffers)
        if (!b->IsManaged())
            static_cast<CHwIdxBufferD3D*>(b)->ReleaseD3D();
}

void CHwBufferMgrD3D::OnResetDevice()
{
    for (CHwVtxBuffer* b : m_vertexBuffers) {
        auto* d = static_cast<CHwVtxBufferD3D*>(b);
        // Only buffers without a device buffer are made again, which passes over the managed ones.
        // If a creation throws, a later call resumes with those still missing.
        if (!d->GetD3DBuffer())
            d->CreateD3DVertexBuffer();
    }
    for (CHwIdxBuffer* b : m_indexBuffers) {
        auto* d = static_cast<CHwIdxBufferD3D*>(b);
        if (!d->GetD3DBuffer())
            d->CreateD3DIndexBuffer();
    }
}
