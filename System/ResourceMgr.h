/*
 * The cache of skeletons, meshes and motions, keyed by the file name exactly
 * as the caller spelled it. Meshes and motions are shared with reference
 * counts; a skeleton found in the cache is handed out as a fresh copy that
 * nobody else poses. The cache holds no reference of its own: an entry lives
 * until its count falls to zero or DeleteAll at shut-down. The table is
 * locked, so loading threads may load and release while the main thread
 * draws; a loaded resource itself is not locked, and posing a skeleton or
 * changing a mesh stays with the thread that owns it.
 */
#pragma once

#include "System/Singleton.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>

class CHierarchy;
class CMesh;
class CMotion;

class IResource {
public:
    IResource() = default;
    IResource(const IResource&) = delete;
    IResource& operator=(const IResource&) = delete;
    virtual ~IResource();
    // Parses the whole file image; bad data raises CQelException.
    virtual void LoadFromMemory(std::span<const std::uint8_t> image) = 0;
    virtual void PostLoad() {}
    // Hands the resource out once more: one more reference on this object,
    // unless the kind hands out copies (skeletons).
    virtual IResource* AddRef();
    // One more reference on this very object, whatever AddRef hands out:
    // for holders that share the resource rather than take a copy of it.
    void Retain() { ++m_refCount; }

    // True when the file was opened and parsed; a parse error is logged.
    bool LoadFromFile(const std::string& name);

    std::int32_t GetRefCount() const { return m_refCount.load(); }

private:
    friend void ReleaseResource(IResource* resource);
    std::atomic<std::int32_t> m_refCount{1};
};

// Drops one reference; the last one removes the resource from the cache and
// deletes it. Null is ignored.
void ReleaseResource(IResource* resource);

// This thread's folder for texture names inside meshes and animation files:
// the folder part (up to the last separator) of the last resource loaded.
const std::string& CurrentTextureFolder();
void SetCurrentTextureFolder(const std::string& folder);

class CResourceMgr : public TSingleton<CResourceMgr> {
public:
    CResourceMgr();
    virtual ~CResourceMgr();

    // Null when the file cannot be read or parsed (nothing is cached then),
    // or when the name is cached as another kind of resource.
    CHierarchy* LoadHierarchy(const std::string& name);
    CMesh* LoadMesh(const std::string& name);
    CMotion* LoadMotion(const std::string& name);

    // Erases the entry holding this resource, if any, and deletes it.
    void Remove(IResource* resource);
    virtual void DeleteAll();

    bool IsCached(const std::string& name) const;

private:
    friend void ReleaseResource(IResource* resource);
    template <class T>
    T* Load(const std::string& name);
    // Erases the entry of a resource whose count reached zero.
    void Forget(IResource* resource);

    std::map<std::string, IResource*> m_cache;
    mutable std::mutex m_mutex;
};
