/*
 * Plays effects built from template files: each file becomes a table of element descriptions, and
 * starting an instance copies the root elements out of a fixed pool into one linked running list.
 * Update steps that list at a fixed interval; a step ages, moves and colours the elements, spawns
 * children from the template, and hands dead elements back to the pool and idle instance ids back
 * to the free list. Render walks the same list and draws the elements whose instance belongs to
 * the given pass. Init or InitEmpty comes first, because they link the pool and fill the list of
 * free ids. Elements keep plain pointers to their instance, template and parent, so a parent is
 * checked by its generation number before use.
 */
#include "world/EffectSys.h"

#include "System/ArcFile.h"
#include "System/CameraMgr.h"
#include "System/LogMgr.h"
#include "System/Hierarchy.h"
#include "System/Model.h"
#include "System/Motion.h"
#include "System/PackFile.h"
#include "System/RenderStateBatchMgrD3D.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "platform/Spread.h"
#include "platform/Window.h"
#include "world/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

constexpr float kDegToRad = 0.017453292f;
// The HRESULT value E_FAIL. LoadLists returns it when a list cannot be read, and Init goes on to
// load templates only after a 0.
constexpr std::uint32_t kEFail = 0x80004005u;
// Has to match the field order of SEffectVertex: position, diffuse, specular, one texture
// coordinate pair. DrawPrimitiveUP gets the raw structs and relies on this to find the fields.
constexpr std::uint32_t kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

std::uint32_t Random() { return static_cast<std::uint32_t>(GlobalRandom()()); }

// A float from a file as an integer: NaN and values out of range give 0.
std::int32_t Trunc(float f)
{
    // Written as a negation because both comparisons are false for NaN, which then takes this
    // branch. The upper bound is excluded since 2147483648 does not fit, and casting a float out
    // of range is undefined.
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return 0;
    return static_cast<std::int32_t>(f);
}

// (random mod s) - (random mod s), with s as an unsigned number.
std::int32_t RandomSpread(std::int32_t s)
{
    // The callers test for zero first, as the remainder by zero is undefined. For a positive s the
    // result lies between -(s - 1) and s - 1 and small values are the most likely: with s = 10,
    // draws of 3 and 7 wrap to 0xFFFFFFFC, which reads back as -4.
    const auto us = static_cast<std::uint32_t>(s);
    const std::uint32_t a = Random() % us;
    const std::uint32_t b = Random() % us;
    return static_cast<std::int32_t>(a - b);
}

// Despite the name the range is -32767 to 32767, so callers divide by 32767. One draw supplies
// both terms, bits 17 to 31 minus bits 2 to 16, which makes values near 0 more likely than the
// extremes.
float RandomUnit()
{
    const std::uint32_t r = Random();
    return float(std::int32_t(r >> 17) - std::int32_t((r >> 2) & 0x7FFF));
}

// Builds three perpendicular unit axes: d along v, p1 level and across it, p2 completing the set.
// v must not be zero, since it would give no direction to build on.
void MakeBasis(const D3DXVECTOR3& v, D3DXVECTOR3& d, D3DXVECTOR3& p1, D3DXVECTOR3& p2)
{
    D3DXVec3Normalize(&d, &v);
    D3DXVECTOR3 h(0, 1, 0);
    // A vertical v is parallel to the usual up vector and their cross product would vanish, so a
    // sideways helper takes its place. For v = (0, 2, 0), h becomes (-1, 0, 0) and p1 comes out as
    // (0, 0, -1).
    if (d.x == 0 && d.z == 0) {
        const D3DXVECTOR3 side(-d.y, 0, 0);
        D3DXVec3Normalize(&h, &side);
    }
    D3DXVECTOR3 cross;
    D3DXVec3Cross(&cross, &h, &d);
    D3DXVec3Normalize(&p1, &cross);
    D3DXVec3Cross(&p2, &d, &p1);
}

// Turns start by a about p1, then b about p2, then c about d, in degrees, and writes the result to
// v. The three axes are taken from basisOf once and do not move with the earlier turns, so c
// swings a direction that a or b has already tilted.
void TurnAbout(D3DXVECTOR3& v, const D3DXVECTOR3& basisOf, const D3DXVECTOR3& start, float a, float b, float c)
{
    D3DXVECTOR3 d, p1, p2;
    MakeBasis(basisOf, d, p1, p2);
    D3DXMATRIX ra, rb, rc, m;
    D3DXMatrixRotationAxis(&ra, &p1, a * kDegToRad);
    D3DXMatrixRotationAxis(&rb, &p2, b * kDegToRad);
    D3DXMatrixRotationAxis(&rc, &d, c * kDegToRad);
    D3DXMatrixMultiply(&m, &ra, &rb);
    D3DXMatrixMultiply(&m, &m, &rc);
    D3DXVec3TransformNormal(&v, &start, &m);
}

// Vectors are rows here, so the leftmost matrix acts first: scale, then rotate, then move. The
// rotation is in radians, with x as pitch, y as yaw and z as roll.
D3DXMATRIX Compose(const D3DXVECTOR3& scale, const D3DXVECTOR3& rotation, const D3DXVECTOR3& position)
{
    D3DXMATRIX s, r, t, m;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
    D3DXMatrixRotationYawPitchRoll(&r, rotation.y, rotation.x, rotation.z);
    D3DXMatrixTranslation(&t, position.x, position.y, position.z);
    D3DXMatrixMultiply(&m, &s, &r);
    D3DXMatrixMultiply(&m, &m, &t);
    return m;
}

D3DXVECTOR3 TranslationOf(const D3DXMATRIX& m) { return {m(3, 0), m(3, 1), m(3, 2)}; }

// The rotation of a matrix that may also scale: its rows made unit long.
D3DXMATRIX RotationPart(const D3DXMATRIX& m)
{
    D3DXMATRIX r;
    for (int row = 0; row < 3; ++row) {
        const D3DXVECTOR3 axis(m(row, 0), m(row, 1), m(row, 2));
        D3DXVECTOR3 unit;
        D3DXVec3Normalize(&unit, &axis);
        r(row, 0) = unit.x;
        r(row, 1) = unit.y;
        r(row, 2) = unit.z;
    }
    return r;
}

// Packs the four channels as ARGB. Values above 255 wrap instead of saturating: 300.7 becomes 300
// and then 44, and -1 becomes 255.
std::uint32_t Colour(float a, float r, float g, float b)
{
    const auto byte = [](float v) { return std::uint32_t(Trunc(v)) & 0xFF; };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Lets CreateInstance tell a template that has nothing to show from one that found the pool full.
// It applies the same kind and copy tests to the roots as SpawnElement does.
bool ShowsSomething(const EffectTemplate& t)
{
    for (std::int32_t k = 0; k < t.file.links.rootCount; ++k) {
        const SEftElement& e = t.file.elements[t.file.links.roots[k]];
        if (e.kind >= 0 && e.kind <= 2 && e.copies > 0)
            return true;
    }
    return false;
}

// Takes 64 bits so that callers can add and negate without overflow. The floor is 1 because a life
// of 0 marks an element as ended.
std::int32_t ClampLife(std::int64_t life)
{
    return std::int32_t(std::clamp<std::int64_t>(life, 1, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// The position in this table is the effect id that callers pass to CreateInstance, so entries must
// keep their places. A name may appear twice, as hanabira_1.eft does; each id then gets its own
// copy of the template.
const char* const CEffectSys::s_templateNames[kTemplates] = {
    "yuanpan.eft",       "xingxing.eft",    "huicheng.eft",      "light2.eft",        "stage_3_light.eft",
    "wall_light.eft",    "light_left.eft",  "light_right.eft",   "light_r.eft",       "",
    "yuanpan_r.eft",     "yuanpan_g.eft",   "yuanpan_b.eft",     "",                  "",
    "snow.eft",          "grav_1.eft",      "grav_2.eft",        "grav_3.eft",        "100combo.eft",
    "200combo.eft",      "300combo.eft",    "400combo.eft",      "500combo.eft",      "aurora_s4.eft",
    "hanabira.eft",      "finish_hb.eft",   "finished.eft",      "kl_o.eft",          "hotaru.eft",
    "lx4.eft",           "kikkai_3.eft",    "aurora_j1.eft",     "texiao1.eft",       "texiao2.eft",
    "texiao3.eft",       "hotaru_1.eft",    "texiao_5.eft",      "flash1.eft",        "flash2.eft",
    "shedeng.eft",       "aurora_j2.eft",   "shedeng1.eft",      "kuanghuan.eft",     "kuanghuan1.eft",
    "kuanghuan2.eft",    "bgl.eft",         "gravcolor_r.eft",   "gravcolor_b.eft",   "stagelightb.eft",
    "aurora s5.eft",     "ground light.eft", "booklight.eft",    "fire3.eft",         "huacheguang.eft",
    "sunlight.eft",      "lovers.eft",      "matchlight.eft",    "edge4.eft",         "power_b.eft",
    "edge2.eft",         "bubble.eft",      "BODY_1.eft",        "BODY_1sc0.eft",     "BODY_1sc.eft",
    "BODY_2.eft",        "power_r.eft",     "power_y.eft",       "body_star.eft",     "snow_bg.eft",
    "cheng_bg.eft",      "snow_bg1.eft",    "boom.eft",          "hanabira_1.eft",    "hanabira_1.eft",
};

// Picks one of 101 evenly spaced values with both ends included: between 10 and 20, a remainder of
// 50 gives 15. A draw is used up even when a equals b, and a may be the larger one.
float EffectRandomRange(float a, float b) { return a + float(Random() % 101) * (b - a) * 0.01f; }

// Gives a random factor around 1 for a spread v, so 0.5 yields 0.5 to 1.5. A spread of 0 returns 1
// without using up a random number.
float EffectRandomScale(float v)
{
    if (v == 0)
        return 1;
    const float f = 1 + RandomUnit() * v / 32767.0f;
    return f < 0 ? 1 / f : f;
}

// Tilts v by a and b about axes across its own direction, then turns the result by c about the old
// direction, all in degrees. The length is kept. A zero vector is left alone, as it has no
// direction to build axes from.
void EffectRotateDirection(D3DXVECTOR3& v, float a, float b, float c)
{
    if ((a == 0 && b == 0 && c == 0) || D3DXVec3LengthSq(&v) == 0)
        return;
    // v is both the source of the axes and the output, so its old value is held in a copy.
    const D3DXVECTOR3 copy = v;
    TurnAbout(v, copy, copy, a, b, c);
}

// Picks a random point in a cone around +Z, at a distance between the two given. The angles are
// full widths in degrees: 90 spreads from -45 to 45.
D3DXVECTOR3 EffectRandomOffset(const D3DXVECTOR3& angles, float nearDistance, float farDistance)
{
    const float a = EffectRandomRange(-angles.x / 2, angles.x / 2);
    const float b = EffectRandomRange(-angles.y / 2, angles.y / 2);
    const float c = EffectRandomRange(-angles.z / 2, angles.z / 2);
    const D3DXVECTOR3 forward(0, 0, 1);
    // With only the z angle set the turn is about +Z, which would leave a start along +Z where it
    // is. Starting from +Y makes the points spread over an arc in the XY plane instead.
    const D3DXVECTOR3 start = angles.x == 0 && angles.y == 0 && angles.z != 0 ? D3DXVECTOR3(0, 1, 0) : forward;
    D3DXVECTOR3 v;
    TurnAbout(v, forward, start, a, b, c);
    return v * EffectRandomRange(nearDistance, farDistance);
}

// Reads a curve at x, the part of the life already used. Key times are divided by 480, and values
// run downwards: 0 stands for 1 and 462 for 0. With keys (0, 462) and (480, 0), x = 0.25 gives
// 0.25. Outside the keys the result is 0.
float EffectCurve(const SEftChannel& c, float x)
{
    for (int i = 0; i + 1 < c.keyCount; ++i) {
        const float t0 = c.keys[i].time / 480.0f, t1 = c.keys[i + 1].time / 480.0f;
        // The half-open test skips a pair of keys with equal times, so the division below cannot
        // be by zero. It also means that x = 1 with a last key at 480 matches no pair and gives 0.
        if (t0 <= x && x < t1) {
            const float v0 = 1 - c.keys[i].value / 462.0f, v1 = 1 - c.keys[i + 1].value / 462.0f;
            return v0 + (v1 - v0) * (x - t0) / (t1 - t0);
        }
    }
    return 0;
}

// Runs straight from the first key's value at x = 0 to the second's at x = 1. Key times and the
// key count play no part, and unlike EffectCurve it reaches its end value at x = 1.
float EffectLine(const SEftChannel& c, float x)
{
    const float v0 = 1 - c.keys[0].value / 462.0f, v1 = 1 - c.keys[1].value / 462.0f;
    return v0 + x * (v1 - v0);
}

// Turns a curve value into a multiplier, with 0.5 meaning no change. The upper half grows in a
// straight line and the lower half is its reciprocal: for a range of 0 to 6, a value of 1 gives
// 2.5 and a value of 0 gives 0.4.
float EffectFactor(const SEftChannel& c, float value)
{
    const float h = (c.maximum - c.minimum) / 2;
    if (value < 0.5f) {
        // The denominator can reach zero only when maximum is below minimum, which makes h
        // negative.
        const float denominator = (0.5f - value) * h + 1;
        return denominator == 0 ? value : 1 / denominator;
    }
    return (value - 0.5f) * h + 1;
}

// The pool is raw memory at this point. Its elements are constructed one at a time by TakeElement,
// so a large pool costs nothing until it is used.
CEffectSys::CEffectSys()
    : m_instances(std::make_unique<EffectInstance[]>(kInstances)),
      m_pool(std::allocator<EffectElement>().allocate(kPoolSize))
{
    // The running list is a ring closed by the sentinel, so linking and unlinking need no null
    // tests. It has to be closed here already, because Init starts by walking it in StopAll.
    m_sentinel.prev = m_sentinel.next = &m_sentinel;
    for (int i = 0; i < kInstances; ++i)
        m_instances[i].id = i;
}

CEffectSys::~CEffectSys()
{
    // Only the first m_poolMade elements were ever constructed; the rest is raw memory and must
    // not be destroyed.
    std::destroy_n(m_pool, m_poolMade);
    std::allocator<EffectElement>().deallocate(m_pool, kPoolSize);
}

// The caller keeps id between 0 and kTemplates - 1. A slot nobody has filled reads as one shared
// default template, so looking does not allocate.
const EffectTemplate& CEffectSys::GetTemplate(int id) const
{
    static const EffectTemplate kUnmade;
    return m_templates[id] ? *m_templates[id] : kUnmade;
}

// A slot keeps its address once made, and reloading writes into the same object. Running elements
// depend on this, since they hold a pointer to their template.
EffectTemplate& CEffectSys::TemplateSlot(int id)
{
    if (!m_templates[id])
        m_templates[id] = std::make_unique<EffectTemplate>();
    return *m_templates[id];
}

void CEffectSys::Init()
{
    // Whatever runs now is dropped cleanly before the pool is linked again.
    StopAll();
    // Until LinkPool runs, TakeElement has nothing to hand out. If a list fails to load the pool
    // stays this way, and no element can start.
    m_poolLinked = false;
    m_free = nullptr;
    SetArcFolder("Datas\\3DEft.bin");
    if (LoadLists() == 0) {
        LinkPool();
        LoadTemplates();
    }
    // The first step is timed from here and not from before the loading.
    if (const CFrameTimer* timer = CFrameTimer::GetInstance())
        m_updateStamp = timer->GetNow();
    ResetIds();
}

// Makes the system ready without reading any files; templates can then come from
// LoadTemplateFromMemory and textures from SetTexture. StopAll has already refilled the ids.
void CEffectSys::InitEmpty()
{
    StopAll();
    LinkPool();
    if (const CFrameTimer* timer = CFrameTimer::GetInstance())
        m_updateStamp = timer->GetNow();
}

// Rebuilds the free list from all the elements constructed so far. The running list is simply
// forgotten without raising generations, so the callers have it emptied beforehand.
void CEffectSys::LinkPool()
{
    m_sentinel.prev = m_sentinel.next = &m_sentinel;
    m_runningCount = 0;
    m_free = nullptr;
    // Free elements form a stack linked through prev alone. Counting down leaves element 0 on top.
    for (int i = m_poolMade - 1; i >= 0; --i) {
        EffectElement& e = m_pool[i];
        e.vertices.clear();
        e.next = nullptr;
        e.prev = m_free;
        m_free = &e;
    }
    m_poolLinked = true;
}

// Reuses a returned element first and constructs a new one only when none is waiting. Returns null
// when the pool is not linked or is used up. Elements do not move, so pointers to them stay valid.
EffectElement* CEffectSys::TakeElement()
{
    if (EffectElement* e = m_free) {
        m_free = e->prev;
        return e;
    }
    if (!m_poolLinked || m_poolMade == kPoolSize)
        return nullptr;
    return std::construct_at(m_pool + m_poolMade++);
}

// Filled from the highest id down because CreateInstance takes from the back, so ids are handed
// out as 0, 1, 2.
void CEffectSys::ResetIds()
{
    m_activeIds.clear();
    m_freeIds.clear();
    for (int id = kInstances - 1; id >= 0; --id)
        m_freeIds.push_back(id);
}

namespace {

// Threads that read template files beside the caller's.
constexpr std::size_t kReadHelpers = 3;

} // namespace

// read tells that there were bytes to look at, and ok that ReadEftFile accepted them;
// InstallTemplate needs both.
CEffectSys::ParsedTemplate CEffectSys::ParseTemplate(std::span<const std::uint8_t> bytes)
{
    ParsedTemplate parsed;
    parsed.read = true;
    parsed.file = std::make_unique<SEftFile>();
    parsed.ok = ReadEftFile(bytes, *parsed.file, parsed.error, parsed.clamped);
    return parsed;
}

// A refused file is logged and gives false. Clamped values are logged too, but the template still
// counts as good.
bool CEffectSys::ReportTemplate(int id, bool ok, const std::string& error, const std::vector<std::string>& clamped)
{
    if (!ok) {
        LOG_EVENT(1, ("effect template " + std::to_string(id) + " refused: " + error).c_str());
        return false;
    }
    if (!clamped.empty()) {
        std::string values;
        for (const std::string& c : clamped)
            values += (values.empty() ? "" : ", ") + c;
        LOG_EVENT(1, ("effect template " + std::to_string(id) + " clamped: " + values).c_str());
    }
    return true;
}

// LoadTemplates calls this from several threads at once, which works because each call there has
// its own id and so its own slot. The startsAtParent marks belong to the old content and are
// cleared with it.
void CEffectSys::StoreTemplate(int id, const SEftFile& file)
{
    EffectTemplate& t = TemplateSlot(id);
    t.file = file;
    t.loaded = true;
    t.startsAtParent = {};
}

// The id and read tests come before ReportTemplate, so a result that was not read leaves no log
// entry. The viewer transform ends up being that of the last template installed.
bool CEffectSys::InstallTemplate(const ParsedTemplate& parsed, int id)
{
    if (id < 0 || id >= kTemplates || !parsed.read || !ReportTemplate(id, parsed.ok, parsed.error, parsed.clamped))
        return false;
    StoreTemplate(id, *parsed.file);
    m_viewerPosition = parsed.file->viewerPosition;
    m_viewerRotation = parsed.file->viewerRotation;
    m_viewerScale = parsed.file->viewerScale;
    return true;
}

bool CEffectSys::LoadTemplateFromMemory(std::span<const std::uint8_t> bytes, int id)
{
    if (id < 0 || id >= kTemplates)
        return false;
    return InstallTemplate(ParseTemplate(bytes), id);
}

bool CEffectSys::LoadTemplate(const std::string& name, int id)
{
    std::vector<std::uint8_t> bytes;
    if (!CPackFile::ReadWhole(name, bytes) || !LoadTemplateFromMemory(bytes, id)) {
        platform::ShowMessageBox("error", "Load Eft File Failed!");
        return false;
    }
    return true;
}

void CEffectSys::LoadTemplates()
{
    // The files are read and checked side by side, each into a scratch copy
    // and from there into its own slot when it is good; what is logged and
    // shown, and the viewer transform of the last good one, follow in id
    // order, as when each is loaded in turn. Scratch copies go from file to
    // file, so no thread makes fresh memory for each.
    struct Scratch {
        std::vector<std::uint8_t> bytes;
        SEftFile file;
    };
    // One record per id, so the threads write to different records without a lock and the loop at
    // the end can go through them in order.
    struct Outcome {
        bool read = false;
        bool ok = false;
        std::string error;
        std::vector<std::string> clamped;
        D3DXVECTOR3 viewer[3];
    };
    std::vector<Outcome> outcomes(kTemplates);
    std::vector<std::unique_ptr<Scratch>> spare;
    std::mutex spareLock;
    const std::string folder = GetArcFolder();
    platform::Spread(kTemplates, kReadHelpers, [&](std::size_t id) {
        if (!*s_templateNames[id])
            return;
        // Checked on the thread that is about to read, so that a helper looks in the same folder
        // as the caller.
        if (GetArcFolder() != folder)
            SetArcFolder(folder);
        std::unique_ptr<Scratch> scratch;
        {
            // The lock covers just the hand-over of a scratch copy. Reading and parsing happen
            // outside it, or the threads would wait for one another.
            const std::lock_guard lock(spareLock);
            if (!spare.empty()) {
                scratch = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (!scratch)
            scratch = std::make_unique<Scratch>();
        Outcome& o = outcomes[id];
        if (CPackFile::ReadWhole(s_templateNames[id], scratch->bytes)) {
            o.read = true;
            // The copy may still hold the previous file, whose values must not show through where
            // this one sets nothing.
            scratch->file = SEftFile{};
            o.ok = ReadEftFile(scratch->bytes, scratch->file, o.error, o.clamped);
            if (o.ok) {
                StoreTemplate(int(id), scratch->file);
                o.viewer[0] = scratch->file.viewerPosition;
                o.viewer[1] = scratch->file.viewerRotation;
                o.viewer[2] = scratch->file.viewerScale;
            }
        }
        const std::lock_guard lock(spareLock);
        spare.push_back(std::move(scratch));
    });
    for (int id = 0; id < kTemplates; ++id) {
        const Outcome& o = outcomes[id];
        if (!*s_templateNames[id])
            continue;
        if (!o.read || !ReportTemplate(id, o.ok, o.error, o.clamped)) {
            platform::ShowMessageBox("error", "Load Eft File Failed!");
            continue;
        }
        m_viewerPosition = o.viewer[0];
        m_viewerRotation = o.viewer[1];
        m_viewerScale = o.viewer[2];
    }
}

// Fills the mesh table, then the texture table. Old entries are released only once the matching
// list has been read, so a list that cannot be read leaves its own table as it was.
std::uint32_t CEffectSys::LoadLists()
{
    std::vector<std::uint8_t> bytes;
    if (!CPackFile::ReadWhole("xmesh\\list.txt", bytes))
        return kEFail;
    ReleaseMeshes();
    CResourceMgr* resources = CResourceMgr::GetInstance();
    for (const std::string& w : ReadEffectList(bytes)) {
        // A blank entry still takes an index, because elements refer to meshes by their position
        // in the list. The texture table below works the same way.
        EffectMeshEntry& entry = m_meshes[m_meshCount++];
        if (w.empty() || !resources)
            continue;
        const std::string base = "Datas\\3DEft\\" + w;
        entry.mesh = resources->LoadMesh(base + ".msh");
        entry.skeleton = resources->LoadHierarchy(base + ".hrc");
        entry.motion = resources->LoadMotion(base + ".mot");
        // The motion is optional, but without both mesh and skeleton no node is made and
        // DrawElement draws nothing for this index.
        if (entry.mesh && entry.skeleton) {
            entry.node = CreateModel(entry.mesh, entry.skeleton, 0);
            entry.node->GetInstance().m_depthWrite = false;
        }
    }

    if (!CPackFile::ReadWhole("generic\\list.txt", bytes))
        return kEFail;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    for (int i = 0; i < m_textureCount; ++i)
        if (m_textures[i] && textures)
            textures->Release(m_textures[i]);
    m_textures = {};
    m_textureCount = 0;
    for (const std::string& w : ReadEffectList(bytes)) {
        TextureHandle& handle = m_textures[m_textureCount++];
        if (w.empty() || !textures)
            continue;
        // The first extension that gives a handle wins. If none does the handle stays 0, and
        // elements using it are drawn in their plain colour.
        for (const char* ext : {".dds", ".tga", ".bmp", ".png"})
            if ((handle = textures->Load(w + ext, 1, true, false)) != 0)
                break;
    }
    return 0;
}

// Indexes outside the table are ignored. Raising the count makes FrameTexture accept the new
// index. The handle joins the table, which LoadLists releases when it next replaces it.
void CEffectSys::SetTexture(int index, TextureHandle handle)
{
    if (index < 0 || index >= kEftTableSize)
        return;
    m_textures[index] = handle;
    m_textureCount = std::max(m_textureCount, index + 1);
}

// The node goes before the mesh, skeleton and motion it was built on. Clearing the entry means a
// second call finds nothing left to release.
void CEffectSys::ReleaseMeshes()
{
    for (EffectMeshEntry& entry : m_meshes) {
        delete entry.node;
        for (IResource* r : {static_cast<IResource*>(entry.mesh), static_cast<IResource*>(entry.skeleton),
                             static_cast<IResource*>(entry.motion)})
            if (r)
                ReleaseResource(r);
        entry = {};
    }
    m_meshCount = 0;
}

void CEffectSys::ReleaseAll() { ReleaseMeshes(); }

// The instance keeps its rotation in degrees, while Compose takes radians. Has to run after any
// change to scale, rotation or position, since elements read only the finished matrix.
void CEffectSys::ApplyInstanceWorld(EffectInstance& instance)
{
    instance.world = Compose(instance.scale, instance.rotation * 0.0174533f, instance.position);
}

// Returns the id of the new instance, or -1 when no id is free or the pool had no room for it.
// owner is the caller's own tag; the later calls use it to find or check the instance.
std::int32_t CEffectSys::CreateInstance(std::int32_t effectId, const D3DXVECTOR3& position,
                                        const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale, std::uint64_t owner,
                                        std::uint8_t pass, bool ownCamera, const D3DXMATRIX* view,
                                        const D3DXMATRIX* projection)
{
    if (m_freeIds.empty())
        return -1;
    const std::int32_t id = m_freeIds.back();
    m_freeIds.pop_back();
    m_activeIds.push_back(id);
    EffectInstance& instance = m_instances[id];
    instance.id = id;
    instance.pass = pass;
    instance.owner = owner;
    instance.ownCamera = ownCamera;
    instance.view = ownCamera && view ? *view : D3DXMATRIX();
    instance.projection = ownCamera && projection ? *projection : D3DXMATRIX();
    instance.fullScreen = true;
    instance.viewport = {};
    instance.position = position;
    instance.rotation = rotation;
    instance.scale = scale;
    ApplyInstanceWorld(instance);
    // An effect id outside the table still yields an instance, though without elements. The next
    // step finds nothing alive in it and takes the id back.
    if (effectId < 0 || effectId >= kTemplates)
        return id;
    EffectTemplate& source = TemplateSlot(effectId);
    // Compared after spawning to see whether any element got in. An effect that only partly fits
    // counts as started and keeps what it has.
    const int before = m_runningCount;
    SpawnTemplate(instance, source);
    // An effect that would show something but found the pool full did not
    // start: its id goes back at once and the caller hears of it.
    if (m_runningCount == before && ShowsSomething(source) && (m_runningCount >= kPoolSize || !HasFreeElement())) {
        // The id is still the last one in the list, since spawning does not touch the id lists.
        m_activeIds.pop_back();
        m_freeIds.push_back(id);
        instance.owner = 0;
        return -1;
    }
    return id;
}

// Ids are reused, so the owner must match as well; a caller holding an old id cannot move an
// instance that has since gone to someone else. Elements take up the new matrix at their next
// step.
bool CEffectSys::SetInstanceTransform(std::int32_t id, std::uint64_t owner, const D3DXVECTOR3& position,
                                      const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale)
{
    if (id < 0 || id >= kInstances || m_instances[id].owner != owner)
        return false;
    EffectInstance& instance = m_instances[id];
    instance.position = position;
    instance.rotation = rotation;
    instance.scale = scale;
    ApplyInstanceWorld(instance);
    return true;
}

// Confines drawing to a rectangle until the id is handed out again, when CreateInstance goes back
// to the full screen.
bool CEffectSys::SetInstanceViewport(std::int32_t id, std::uint64_t owner, const RECT& rect)
{
    if (id < 0 || id >= kInstances || m_instances[id].owner != owner)
        return false;
    m_instances[id].viewport = rect;
    m_instances[id].fullScreen = false;
    return true;
}

// Takes an element out of the running list and puts it on the free stack. Both neighbours are
// joined before prev is reused as the stack link, so that order must stay.
void CEffectSys::FreeElement(EffectElement* e)
{
    --m_runningCount;
    e->vertices.clear();
    e->prev->next = e->next;
    e->next->prev = e->prev;
    e->next = nullptr;
    e->instance = nullptr;
    e->parent = nullptr;
    // Children may still point here. The new generation no longer matches the one they noted, so
    // ParentAlive turns false even after the slot is reused.
    ++e->generation;
    e->prev = m_free;
    m_free = e;
}

// Ends every running element of every instance with this owner. The instance ids are not returned
// here but by the next UpdateElements, which finds them without living elements.
void CEffectSys::StopByOwner(std::uint64_t owner)
{
    for (EffectElement* e = m_sentinel.next; e != &m_sentinel;) {
        // FreeElement clears next, so it is read beforehand.
        EffectElement* const next = e->next;
        if (e->instance->owner == owner)
            FreeElement(e);
        e = next;
    }
}

// Elements still waiting out a delay count as running. An owner without any elements, even one
// that never started, counts as finished.
bool CEffectSys::IsInstanceFinished(std::uint64_t owner) const
{
    for (const EffectElement* e = m_sentinel.next; e != &m_sentinel; e = e->next)
        if (e->instance->owner == owner)
            return false;
    return true;
}

void CEffectSys::StopAll()
{
    while (m_sentinel.next != &m_sentinel)
        FreeElement(m_sentinel.next);
    // No element refers to an instance any more, so all ids can be handed out afresh.
    ResetIds();
}

// Starts effect 3 with the transform left by the last template that loaded well, under owner 0 and
// in pass 0.
std::int32_t CEffectSys::StartViewerEffect()
{
    return CreateInstance(3, m_viewerPosition, m_viewerRotation, m_viewerScale, 0, 0, false, nullptr, nullptr);
}

// Makes at most one step per call, however much time has passed, so a long frame delays the
// effects instead of making them jump. Without a timer nothing advances.
void CEffectSys::Update()
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    if (timer && CTimer::HasElapsed(*timer, m_updateStamp, kStepMs, 1))
        UpdateElements();
}

// One step for the whole running list. New children are linked at the tail, so they get their
// first step in this same walk, after their parent.
void CEffectSys::UpdateElements()
{
    std::array<int, kInstances> alive{};
    for (EffectElement* e = m_sentinel.next; e != &m_sentinel;) {
        UpdateElement(*e);
        // Read after the step: children it spawned follow it in the list.
        EffectElement* const next = e->next;
        if (e->p.life == 0) {
            e->finished = true;
            FreeElement(e);
        } else {
            // Counted after the step, so the total holds just the elements that live on in each
            // instance.
            ++alive[e->instance->id];
        }
        e = next;
    }
    std::size_t kept = 0;
    for (const std::int32_t id : m_activeIds) {
        // Kept ids move towards the front of the same array; the write position never passes the
        // read position. An instance with no living element gives its id back here.
        if (alive[id])
            m_activeIds[kept++] = id;
        else
            m_freeIds.push_back(id);
    }
    m_activeIds.resize(kept);
}

// Sorts the template's flat list of parent and child links into a child table per parent, then
// starts the roots. A parent keeps its first kEftMaxChildren children and the rest are dropped.
// Only roots carry a start delay from the file.
void CEffectSys::SpawnTemplate(EffectInstance& instance, EffectTemplate& source)
{
    const SEftLinks& links = source.file.links;
    source.childCount = {};
    for (std::int32_t k = 0; k < links.linkCount; ++k) {
        const std::int32_t parent = links.parents[k];
        if (source.childCount[parent] < kEftMaxChildren)
            source.children[parent][source.childCount[parent]++] = links.children[k];
    }
    for (std::int32_t k = 0; k < links.rootCount; ++k)
        SpawnElement(instance, source, links.roots[k], links.rootDelays[k], nullptr);
}

// Adds the element's copies at the tail of the running list and stops quietly when the pool runs
// out, so some copies may be missing. A child always stands behind its parent, which is why the
// parent's matrix and colour are up to date when the child is stepped.
void CEffectSys::SpawnElement(EffectInstance& instance, EffectTemplate& source, int index, std::int32_t delay,
                              EffectElement* parent)
{
    const SEftElement& t = source.file.elements[index];
    if (t.kind < 0 || t.kind > 2)
        return;
    for (std::int32_t copy = 0; copy < t.copies; ++copy) {
        EffectElement* e = m_runningCount < kPoolSize ? TakeElement() : nullptr;
        if (!e)
            return;
        e->prev = m_sentinel.prev;
        e->next = &m_sentinel;
        m_sentinel.prev->next = e;
        m_sentinel.prev = e;
        ++m_runningCount;
        // Clears parent, parentGeneration and startDelay, so those are set after this call.
        InitElement(*e, source, index);
        e->instance = &instance;
        e->startDelay = delay;
        if (!parent)
            continue;
        e->parent = parent;
        e->parentGeneration = parent->generation;
        // The starting point is the parent's position in its own space, or its place in the world
        // if the template asks for that. The second case also marks the element in the shared
        // template, and the mark lasts until the template is stored again.
        D3DXVECTOR3 base = parent->p.position;
        if (t.fromParentWorld) {
            base = TranslationOf(parent->matrix);
            source.startsAtParent[index] = true;
        }
        if (t.startAtParent || source.startsAtParent[index]) {
            e->p.position = e->p.position + base;
            if (e->p.offsetFar != 0)
                e->p.position = e->p.position + EffectRandomOffset(e->p.offsetAngles, e->p.offsetNear, e->p.offsetFar);
        }
        // The parent's direction is added to the child's own, then turned by a fixed amount and by
        // the spread. By now spreadA and spreadB hold the angles InitElement drew, not the limits
        // from the file.
        if (t.inheritDirection) {
            e->p.direction = e->p.direction + parent->p.direction;
            EffectRotateDirection(e->p.direction, t.inheritTurn.x, t.inheritTurn.y, t.inheritTurn.z);
            EffectRotateDirection(e->p.direction, float(e->p.spreadA), float(e->p.spreadB), 0);
        }
        if (t.parentOrientation) {
            // Only the rotation is used; a scaled parent would otherwise change the length of the
            // direction, and with it the speed.
            const D3DXMATRIX r = RotationPart(parent->matrix);
            const D3DXVECTOR3 d = e->p.direction;
            D3DXVec3TransformNormal(&e->p.direction, &d, &r);
        }
    }
}

// Copies the description into the element, whose p then serves as its live state. Several fields
// change meaning here: delay, speed and spread come in as limits and leave as the values drawn for
// this one element.
void CEffectSys::InitElement(EffectElement& e, EffectTemplate& source, int index)
{
    e.p = source.file.elements[index];
    SEftElement& p = e.p;
    e.source = &source;
    e.index = index;
    e.parent = nullptr;
    e.parentGeneration = 0;
    e.totalLife = 0;
    e.startDelay = 0;
    e.frameCounter = 0;
    e.scale = {1, 1, 1};
    e.speedFactor = 1;
    e.diffuse = 0xFFFFFFFF;
    e.specular = 0;
    e.turnAngles = {0, 0, 0};
    e.finished = false;
    e.stepped = false;
    e.vertices.clear();

    if (p.flags & kEftGeometry) {
        const auto& rect = p.frameRects[p.frame];
        if (p.flags & kEftRing) {
            // Fewer than three segments could not enclose anything. With 3, each spans 120
            // degrees.
            const int segments = std::max(p.ringSegments, 3);
            e.vertices.resize(std::size_t(segments) * 4);
            const float step = 360.0f / float(segments);
            // The sum and difference of sine and cosine turn the point by a further 45 degrees and
            // push it out by the square root of 2: r = 10 at 0 degrees gives (10, y, 10), about
            // 14.14 from the axis.
            const auto point = [](float r, float degrees, float y, float u, float v) {
                const float t = degrees * kDegToRad;
                return SEffectVertex{r * (std::cos(t) - std::sin(t)), y, r * (std::sin(t) + std::cos(t)),
                                     0xFFFFFFFF, 0, u, v};
            };
            const float half = p.ringHeight / 2;
            // Each segment has its own four corners, bottom pair first and then the top pair in
            // reverse. All use the same texture rectangle, so the picture repeats once per
            // segment.
            for (int i = 0; i < segments; ++i) {
                const float a = float(i) * step, b = float(i + 1) * step;
                SEffectVertex* v = &e.vertices[std::size_t(i) * 4];
                v[0] = point(p.ringBottomRadius, a, -half, rect[0], rect[3]);
                v[1] = point(p.ringBottomRadius, b, -half, rect[2], rect[3]);
                v[2] = point(p.ringTopRadius, b, half, rect[2], rect[1]);
                v[3] = point(p.ringTopRadius, a, half, rect[0], rect[1]);
            }
        } else {
            e.vertices.resize(4);
        }
    }

    D3DXMatrixIdentity(&e.matrix);
    // A negative life asks for a loop. -60 becomes 61, and as UpdateElement restarts at 1, a round
    // takes 60 steps unless the variance below changes it.
    if (p.life < 0) {
        p.life = ClampLife(1 - std::int64_t(p.life));
        p.flags |= kEftLoop;
    }
    if (p.lifeVariance != 0) {
        // Keeps the variance below the life: 20 on a life of 10 becomes 9, both draws lie in 0 to
        // 8, and the life ends up between 2 and 18. A life of 1 leaves a variance of 0, which the
        // next test keeps away from the remainder.
        if (p.lifeVariance >= p.life)
            p.lifeVariance = p.life - 1;
        if (p.lifeVariance > 0) {
            const auto v = std::uint32_t(p.lifeVariance);
            const std::int64_t a = Random() % v, b = Random() % v;
            // A variance may not end a life before it starts.
            p.life = ClampLife(std::int64_t(p.life) + a - b);
        }
    }
    // Taken after the variance, since progress through the curves is measured against this value.
    e.totalLife = p.life;
    if (p.randomDelay != 0)
        p.randomDelay = std::int32_t(Random() % std::uint32_t(p.randomDelay));
    // From here on speed is a factor around 1; a spread of 0 in the file gives exactly 1.
    p.speed = EffectRandomScale(p.speed);
    for (int axis = 0; axis < 3; ++axis) {
        // Steps through x, y and z as an array, which relies on their lying next to each other.
        // The jitter is in degrees and the rotation in radians.
        const float j = (&p.rotationJitter.x)[axis];
        if (j != 0)
            (&p.rotation.x)[axis] += RandomUnit() * j * (1 / 32767.0f) * kDegToRad;
    }
    const float fx = EffectRandomScale(p.sizeVariance.x);
    // A negative y or z variance reuses the factor drawn for x, so that the element keeps its
    // proportions.
    const float fy = p.sizeVariance.y >= 0 ? EffectRandomScale(p.sizeVariance.y) : fx;
    const float fz = p.sizeVariance.z >= 0 ? EffectRandomScale(p.sizeVariance.z) : fx;
    p.size = {p.size.x * fx, p.size.y * fy, p.size.z * fz};
    if (p.spreadA != 0)
        p.spreadA = RandomSpread(p.spreadA);
    if (p.spreadB != 0)
        p.spreadB = RandomSpread(p.spreadB);
    EffectRotateDirection(p.direction, float(p.spreadA), float(p.spreadB), 0);
    if (p.offsetFar != 0)
        p.position = p.position + EffectRandomOffset(p.offsetAngles, p.offsetNear, p.offsetFar);
}

// The pointer alone proves nothing, because pool slots are reused: the generation must still be
// the one noted at spawning. The life test covers a parent that has ended but is not yet freed.
bool CEffectSys::ParentAlive(const EffectElement& e) const
{
    return e.parent && e.parent->generation == e.parentGeneration && e.parent->p.life != 0;
}

// Advances one element by a step. Both delays run out first, one after the other, without using up
// life. An element left with life 0 is freed by UpdateElements.
void CEffectSys::UpdateElement(EffectElement& e)
{
    SEftElement& p = e.p;
    if (e.startDelay != 0) {
        --e.startDelay;
        return;
    }
    if (p.randomDelay != 0) {
        --p.randomDelay;
        return;
    }
    if (p.life == 0)
        return;
    --p.life;
    // Until now the matrix is still the identity, so DrawElement skips elements without this mark.
    e.stepped = true;
    const float total = float(e.totalLife);
    // Life is already counted down, so x starts above 0 and ends at 1: a life of 10 gives 0.1, 0.2
    // and so on up to 1.
    const float x = e.totalLife > 0 ? (total - float(p.life)) / total : 1;
    const D3DXMATRIX& instanceWorld = e.instance->world;

    // Curves win over lines, and lines over the simple mode. With none of these flags the element
    // only ages and loops.
    const bool byCurves = p.flags & kEftByCurves, byLines = !byCurves && (p.flags & kEftByLines);
    const bool simple = !byCurves && !byLines && (p.flags & kEftSimple);
    if (byCurves || byLines || simple) {
        float c[kEftChannels];
        // Channel 0 drives speed, 1 alpha, 2 to 4 colour, 5 to 7 specular, 8 to 10 the turn of the
        // direction, 11 to 13 rotation and 14 to 16 scale. Alpha follows its curve even in line
        // mode. The simple mode uses neither turn nor rotation, so those are left at 0.
        for (int i = 0; i < kEftChannels; ++i) {
            if (simple && i >= 8 && i <= 13) {
                c[i] = 0;
                continue;
            }
            c[i] = byLines && i != 1 ? EffectLine(p.channels[i], x) : EffectCurve(p.channels[i], x);
        }
        const auto span = [&](int i) { return p.channels[i].maximum - p.channels[i].minimum; };
        const auto ranged = [&](int i) { return p.channels[i].minimum + span(i) * c[i]; };
        const float alpha = span(1) * c[1];
        // Alpha below the threshold hides the diffuse colour, while the specular value keeps the
        // original alpha. Colours use only the width of the range and ignore its minimum.
        e.diffuse = Colour(alpha < float(p.alphaThreshold) ? 0 : alpha, span(2) * c[2], span(3) * c[3],
                           span(4) * c[4]);
        e.specular = Colour(alpha, span(5) * c[5], span(6) * c[6], span(7) * c[7]);
        e.speedFactor = EffectFactor(p.channels[0], c[0]);
        e.scale = {EffectFactor(p.channels[14], c[14]), EffectFactor(p.channels[15], c[15]),
                   EffectFactor(p.channels[16], c[16])};
        if (simple) {
            // The simple mode moves by direction and speed factor alone. Its matrix holds only a
            // position, without size or rotation, and neither p.speed nor the time scale enters.
            p.position = p.position + p.direction * e.speedFactor;
            // The drop grows with age, which is 1 on the first step: a start of 0.5 and a growth
            // of 0.1 lower the element by 0.6, then by 0.7.
            p.position.y -= (total - float(p.life)) * p.fallGrowth + p.fallStart;
            D3DXMATRIX t;
            D3DXMatrixTranslation(&t, p.position.x, p.position.y, p.position.z);
            D3DXMatrixMultiply(&e.matrix, &t, &instanceWorld);
        } else {
            // Adds to the rotation on each step, so the channels give a turning speed in degrees
            // per step.
            p.rotation = p.rotation + D3DXVECTOR3(ranged(11), ranged(12), ranged(13)) * kDegToRad;
            // The raw curve values decide, so a channel with a nonzero minimum turns nothing while
            // all three curves read 0.
            if (c[8] != 0 || c[9] != 0 || c[10] != 0)
                EffectRotateDirection(p.direction, ranged(8), ranged(9), ranged(10));

            // The mask picks steps by the bits of the remaining life: 1 means odd values, 4 means
            // 4 to 7, 12 to 15 and so on. The chance in percent is drawn only on those steps. Mode
            // 1 allows a single turn and then switches itself off with -1.
            if (p.turnMask != 0 && p.turnMode != -1 && (p.life & p.turnMask) != 0 &&
                std::int64_t(Random() % 100) < p.turnChance) {
                for (int axis = 0; axis < 3; ++axis) {
                    float angle = EffectRandomRange((&p.turnMinimum.x)[axis], (&p.turnMaximum.x)[axis]);
                    const float limit = (&p.turnClamp.x)[axis];
                    // A limit of 0 means no limit. The absolute value keeps the lower bound below
                    // the upper one, as std::clamp requires.
                    if (limit != 0)
                        angle = std::clamp(angle, -std::fabs(limit), std::fabs(limit));
                    (&e.turnAngles.x)[axis] = angle;
                }
                EffectRotateDirection(p.direction, e.turnAngles.x, e.turnAngles.y, e.turnAngles.z);
                if (p.turnMode == 1)
                    p.turnMode = -1;
            }

            // Slows or speeds movement and fall only; life, curves and rotation go on at the
            // normal pace.
            const float timeScale = p.timeScaled ? p.timeScale : 1;
            p.position = p.position + p.direction * (p.speed * e.speedFactor * timeScale);
            p.position.y -= ((total - float(p.life)) * p.fallGrowth + p.fallStart) * timeScale;

            e.matrix = Compose({p.size.x * e.scale.x, p.size.y * e.scale.y, p.size.z * e.scale.z}, p.rotation,
                               p.position);
            const bool alive = ParentAlive(e);
            // A homing element lives in the space of its instance, whatever its attach mode says.
            if (p.homingMode != 0) {
                D3DXMatrixMultiply(&e.matrix, &e.matrix, &instanceWorld);
            } else if (p.attachMode == 0) {
                D3DXMatrixMultiply(&e.matrix, &e.matrix, &instanceWorld);
            } else if (e.parent) {
                // An attached element dies with its parent. The life of 0 makes UpdateElements
                // free it right after this return.
                if (!alive) {
                    p.life = 0;
                    e.parent = nullptr;
                    p.attachMode = 0;
                    return;
                }
                const EffectElement& parent = *e.parent;
                // The time scale is handed down from parent to attached child, and so on to its
                // own children, as parents are stepped first.
                if (parent.p.timeScaled) {
                    p.timeScaled = 1;
                    p.timeScale = parent.p.timeScale;
                }
                // Mode 1 follows the parent's whole matrix, 2 only its position, and 3 takes its
                // rotation but stays at the instance's position.
                if (p.attachMode == 1) {
                    D3DXMatrixMultiply(&e.matrix, &e.matrix, &parent.matrix);
                } else if (p.attachMode == 2) {
                    const D3DXVECTOR3 at = TranslationOf(parent.matrix);
                    D3DXMATRIX t;
                    D3DXMatrixTranslation(&t, at.x, at.y, at.z);
                    D3DXMatrixMultiply(&e.matrix, &e.matrix, &t);
                } else if (p.attachMode == 3) {
                    const D3DXMATRIX r = RotationPart(parent.matrix);
                    const D3DXVECTOR3 at = TranslationOf(instanceWorld);
                    D3DXMATRIX t;
                    D3DXMatrixTranslation(&t, at.x, at.y, at.z);
                    D3DXMatrixMultiply(&e.matrix, &e.matrix, &r);
                    D3DXMatrixMultiply(&e.matrix, &e.matrix, &t);
                }
            }

            // Zero stands for the usual setting: a correction on every step, with full certainty.
            const std::int32_t period = p.homingPeriod == 0 ? 1 : p.homingPeriod;
            const std::int32_t chance = p.homingChance == 0 ? 100 : p.homingChance;
            if (p.homingMode != 0 && e.totalLife - p.life >= p.homingDelay && p.life % period == 0 &&
                std::int64_t(Random() % 100) < chance) {
                // Without a living parent the target is the origin of the instance's space.
                const D3DXVECTOR3 target = alive ? e.parent->p.position : D3DXVECTOR3(0, 0, 0);
                D3DXVECTOR3 d;
                const D3DXVECTOR3 toward = target - p.position;
                D3DXVec3Normalize(&d, &toward);
                // The length of the direction acts as speed, so modes 1 and 3 restore it after
                // steering.
                const float length = D3DXVec3Length(&p.direction);
                if (p.homingMode == 1) {
                    p.direction = d * length;
                } else if (p.homingMode == 2) {
                    // Moves the element an extra stretch towards the target and leaves the
                    // direction as it is. The matrix is already built, so the move shows from the
                    // next step.
                    p.position = p.position + d * (length * e.speedFactor * p.speed * (1 + p.homingBoost));
                } else if (p.homingMode == 3 && e.totalLife > 0) {
                    // Steers harder as life runs out: with 25 of 100 steps left, the old direction
                    // weighs a quarter and the target three quarters. If the two cancel out, the
                    // length is 0 and the rescaling is skipped.
                    const float f = float(p.life) / total;
                    D3DXVECTOR3 blended = p.direction * f + d * (1 - f);
                    const float now = D3DXVec3Length(&blended);
                    p.direction = now > 0 ? blended * (length / now) : blended;
                }
            }

            if (p.flags & kEftMesh) {
                // Motion time advances by the rate over 60 per step; a rate of 0 counts as 15,
                // which is 0.25. At the end it jumps back to the start or stays there.
                p.motionTime += float(p.motionRate == 0 ? 15 : p.motionRate) / 60.0f;
                if (p.motionTime >= p.motionEnd)
                    p.motionTime = p.motionLoop ? p.motionStart : p.motionEnd;
                if (p.motionTime < p.motionStart)
                    p.motionTime = p.motionStart;
            }
            // Scrolls the element's own copy of the current frame's rectangle, so other elements
            // are not affected. A mesh uses just the first two values, as a texture offset.
            auto& rect = p.frameRects[p.frame];
            rect[0] += p.uScroll;
            rect[1] += p.vScroll;
            if (!(p.flags & kEftMesh)) {
                rect[2] += p.uScroll;
                rect[3] += p.vScroll;
            }
        }
        // The counter starts at 0 but restarts at 1, which makes all frames last equally long:
        // with 3 steps per frame the changes fall on steps 4, 7 and 10.
        if (e.frameCounter >= p.stepsPerFrame) {
            const std::int32_t last = std::max(p.frameCount, 1) - 1;
            if (++p.frame > last)
                p.frame = p.frameLoop ? 0 : last;
            e.frameCounter = 1;
        } else {
            ++e.frameCounter;
        }

        if (!simple) {
            // Takes over the alpha the parent got in this same step, so the two fade together.
            if (p.parentAlpha && ParentAlive(e))
                e.diffuse = (e.diffuse & 0x00FFFFFF) | (e.parent->diffuse & 0xFF000000);
            // A time-scaled element spawns no children.
            if (!p.timeScaled) {
                EffectTemplate& source = *e.source;
                for (std::int32_t k = 0; k < source.childCount[e.index]; ++k) {
                    const std::int32_t child = source.children[e.index][k];
                    const SEftElement& ce = source.file.elements[child];
                    const std::int32_t step = Trunc(ce.triggerStep);
                    bool spawn = false;
                    // Trigger 0 fires on the first step, 1 at the end of life, and 2 when the age
                    // equals the step. Trigger 3 fires on the first step and whenever the
                    // remaining life is a multiple of the step: with a life of 100 and a step of
                    // 30, at 99, 90, 60 and 30. An attached child cannot use 1, as its parent
                    // would already be dead.
                    switch (ce.childTrigger) {
                    case 0: spawn = p.life == e.totalLife - 1; break;
                    case 1: spawn = p.life == 0 && ce.attachMode == 0; break;
                    case 2: spawn = std::int64_t(e.totalLife) - p.life == step; break;
                    case 3:
                        spawn = p.life > 0 && (p.life == e.totalLife - 1 || (step != 0 && p.life % step == 0));
                        break;
                    default: break;
                    }
                    if (spawn)
                        SpawnElement(*e.instance, source, child, 0, &e);
                }
            }
        }
    }

    // Starts over at 1, before the life can reach 0 and free the element. The position carries on
    // from where it is, and children with trigger 0 are spawned again in the new round.
    if ((p.flags & kEftLoop) && p.life == 1) {
        p.life = e.totalLife;
        p.speed = EffectRandomScale(p.speed);
        for (int axis = 0; axis < 3; ++axis) {
            const float j = (&p.rotationJitter.x)[axis];
            if (j != 0)
                (&p.rotation.x)[axis] +=
                    (float(Random() % 101) * j * 0.01f - float(Random() % 101) * j * 0.01f) * kDegToRad;
        }
        if (p.spreadA != 0)
            p.spreadA = RandomSpread(p.spreadA);
        if (p.spreadB != 0)
            p.spreadB = RandomSpread(p.spreadB);
        EffectRotateDirection(p.direction, float(p.spreadA), float(p.spreadB), 0);
        if (p.offsetFar != 0)
            p.position = p.position + EffectRandomOffset(p.offsetAngles, p.offsetNear, p.offsetFar);
    }
}

// Returns 0 when there are no frames or the index lies outside the loaded textures; DrawElement
// then uses the plain colour.
TextureHandle CEffectSys::FrameTexture(const EffectElement& e) const
{
    if (e.p.frameCount <= 0)
        return 0;
    const std::int32_t index = e.p.frameTextures[e.p.frame];
    return index >= 0 && index < m_textureCount ? m_textures[index] : 0;
}

// Builds the geometry, sets the device up for the element's kind, draws, and puts transforms and
// viewport back. Other render states stay changed until Render applies the default block.
void CEffectSys::DrawElement(EffectElement& e, platform::D3D9Device* device)
{
    const SEftElement& p = e.p;
    if (e.Waiting() || p.life == 0 || !e.stepped || (p.flags & kEftHidden))
        return;
    const bool mesh = p.flags & kEftMesh;
    if (!mesh && !(p.flags & kEftGeometry))
        return;
    const auto& rect = p.frameRects[p.frame];
    const TextureHandle texture = FrameTexture(e);

    // The geometry first, so that it is made even with nothing to draw on.
    D3DXMATRIX world = e.matrix;
    SEffectVertex quad[4];
    if (!mesh && (p.flags & kEftRing)) {
        // InitElement fixed the positions once; colour and texture coordinates change with each
        // step and are refreshed here.
        for (std::size_t i = 0; i < e.vertices.size(); i += 4) {
            SEffectVertex* v = &e.vertices[i];
            for (int k = 0; k < 4; ++k) {
                v[k].diffuse = e.diffuse;
                v[k].specular = e.specular;
            }
            v[0].u = rect[0], v[0].v = rect[3];
            v[1].u = rect[2], v[1].v = rect[3];
            v[2].u = rect[2], v[2].v = rect[1];
            v[3].u = rect[0], v[3].v = rect[1];
        }
    } else if (!mesh) {
        // A unit square around the origin that takes its size from the world matrix. The corners
        // run around the edge, as a triangle fan needs.
        quad[0] = {-0.5f, -0.5f, 0, e.diffuse, e.specular, rect[0], rect[3]};
        quad[1] = {0.5f, -0.5f, 0, e.diffuse, e.specular, rect[2], rect[3]};
        quad[2] = {0.5f, 0.5f, 0, e.diffuse, e.specular, rect[2], rect[1]};
        quad[3] = {-0.5f, 0.5f, 0, e.diffuse, e.specular, rect[0], rect[1]};
        // Replaces the element's own orientation with the camera's, so that the square faces the
        // viewer.
        if (p.flags & kEftBillboard) {
            const CCameraMgr* cameras = CCameraMgr::GetInstance();
            D3DXMATRIX cameraWorld;
            D3DXVECTOR3 viewDir(0, 0, 1);
            if (cameras) {
                cameraWorld = cameras->GetCameraWorld();
                viewDir = cameras->GetViewDir();
            }
            D3DXVECTOR3 unit;
            D3DXVec3Normalize(&unit, &viewDir);
            // One scale serves all axes and comes from the x values alone: 2 for the instance, 3
            // for the size and 0.5 for the curve give 3.
            const float s = e.instance->scale.x * p.size.x * e.scale.x;
            D3DXMATRIX scaling;
            D3DXMatrixScaling(&scaling, s, s, s);
            D3DXMatrixMultiply(&world, &cameraWorld, &scaling);
            if (p.rotation.z != 0) {
                D3DXMATRIX roll;
                D3DXMatrixRotationAxis(&roll, &unit, p.rotation.z);
                D3DXMatrixMultiply(&world, &world, &roll);
            }
            const D3DXVECTOR3 at = TranslationOf(e.matrix) + unit * p.depthOffset;
            // The product above still holds the camera's position, so the element's own is written
            // over it, shifted along the view direction by depthOffset.
            world(3, 0) = at.x;
            world(3, 1) = at.y;
            world(3, 2) = at.z;
        }
    }
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    if (!device || !render)
        return;

    D3DXMATRIX savedWorld, savedView, savedProjection;
    device->GetTransform(D3DTS_WORLD, savedWorld);
    const EffectInstance& instance = *e.instance;
    if (instance.ownCamera) {
        device->GetTransform(D3DTS_VIEW, savedView);
        device->GetTransform(D3DTS_PROJECTION, savedProjection);
        device->SetTransform(D3DTS_VIEW, instance.view);
        device->SetTransform(D3DTS_PROJECTION, instance.projection);
    }
    if (!instance.fullScreen) {
        D3DVIEWPORT9 vp;
        // The device fields are unsigned, so negative values are raised to 0 first.
        vp.X = std::uint32_t(std::max(instance.viewport.left, 0));
        vp.Y = std::uint32_t(std::max(instance.viewport.top, 0));
        vp.Width = std::uint32_t(std::max(instance.viewport.right - instance.viewport.left, 0));
        vp.Height = std::uint32_t(std::max(instance.viewport.bottom - instance.viewport.top, 0));
        vp.MinZ = 0;
        vp.MaxZ = 1;
        device->SetViewport(vp);
    }

    const bool textured = texture != 0;
    // With a texture, its colour is multiplied by the element's; without one, the second argument,
    // the element's colour, is used by itself.
    const std::uint32_t op = textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    device->SetTextureStageState(0, D3DTSS_COLOROP, op);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, op);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    // Kind 2 is drawn as a solid, lit object that writes depth. The others are blended, unlit and
    // visible from both sides, and write no depth so that they do not cut holes in one another.
    if (p.kind == 2) {
        device->SetRenderState(D3DRS_SPECULARENABLE, 0);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, 1);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    } else {
        device->SetRenderState(D3DRS_SPECULARENABLE, 1);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        // Kind 0 adds its light to the picture; kind 1 covers it in proportion to alpha.
        device->SetRenderState(D3DRS_DESTBLEND, p.kind == 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    }

    if (mesh) {
        const EffectMeshEntry* entry =
            p.meshIndex >= 0 && p.meshIndex < m_meshCount ? &m_meshes[p.meshIndex] : nullptr;
        if (entry && entry->node) {
            // The node is shared by all elements with this mesh index, so motion time, offsets,
            // colour and matrix have to be set again before each draw.
            CModelNode& node = *entry->node;
            CModelInstance& model = node.GetInstance();
            if (entry->motion)
                node.PlayMotion(entry->motion, true, false, p.motionTime, 0);
            model.m_blendSrc = kBlendOne;
            model.m_blendDest = kBlendOne;
            if (CMesh* m = model.GetMesh()) {
                for (std::uint32_t i = 0; i < m->GetMaterialCount(); ++i) {
                    SMaterial* material = m->GetMaterial(i);
                    material->uOffset = rect[0];
                    material->vOffset = rect[1];
                    material->colourFactor = e.diffuse;
                    material->flags |= kMaterialUVOffset | kMaterialColourFactor;
                    if (textured)
                        model.SetSubsetTexture(i, texture);
                }
            }
            // The element's colour reaches the mesh through the texture factor, so the second
            // arguments are pointed at it in place of the vertex colour.
            device->SetRenderState(D3DRS_TEXTUREFACTOR, e.diffuse);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
            node.SetWorldMatrix(e.matrix);
            node.Update();
            // The model applies its own settings when it draws: they keep
            // the kind's lighting.
            model.SetLighting(p.kind == 2);
            model.Draw();
            model.DrawNow();
            device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            device->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        }
    } else {
        device->SetTransform(D3DTS_WORLD, world);
        render->SetTexture(0, texture);
        device->SetFVF(kVertexFormat);
        if (p.flags & kEftRing) {
            // Each segment's quad as the two triangles its fan would make, in
            // the same order, so that the blend comes out alike; one draw for
            // the whole ring instead of one a segment.
            m_ringTriangles.clear();
            for (std::size_t i = 0; i + 4 <= e.vertices.size(); i += 4) {
                const SEffectVertex* v = &e.vertices[i];
                m_ringTriangles.insert(m_ringTriangles.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
            }
            // Three vertices make a triangle: a ring of 12 segments holds 72 vertices and draws 24
            // triangles.
            if (!m_ringTriangles.empty())
                device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, std::uint32_t(m_ringTriangles.size() / 3),
                                        m_ringTriangles.data(), sizeof(SEffectVertex));
        } else {
            device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(SEffectVertex));
        }
    }

    device->SetTransform(D3DTS_WORLD, savedWorld);
    if (instance.ownCamera) {
        device->SetTransform(D3DTS_VIEW, savedView);
        device->SetTransform(D3DTS_PROJECTION, savedProjection);
    }
    // Goes back to the whole back buffer, not to whatever viewport was set before.
    if (!instance.fullScreen) {
        D3DVIEWPORT9 vp;
        vp.Width = render->GetPresentParameters().BackBufferWidth;
        vp.Height = render->GetPresentParameters().BackBufferHeight;
        device->SetViewport(vp);
    }
}

// Draws in list order, so older elements come first. Without a ready device DrawElement still runs
// and only prepares the geometry.
void CEffectSys::Render(int pass)
{
    CRenderSysD3D* render = CRenderSysD3D::GetInstance();
    platform::D3D9Device* device = render && render->IsReady() ? render->GetDevice() : nullptr;
    if (render)
        render->SetDepth(true, true);
    for (EffectElement* e = m_sentinel.next; e != &m_sentinel; e = e->next) {
        if (e->instance->pass != pass)
            continue;
        try {
            DrawElement(*e, device);
        } catch (...) {
            // One element that cannot draw does not stop the others.
        }
    }
    // Clears away the blend, depth, lighting and texture stage settings the elements left behind.
    if (CRenderStateBatchMgr* blocks = CRenderStateBatchMgr::GetInstance())
        if (CRenderStateBlock* block = blocks->GetDefaultBlock())
            block->Apply();
}
