/*
 * Textures by handle. Pictures loaded from files are shared by the name as
 * given, with reference counts (a "do not count" load is deleted by its first
 * release); named empty textures (render targets) are shared the same way; a
 * ".an" file loads a list of pictures. Every operation that takes a handle
 * does nothing, or returns 0 or null, for a zero or stale handle. Loading
 * never throws: a missing or unreadable picture is handle 0. The manager
 * locks its map and table, so loading threads and the main thread may use it
 * at once; a name one thread is decoding is waited for by the others, not
 * decoded twice. Textures keep their texels on the CPU and reach the GPU when
 * the device first draws them.
 */
#pragma once

#include "System/HandleTable.h"
#include "System/Singleton.h"
#include "platform/D3D9Device.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using TextureHandle = std::uint32_t;

class ITexture {
public:
    virtual ~ITexture();
    virtual std::uint32_t GetWidth() const { return m_picWidth; }
    virtual std::uint32_t GetHeight() const { return m_picHeight; }
    virtual float GetScaleU() const { return 1.0f; }
    virtual float GetScaleV() const { return 1.0f; }
    virtual bool LoadFromFile(const std::string& path, std::uint32_t levels, bool managed) = 0;
    virtual void Release() = 0;
    virtual bool Create(std::uint32_t width, std::uint32_t height, std::uint32_t kind, D3DFORMAT format,
                        std::uint32_t levels, bool managed) = 0;
    virtual void Attach(std::shared_ptr<platform::D3D9Texture> texture) = 0;
    virtual std::shared_ptr<platform::D3D9Texture> GetD3DTexture() const = 0;
    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}

    std::uint32_t GetPicWidth() const { return m_picWidth; }
    std::uint32_t GetPicHeight() const { return m_picHeight; }
    std::uint32_t GetKind() const { return m_kind; }

protected:
    std::uint32_t m_kind = 0; // 1 render target, 2 dynamic, other plain
    std::uint32_t m_picWidth = 0, m_picHeight = 0;
    std::uint32_t m_levels = 0;
    bool m_managed = false;
    bool m_owner = true;
};

class CTextureD3D : public ITexture {
public:
    explicit CTextureD3D(platform::D3D9Device* device) : m_device(device) {}
    ~CTextureD3D() override;
    std::uint32_t GetWidth() const override { return m_texWidth; }
    std::uint32_t GetHeight() const override { return m_texHeight; }
    bool LoadFromFile(const std::string& path, std::uint32_t levels, bool managed) override;
    void Release() override;
    bool Create(std::uint32_t width, std::uint32_t height, std::uint32_t kind, D3DFORMAT format, std::uint32_t levels,
                bool managed) override;
    void Attach(std::shared_ptr<platform::D3D9Texture> texture) override;
    std::shared_ptr<platform::D3D9Texture> GetD3DTexture() const override { return m_texture; }
    void OnLostDevice() override;
    void OnResetDevice() override;

    // Decodes a picture file's bytes into the texture (the loader of
    // LoadFromFile, without the file layer).
    bool LoadFromMemory(const std::string& name, const std::uint8_t* data, std::size_t size, std::uint32_t levels,
                        bool managed);

private:
    platform::D3D9Device* m_device;
    std::shared_ptr<platform::D3D9Texture> m_texture;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    std::uint32_t m_texWidth = 0, m_texHeight = 0;
};

class CTextureMgr : public TSingleton<CTextureMgr> {
public:
    CTextureMgr();
    virtual ~CTextureMgr();
    virtual ITexture* CreateTextureObject() = 0;

    TextureHandle Load(const std::string& name, std::uint32_t levels, bool managed, bool doNotCount);
    TextureHandle CreateNamed(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint32_t kind,
                              D3DFORMAT format);
    // Returns the handle of the last line; `list`, when given, gets one handle
    // per line (0 for a picture that failed).
    TextureHandle LoadAnimation(const std::string& path, std::vector<TextureHandle>* list, std::uint32_t levels,
                                bool managed);
    void AddRef(TextureHandle handle);
    void Release(TextureHandle handle);
    void ReleaseAll();
    std::shared_ptr<platform::D3D9Texture> GetD3DTexture(TextureHandle handle) const;
    std::uint32_t GetPicWidth(TextureHandle handle) const;
    std::uint32_t GetPicHeight(TextureHandle handle) const;
    std::uint32_t GetTexWidth(TextureHandle handle) const;
    std::uint32_t GetTexHeight(TextureHandle handle) const;
    void OnLostDevice();
    void OnResetDevice();

    bool IsValid(TextureHandle handle) const;
    // The reference count of a name, or -1 when it is not loaded.
    std::int32_t GetRefCount(const std::string& name) const;

private:
    struct Entry {
        std::int32_t refCount;
        TextureHandle handle;
    };
    TextureHandle Add(const std::string& name, ITexture* texture, std::int32_t refCount);
    std::unordered_map<std::string, Entry>::iterator FindHandle(TextureHandle handle);

    static inline std::uint32_t s_generation = 0;
    CHandleTable<ITexture> m_table{s_generation};
    std::unordered_map<std::string, Entry> m_names;
    std::unordered_set<std::string> m_decoding; // names being decoded outside the lock
    mutable std::recursive_mutex m_mutex;
    std::condition_variable_any m_decoded;
};

class CTextureMgrD3D : public CTextureMgr {
public:
    explicit CTextureMgrD3D(platform::D3D9Device* device) : m_device(device) {}
    ~CTextureMgrD3D() override;
    ITexture* CreateTextureObject() override { return new CTextureD3D(m_device); }

private:
    platform::D3D9Device* m_device;
};

// The power of two at or above n (1 for 0).
std::uint32_t PowerOfTwoAbove(std::uint32_t n);
