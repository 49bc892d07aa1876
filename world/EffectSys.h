/*
 * The 3D effect system: 75 effect templates read at start-up, a pool of
 * 2048 running elements and 256 instance records. An instance is one
 * started template; its elements advance one step per update that finds
 * more than 10 ms of frame time gone (never more than one per frame) and
 * are drawn in the render pass the instance was started for. When the pool
 * fills during a spawn the rest of it is skipped without a word; an effect
 * that finds it full before its first element, or finds no instance id
 * free, does not start and the caller is told (-1).
 *
 * Instances belong to their handle's owner token, never to an address, so
 * a handle made where a dead one lived owns nothing of it. A second Init
 * stops everything first and reloads; the pool, the records and the id
 * lists always agree (each id free or active exactly once, the running
 * count the length of the running list). Main thread only.
 *
 * Also here: the item-kind attachment table of the dressed avatars.
 */
#pragma once

#include "System/Singleton.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"
#include "world/EffectFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEffect;
class CHierarchy;
class CMesh;
class CModelNode;
class CMotion;
namespace platform {
class D3D9Device;
}

struct EffectInstance {
    D3DXMATRIX world;
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 rotation{0, 0, 0};  // degrees
    D3DXVECTOR3 scale{1, 1, 1};
    std::int32_t id = 0;
    std::uint8_t pass = 0;
    std::uint64_t owner = 0;  // the starting handle's token; 0 for none
    bool ownCamera = false;
    D3DXMATRIX view, projection;
    bool fullScreen = true;
    RECT viewport;  // left x0, top y0, right x1, bottom y1
};

// Position xyz, diffuse, specular, one texture pair: 28 bytes.
struct SEffectVertex {
    float x, y, z;
    std::uint32_t diffuse, specular;
    float u, v;
};

struct EffectTemplate {
    SEftFile file;
    bool loaded = false;
    // Rebuilt from the links at every start of the template.
    std::array<std::int32_t, kEftElements> childCount{};
    std::array<std::array<std::int32_t, kEftMaxChildren>, kEftElements> children{};
    // Set once an element starting at its parent's world position spawned:
    // from then on it starts at its parent in every spawn.
    std::array<bool, kEftElements> startsAtParent{};
};

struct EffectElement {
    SEftElement p;  // the template element's values, changed as the element runs
    EffectTemplate* source = nullptr;
    std::int32_t index = 0;  // in the template
    EffectInstance* instance = nullptr;
    EffectElement* parent = nullptr;
    std::uint32_t parentGeneration = 0;
    std::uint32_t generation = 0;  // raised whenever the element goes back to the pool
    std::int32_t totalLife = 0;
    std::int32_t startDelay = 0;
    std::int32_t frameCounter = 0;
    D3DXVECTOR3 scale{1, 1, 1};
    D3DXMATRIX matrix;
    float speedFactor = 1;
    std::uint32_t diffuse = 0xFFFFFFFF;
    std::uint32_t specular = 0;
    D3DXVECTOR3 turnAngles{0, 0, 0};
    bool finished = false;
    bool stepped = false;
    std::vector<SEffectVertex> vertices;
    EffectElement* prev = nullptr;
    EffectElement* next = nullptr;

    bool Waiting() const { return startDelay != 0 || p.randomDelay != 0; }
};

struct EffectMeshEntry {
    CModelNode* node = nullptr;
    CMesh* mesh = nullptr;
    CHierarchy* skeleton = nullptr;
    CMotion* motion = nullptr;
};

class CEffectSys : public TSingleton<CEffectSys> {
public:
    static constexpr int kTemplates = 75;
    static constexpr int kPoolSize = 2048;
    static constexpr int kInstances = 256;
    static constexpr std::uint32_t kStepMs = 10;
    static const char* const s_templateNames[kTemplates];

    CEffectSys();
    virtual ~CEffectSys();
    CEffectSys(const CEffectSys&) = delete;
    CEffectSys& operator=(const CEffectSys&) = delete;

    virtual void Init();
    // Init without files: the pool linked and every id free, the templates
    // and tables left as they are (for templates given from memory).
    void InitEmpty();
    virtual void Update();
    virtual void Render(int pass);
    virtual void ReleaseAll();

    // The new instance id, or -1 when every id is in use or the pool is
    // full before the first element of a template that has one.
    std::int32_t CreateInstance(std::int32_t effectId, const D3DXVECTOR3& position, const D3DXVECTOR3& rotation,
                                const D3DXVECTOR3& scale, std::uint64_t owner, std::uint8_t pass, bool ownCamera,
                                const D3DXMATRIX* view, const D3DXMATRIX* projection);
    bool SetInstanceTransform(std::int32_t id, std::uint64_t owner, const D3DXVECTOR3& position,
                              const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale);
    bool SetInstanceViewport(std::int32_t id, std::uint64_t owner, const RECT& rect);
    void StopByOwner(std::uint64_t owner);
    bool IsInstanceFinished(std::uint64_t owner) const;
    void StopAll();
    std::int32_t StartViewerEffect();

    // One update step, whatever the clock says.
    void UpdateElements();

    // Reading and loading, public for the tools and the fuzz target.
    bool LoadTemplate(const std::string& name, int id);
    bool LoadTemplateFromMemory(std::span<const std::uint8_t> bytes, int id);
    // 0, or E_FAIL when a list is missing.
    std::uint32_t LoadLists();
    void SetTexture(int index, TextureHandle handle);

    int GetRunningCount() const { return m_runningCount; }
    std::size_t GetActiveIdCount() const { return m_activeIds.size(); }
    std::size_t GetFreeIdCount() const { return m_freeIds.size(); }
    std::int32_t GetNextFreeId() const { return m_freeIds.empty() ? -1 : m_freeIds.back(); }
    bool IsPoolLinked() const { return m_poolLinked; }
    const EffectInstance& GetInstanceRecord(int id) const { return m_instances[id]; }
    const EffectTemplate& GetTemplate(int id) const;
    int GetTextureCount() const { return m_textureCount; }
    int GetMeshCount() const { return m_meshCount; }
    // The running elements in list order.
    template <class F>
    void ForEachRunning(F&& f) const
    {
        for (const EffectElement* e = m_sentinel.next; e != &m_sentinel; e = e->next)
            f(*e);
    }
    const D3DXVECTOR3& GetViewerPosition() const { return m_viewerPosition; }

    // Element behaviour (public so that it can be followed step by step).
    void SpawnTemplate(EffectInstance& instance, EffectTemplate& source);
    void SpawnElement(EffectInstance& instance, EffectTemplate& source, int index, std::int32_t delay,
                      EffectElement* parent);
    void InitElement(EffectElement& e, EffectTemplate& source, int index);
    void UpdateElement(EffectElement& e);
    void DrawElement(EffectElement& e, platform::D3D9Device* device);
    TextureHandle FrameTexture(const EffectElement& e) const;

private:
    // A template file read and checked, not yet installed.
    struct ParsedTemplate {
        bool read = false;
        bool ok = false;
        std::unique_ptr<SEftFile> file;
        std::string error;
        std::vector<std::string> clamped;
    };
    static ParsedTemplate ParseTemplate(std::span<const std::uint8_t> bytes);
    bool InstallTemplate(const ParsedTemplate& parsed, int id);
    // Logs what reading template `id` found; true when it can be installed.
    static bool ReportTemplate(int id, bool ok, const std::string& error, const std::vector<std::string>& clamped);
    void StoreTemplate(int id, const SEftFile& file);
    void LoadTemplates();

    void LinkPool();
    // The next free element, or nullptr when the pool is full or unlinked.
    EffectElement* TakeElement();
    bool HasFreeElement() const { return m_free || (m_poolLinked && m_poolMade < kPoolSize); }
    EffectTemplate& TemplateSlot(int id);
    void ResetIds();
    void FreeElement(EffectElement* e);
    void ReleaseMeshes();
    bool ParentAlive(const EffectElement& e) const;
    void ApplyInstanceWorld(EffectInstance& instance);

    EffectElement m_sentinel;
    EffectElement* m_free = nullptr;
    std::unique_ptr<EffectInstance[]> m_instances;
    int m_runningCount = 0;
    // A slot is made when a template is first stored (by the thread that
    // read its file) or started: the 75 slots of 64 KB each, all made by
    // the constructor, were 5 MB written before the window opened.
    std::array<std::unique_ptr<EffectTemplate>, kTemplates> m_templates;
    std::array<EffectMeshEntry, kEftTableSize> m_meshes{};
    int m_meshCount = 0;
    std::array<TextureHandle, kEftTableSize> m_textures{};
    int m_textureCount = 0;
    // Room for the whole pool, its elements made in order as the free list
    // runs dry: a freed element is taken before any not yet made, as if all
    // had been linked in order from the start. Made all at once they were
    // 4 MB written that the login never uses.
    EffectElement* m_pool = nullptr;
    int m_poolMade = 0;
    std::uint32_t m_updateStamp = 0;
    std::vector<std::int32_t> m_freeIds;
    std::vector<std::int32_t> m_activeIds;
    bool m_poolLinked = false;
    D3DXVECTOR3 m_viewerPosition{0, 0, 0};
    D3DXVECTOR3 m_viewerRotation{0, 0, 0};
    D3DXVECTOR3 m_viewerScale{1, 1, 1};
    // A ring's segments as one triangle list, kept between draws.
    std::vector<SEffectVertex> m_ringTriangles;
};

// Helpers of the element rules, on the global random generator.
float EffectRandomRange(float a, float b);
float EffectRandomScale(float v);
void EffectRotateDirection(D3DXVECTOR3& v, float a, float b, float c);
D3DXVECTOR3 EffectRandomOffset(const D3DXVECTOR3& angles, float nearDistance, float farDistance);
// The value of channel c at life fraction x by its curve, or by its line.
float EffectCurve(const SEftChannel& c, float x);
float EffectLine(const SEftChannel& c, float x);
float EffectFactor(const SEftChannel& c, float value);

class CBoneAttachTable : public TSingleton<CBoneAttachTable> {
public:
    virtual ~CBoneAttachTable();
};
