/*
 * Loads pictures into Direct3D 9 textures and shares them by handle, counting references. A load
 * turns a name into a cache key, then returns the entry already there or reads the file, decodes
 * it and adds it. One mutex guards the name map, the handle table and the set of names being
 * decoded, while decoding itself runs unlocked so that threads can work on different pictures at
 * once. Device loss and reset are passed on to the textures, which drop and remake their device
 * memory while their handles stay the same.
 */
#include "System/TextureMgrD3D.h"

#include "System/ArcFile.h"
#include "System/MemReader.h"
#include "System/PackFile.h"
#include "platform/Gbk.h"
#include "platform/Image.h"

#include <algorithm>
#include <cstring>

namespace {

bool EndsWithNoCase(const std::string& s, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && gbk::ToLowerAscii(s.substr(s.size() - n)) == suffix;
}

// The whole file through the file layer (archive first, then the disk).
bool ReadResource(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    CPackFile file;
    if (!file.Open(path))
        return false;
    const std::uint32_t size = file.GetSize();
    bytes.resize(size);
    const bool ok = size == 0 || file.Read(bytes.data(), size) == size;
    file.Close();
    return ok;
}

// The cache key: relative names resolve against this thread's archive
// folder, so one name under two folders is two pictures.
std::string CacheKey(const std::string& name)
{
    const std::string& folder = GetArcFolder();
    // For example logo.png in Datas.bin gets the key Datas.bin|logo.png; with no folder set the
    // name itself is the key.
    return folder.empty() ? name : folder + '|' + name;
}

std::uint32_t UsageOfKind(std::uint32_t kind)
{
    return kind == 1 ? D3DUSAGE_RENDERTARGET : kind == 2 ? D3DUSAGE_DYNAMIC : 0;
}

} // namespace

// Smallest power of two not below n: 600 gives 1024, 512 stays 512 and 0 gives 1. The second test
// stops p at the top bit; one more shift would make it 0 and the loop endless.
std::uint32_t PowerOfTwoAbove(std::uint32_t n)
{
    std::uint32_t p = 1;
    while (p < n && p < 0x80000000u)
        p <<= 1;
    return p;
}

ITexture::~ITexture() = default;

CTextureD3D::~CTextureD3D() { Release(); }

bool CTextureD3D::LoadFromFile(const std::string& path, std::uint32_t levels, bool managed)
{
    std::vector<std::uint8_t> bytes;
    if (!ReadResource(path, bytes))
        return false;
    return LoadFromMemory(path, bytes.data(), bytes.size(), levels, managed);
}

// Builds the new texture in a local first and moves it in only when it is complete, so a failed
// load leaves the object's earlier texture as it was. An 800 by 600 picture gets a 1024 by 1024
// texture, with 800 by 600 kept as its picture size.
bool CTextureD3D::LoadFromMemory(const std::string& name, const std::uint8_t* data, std::size_t size,
                                 std::uint32_t levels, bool managed)
{
    const auto fits = [this](std::uint32_t w, std::uint32_t h) {
        if (!m_device)
            return true;
        D3DCAPS9 caps;
        m_device->GetDeviceCaps(caps);
        return w <= caps.MaxTextureWidth && h <= caps.MaxTextureHeight;
    };
    const D3DPOOL pool = managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    // The picture's own size rounded up to powers of two; the rest of the
    // texture is transparent black.
    std::shared_ptr<platform::D3D9Texture> texture;
    std::uint32_t picWidth = 0, picHeight = 0;
    // A DXT picture keeps its blocks when it covers whole blocks and holds
    // every level the texture needs; otherwise it is decoded like any other.
    platform::DxtPicture dxt;
    if (platform::ReadDxtPicture(data, size, dxt) && dxt.width % 4 == 0 && dxt.height % 4 == 0) {
        const std::uint32_t w = PowerOfTwoAbove(dxt.width), h = PowerOfTwoAbove(dxt.height);
        if (!fits(w, h))
            return false;
        const D3DFORMAT format = dxt.kind == 1 ? D3DFMT_DXT1 : dxt.kind == 3 ? D3DFMT_DXT3 : D3DFMT_DXT5;
        texture = platform::D3D9Texture::Create(w, h, levels, 0, format, pool);
        // A failed fill clears the pointer, which sends the picture down the decoding path below.
        if (!texture || !texture->FillFromBlocks(dxt))
            texture.reset();
        picWidth = dxt.width;
        picHeight = dxt.height;
    }
    if (!texture) {
        platform::Image image;
        if (!platform::DecodeImage(data, size, image))
            return false;
        const std::uint32_t w = PowerOfTwoAbove(image.width), h = PowerOfTwoAbove(image.height);
        if (!fits(w, h))
            return false;
        texture = platform::D3D9Texture::Create(w, h, levels, 0, D3DFMT_A8R8G8B8, pool);
        if (!texture)
            return false;
        texture->FillFromImage(image);
        picWidth = image.width;
        picHeight = image.height;
    }
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, desc);
    Release();
    m_texture = std::move(texture);
    m_owner = true;
    m_managed = managed;
    m_kind = 0;
    m_format = desc.Format;
    m_levels = m_texture->GetLevelCount();
    m_texWidth = desc.Width;
    m_texHeight = desc.Height;
    m_picWidth = picWidth;
    m_picHeight = picHeight;
    // Forty bytes reach just past the second word, at 36 to 39. The words are little-endian: 20 03
    // 00 00 is 0x320, or 800.
    if (EndsWithNoCase(name, ".dds") && size >= 40) {
        // The first two reserved header words carry the picture's size.
        const std::uint32_t pw = data[32] | (data[33] << 8) | (data[34] << 16) | (std::uint32_t(data[35]) << 24);
        const std::uint32_t ph = data[36] | (data[37] << 8) | (data[38] << 16) | (std::uint32_t(data[39]) << 24);
        m_picWidth = pw;
        m_picHeight = ph;
        if (pw == 0 && ph == 0) {
            m_picWidth = m_texWidth;
            m_picHeight = m_texHeight;
        }
    }
    return true;
}

void CTextureD3D::Release()
{
    m_texture.reset();
    m_kind = 0;
    m_picWidth = m_picHeight = m_texWidth = m_texHeight = 0;
    m_levels = 0;
}

bool CTextureD3D::Create(std::uint32_t width, std::uint32_t height, std::uint32_t kind, D3DFORMAT format,
                         std::uint32_t levels, bool managed)
{
    // Direct3D 9 does not allow render targets or dynamic textures in the managed pool.
    if (kind == 1 || kind == 2)
        managed = false;
    D3DRESULT r = D3D_OK;
    // Kind 2 receives render targets' pixels, which only system memory can.
    const D3DPOOL pool = kind == 2 ? D3DPOOL_SYSTEMMEM : managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    auto texture = platform::D3D9Texture::Create(width, height, levels, UsageOfKind(kind), format, pool, &r);
    if (!texture)
        return false;
    Release();
    m_texture = std::move(texture);
    m_owner = true;
    m_kind = kind;
    m_managed = managed;
    m_format = format;
    m_levels = m_texture->GetLevelCount();
    m_picWidth = m_texWidth = width;
    m_picHeight = m_texHeight = height;
    return true;
}

// Wraps a texture made elsewhere. With m_owner false, device loss and reset leave it to whoever
// made it; a null pointer just empties the object.
void CTextureD3D::Attach(std::shared_ptr<platform::D3D9Texture> texture)
{
    Release();
    if (!texture)
        return;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, desc);
    m_texture = std::move(texture);
    m_owner = false;
    m_picWidth = m_texWidth = desc.Width;
    m_picHeight = m_texHeight = desc.Height;
    m_levels = m_texture->GetLevelCount();
    m_format = desc.Format;
}

// Direct3D 9 refuses to reset a device while default-pool textures exist, so ours goes here.
// Sizes, format, kind and level count stay for OnResetDevice to use.
void CTextureD3D::OnLostDevice()
{
    // A system-memory texture (kind 2) is not the device's and outlives the
    // reset; made again it would land in the device's pool, where nothing
    // can read a render target's pixels back into it.
    if (!m_managed && m_owner && m_kind != 2)
        m_texture.reset();
}

void CTextureD3D::OnResetDevice()
{
    if (m_managed || !m_owner || m_texture || m_picWidth == 0)
        return;
    m_texture = platform::D3D9Texture::Create(m_picWidth, m_picHeight, m_levels, UsageOfKind(m_kind), m_format,
                                              D3DPOOL_DEFAULT);
}

CTextureMgr::CTextureMgr() = default;

CTextureMgr::~CTextureMgr() { ReleaseAll(); }

CTextureMgrD3D::~CTextureMgrD3D() = default;

// The caller holds m_mutex. Takes ownership of the texture: when the table has no handle to give,
// it is deleted and 0, the handle for none, is returned.
TextureHandle CTextureMgr::Add(const std::string& key, ITexture* texture, std::int32_t refCount)
{
    const TextureHandle handle = m_table.Allocate(texture);
    if (handle == 0) {
        delete texture;
        return 0;
    }
    m_names[key] = {refCount, handle};
    return handle;
}

// Returns the cached handle or decodes the picture once, however many threads ask together. With
// doNotCount a new entry starts at 0 references, so a prefetched picture waits in the cache and
// the first counted load makes it 1. A load that fails returns 0 and leaves no entry.
TextureHandle CTextureMgr::Load(const std::string& name, std::uint32_t levels, bool managed, bool doNotCount)
{
    const std::string key = CacheKey(name);
    std::unique_lock lock(m_mutex);
    // Decoding runs outside the lock. A name that another thread is
    // decoding is waited for; when that decode failed, this one tries again.
    for (;;) {
        const auto it = m_names.find(key);
        if (it != m_names.end()) {
            if (!doNotCount)
                ++it->second.refCount;
            return it->second.handle;
        }
        if (!m_decoding.contains(key))
            break;
        // The wait gives up the lock, so the map is searched afresh after waking.
        m_decoded.wait(lock);
    }
    m_decoding.insert(key);
    lock.unlock();
    std::unique_ptr<ITexture> texture;
    try {
        texture.reset(CreateTextureObject());
        if (!texture->LoadFromFile(name, levels, managed))
            texture.reset();
    } catch (...) {
        // Without this the key would stay, and threads asking for it would wait for ever.
        lock.lock();
        m_decoding.erase(key);
        m_decoded.notify_all();
        throw;
    }
    lock.lock();
    // The woken threads cannot look until the lock is free, and by then Add has entered the
    // picture.
    m_decoding.erase(key);
    m_decoded.notify_all();
    return texture ? Add(key, texture.release(), doNotCount ? 0 : 1) : 0;
}

// A name already present gets one more reference and keeps its size, kind and format, whatever is
// asked for now.
TextureHandle CTextureMgr::CreateNamed(const std::string& name, std::uint32_t width, std::uint32_t height,
                                       std::uint32_t kind, D3DFORMAT format)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_names.find(name);
    if (it != m_names.end()) {
        ++it->second.refCount;
        return it->second.handle;
    }
    ITexture* texture = CreateTextureObject();
    if (!texture->Create(width, height, kind, format, 1, false)) {
        delete texture;
        return 0;
    }
    return Add(name, texture, 1);
}

TextureHandle CTextureMgr::LoadAnimation(const std::string& path, std::vector<TextureHandle>* list,
                                         std::uint32_t levels, bool managed)
{
    if (!EndsWithNoCase(path, ".an"))
        return 0;
    if (list)
        list->clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadResource(path, bytes))
        return 0;
    const std::size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    CMemReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    char line[CMemReader::kLineBuffer];
    TextureHandle last = 0;
    while (reader.ReadLine(line)) {
        last = Load(folder + line, levels, managed, false);
        if (list)
            list->push_back(last);
    }
    return last;
}

// The map is keyed by name, so finding a handle walks the entries; the caller holds m_mutex.
std::unordered_map<std::string, CTextureMgr::Entry>::iterator CTextureMgr::FindHandle(TextureHandle handle)
{
    return std::find_if(m_names.begin(), m_names.end(), [&](const auto& e) { return e.second.handle == handle; });
}

void CTextureMgr::AddRef(TextureHandle handle)
{
    std::lock_guard lock(m_mutex);
    const auto it = FindHandle(handle);
    if (it != m_names.end())
        ++it->second.refCount;
}

// Drops one reference and deletes the texture at the last. Entries at 1 and at 0 both go, so one
// release also removes a picture that was loaded without counting. A handle with no live entry is
// ignored.
void CTextureMgr::Release(TextureHandle handle)
{
    std::lock_guard lock(m_mutex);
    if (!m_table.IsValid(handle))
        return;
    const auto it = FindHandle(handle);
    if (it == m_names.end())
        return;
    if (it->second.refCount > 1) {
        --it->second.refCount;
        return;
    }
    m_names.erase(it);
    ITexture* texture = m_table.Get(handle);
    m_table.Free(handle);
    delete texture;
}

// Ignores reference counts; handles that callers still hold no longer name a texture.
void CTextureMgr::ReleaseAll()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [name, entry] : m_names) {
        if (ITexture* texture = m_table.Get(entry.handle)) {
            m_table.Free(entry.handle);
            delete texture;
        }
    }
    m_names.clear();
}

// The returned pointer shares ownership, so the Direct3D texture survives for its holder even if
// the handle is released meanwhile.
std::shared_ptr<platform::D3D9Texture> CTextureMgr::GetD3DTexture(TextureHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const ITexture* t = m_table.Get(handle);
    return t ? t->GetD3DTexture() : nullptr;
}

std::uint32_t CTextureMgr::GetPicWidth(TextureHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const ITexture* t = m_table.Get(handle);
    return t ? t->GetPicWidth() : 0;
}

std::uint32_t CTextureMgr::GetPicHeight(TextureHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const ITexture* t = m_table.Get(handle);
    return t ? t->GetPicHeight() : 0;
}

std::uint32_t CTextureMgr::GetTexWidth(TextureHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const ITexture* t = m_table.Get(handle);
    return t ? t->GetWidth() : 0;
}

std::uint32_t CTextureMgr::GetTexHeight(TextureHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const ITexture* t = m_table.Get(handle);
    return t ? t->GetHeight() : 0;
}

void CTextureMgr::OnLostDevice()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [name, entry] : m_names)
        if (ITexture* t = m_table.Get(entry.handle))
            t->OnLostDevice();
}

void CTextureMgr::OnResetDevice()
{
    std::lock_guard lock(m_mutex);
    for (const auto& [name, entry] : m_names)
        if (ITexture* t = m_table.Get(entry.handle))
            t->OnResetDevice();
}

bool CTextureMgr::IsValid(TextureHandle handle) const
{
    std::lock_guard lock(m_mutex);
    return m_table.IsValid(handle);
}

// Here -1 means not loaded, while 0 is a picture held only by uncounted loads. The name resolves
// in the calling thread's archive folder, as in Load.
std::int32_t CTextureMgr::GetRefCount(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_names.find(CacheKey(name));
    return it == m_names.end() ? -1 : it->second.refCount;
}
