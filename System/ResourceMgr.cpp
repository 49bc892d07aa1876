/*
 * Loads resource files and shares the results through a table of raw pointers keyed by name. A
 * load checks the table under the lock, parses a new object outside it, then locks again to file
 * the object or give way to one filed meanwhile. The table adds nothing to the count: the one
 * reference an object is born with belongs to its first caller, and ReleaseResource erases the
 * entry when the last goes.
 */
#include "System/ResourceMgr.h"

#include "System/Hierarchy.h"
#include "System/LogMgr.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "System/PackFile.h"
#include "System/QelException.h"

#include <memory>
#include <vector>

namespace {
thread_local std::string t_textureFolder;

std::string FolderOf(const std::string& name)
{
    // Both separators count and the last one stays on the folder: "a/b/c.x" gives "a/b/", and a
    // bare name gives an empty folder.
    const auto slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}
}  // namespace

const std::string& CurrentTextureFolder() { return t_textureFolder; }

void SetCurrentTextureFolder(const std::string& folder)
{
    if (t_textureFolder != folder)
        t_textureFolder = folder;
}

IResource::~IResource() = default;

IResource* IResource::AddRef()
{
    Retain();
    return this;
}

bool IResource::LoadFromFile(const std::string& name)
{
    // Set before the parse, since texture names inside the file are relative to it. It stays
    // changed if the load fails; a cache hit does not touch it.
    SetCurrentTextureFolder(FolderOf(name));
    try {
        std::vector<std::uint8_t> image;
        {
            CPackFile file;
            if (!file.Open(name))
                return false;
            image.resize(file.GetSize());
            if (!image.empty() && file.Read(image.data(), static_cast<std::uint32_t>(image.size())) != image.size())
                THROW_ERROR("short read");
        }
        LoadFromMemory(image);
        PostLoad();
        return true;
    } catch (const CQelException& e) {
        const std::string text = std::string(e.GetText()) + name;
        LogEvent(2, "Resource", 44, "IResource::LoadFromFile", text.c_str());
    } catch (...) {
    }
    return false;
}

void ReleaseResource(IResource* resource)
{
    if (!resource)
        return;
    CResourceMgr* const mgr = CResourceMgr::GetInstance();
    if (!mgr) {
        if (--resource->m_refCount == 0)
            delete resource;
        return;
    }
    {
        // The count falls and the entry goes under one lock, so a Load on another thread cannot
        // pick up an object that has just reached zero.
        const std::lock_guard lock(mgr->m_mutex);
        if (--resource->m_refCount != 0)
            return;
        mgr->Forget(resource);
    }
    delete resource;
}

CResourceMgr::CResourceMgr() = default;

CResourceMgr::~CResourceMgr() { DeleteAll(); }

template <class T>
T* CResourceMgr::Load(const std::string& name)
{
    // Call with m_mutex held.
    const auto hit = [&]() -> T* {
        const auto it = m_cache.find(name);
        if (it == m_cache.end())
            return nullptr;
        // A name cached as another kind is no resource of this kind.
        if (!dynamic_cast<T*>(it->second))
            return nullptr;
        return static_cast<T*>(it->second->AddRef());
    };
    {
        const std::lock_guard lock(m_mutex);
        if (m_cache.count(name))
            return hit();
    }
    // Parsed outside the lock, so one thread's load never stalls another's.
    auto fresh = std::make_unique<T>();
    if (!fresh->LoadFromFile(name))
        return nullptr;
    const std::lock_guard lock(m_mutex);
    if (m_cache.count(name))
        return hit();  // another thread cached it meanwhile; ours goes
    // Filed before release(), so the unique_ptr still frees the object if emplace throws.
    m_cache.emplace(name, fresh.get());
    return fresh.release();
}

CHierarchy* CResourceMgr::LoadHierarchy(const std::string& name) { return Load<CHierarchy>(name); }

CMesh* CResourceMgr::LoadMesh(const std::string& name) { return Load<CMesh>(name); }

CMotion* CResourceMgr::LoadMotion(const std::string& name) { return Load<CMotion>(name); }

void CResourceMgr::Forget(IResource* resource)
{
    // Searched by pointer, as a resource does not know its key. The caller must hold m_mutex; an
    // object that was not filed matches nothing.
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->second == resource) {
            m_cache.erase(it);
            return;
        }
    }
}

void CResourceMgr::Remove(IResource* resource)
{
    {
        const std::lock_guard lock(m_mutex);
        Forget(resource);
    }
    delete resource;
}

void CResourceMgr::DeleteAll()
{
    std::map<std::string, IResource*> doomed;
    {
        const std::lock_guard lock(m_mutex);
        // Swapped out so the deletes run unlocked: a destructor that releases another resource
        // needs this same non-recursive mutex. Counts are ignored here.
        doomed.swap(m_cache);
    }
    for (auto& [name, resource] : doomed)
        delete resource;
}

bool CResourceMgr::IsCached(const std::string& name) const
{
    const std::lock_guard lock(m_mutex);
    return m_cache.count(name) != 0;
}
