#include "world/Stage.h"

#include "System/ArcFile.h"
#include "System/BillboardSet.h"
#include "System/FrameNow.h"
#include "System/Hierarchy.h"
#include "System/AnimController.h"
#include "System/LogMgr.h"
#include "System/Mesh.h"
#include "System/Model.h"
#include "System/Motion.h"
#include "System/PackFile.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "game/RoomState.h"
#include "System/RenderQueue.h"
#include "platform/ByteIO.h"
#include "world/Avatar.h"
#include "world/EffectSys.h"
#include "world/Random.h"
#include "world/StageProp.h"

#include <cmath>
#include <cstdio>

namespace {

const char* const kTypeFolders[CStage::kTypeCount] = {
    "Datas\\Scene\\scn0000.bin", "Datas\\Scene\\scn0001.bin", "Datas\\Scene\\scn0002.bin",
    "Datas\\Scene\\scn0003.bin", "Datas\\Scene\\scn0004.bin", "Datas\\Scene\\scn0005.bin",
    "Datas\\Scene\\scn0006.bin", "Datas\\Scene\\scn0007.bin", "Datas\\Scene\\scn0008.bin",
    "Datas\\Scene\\scn0009.bin", "Datas\\Scene\\scn0010.bin", "Datas\\Scene\\scn0011.bin",
    "Datas\\Scene\\scn0012.bin", "Datas\\Scene\\scn0013.bin", "Datas\\Scene\\scn0014.bin",
    "Datas\\Scene\\scn0015.bin", "Datas\\Scene\\scn0016.bin", "Datas\\Scene\\scn0017.bin",
    "Datas\\Scene\\scn0018.bin", "Datas\\Scene\\ScnCommunity.bin", "Datas\\Scene\\ScnRoom.bin",
    "Datas\\Scene\\ScnMerryRoom.bin", "Datas\\Scene\\ScnRoom_Night.bin",
};

bool Every(std::uint32_t& stamp, std::uint32_t ms)
{
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    return timer && CTimer::HasElapsed(*timer, stamp, ms, 1);
}

// "b001.dds" to "b032.dds" and the like.
std::vector<std::string> Range(const char* prefix, int first, int last, int digits, const char* suffix)
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%0*d", digits, i);
        names.push_back(std::string(prefix) + number + suffix);
    }
    return names;
}

// The animation state of the types, shared by every stage of the process.
struct SAnimation {
    int pattern = 0;
    float seaA = 0, seaB = 0;
    int seaFrame = 0;
    int merry = 0, christmas = 0;
    int bulbA = 0, bulbB = 0;
    float house0 = 0, house1 = 2168;
    float ribbon = 0;
    int floorLight = 0, laser = 0, spot = 0;
    bool spotToggle = true;
    float board = 0, boardPrevious = 0;
    std::uint32_t boardStamp = 0;
    int crowd = 0, flash = 0;
    float coralA = 0, coralB = 0;
    std::uint32_t coralStamp = 0;
    int seaScreen = 0;
    float garden = 0;
    std::uint32_t gardenStamp = 0;
    int subwayTv = 0;
    int neon = 0, boatScreen = 0, ink = 0, water = 0;
    std::uint32_t inkStamp = 0, waterStamp = 0, lampStamp = 0;
    float lampScroll = 0;
    int signs[5] = {};
    int speaker = 0, roomTv = 0, pumpStep = 0;
    bool pump = false;
    std::uint32_t speakerStamp = 0, roomTvStamp = 0, pumpStamp = 0;
    float waves = 0, waveStep = 0.003f;
    bool wavesUp = true;
    std::uint32_t wavesStamp = 0, nightLampStamp = 0;
    int tang1 = 0, tang2 = 0, heart = 0, nightLamp = 0;
};

SAnimation& Anim()
{
    static SAnimation state;
    return state;
}

// The artwork of the light-box floor: 23 frames of 256 boxes, each the
// number of a box texture. Rings run out from the middle of the floor.
const std::uint8_t* FloorPattern(int frame)
{
    static std::uint8_t table[23][256];
    static bool made = false;
    if (!made) {
        for (int f = 0; f < 23; ++f)
            for (int i = 0; i < 256; ++i) {
                const int r = i / 16, c = i % 16;
                const int ring = std::max(std::abs(2 * r - 15), std::abs(2 * c - 15)) / 2;
                const int wave = (ring + 8 - f % 8) % 8;
                table[f][i] = std::uint8_t(wave == 0 ? 5 : wave == 1 ? 4 : (f + ring) % 11 == 0 ? 2 + f % 2 : wave < 5 ? 1 : 0);
            }
        const std::uint8_t first[16] = {0, 0, 1, 1, 0, 1, 1, 5, 5, 0, 0, 0, 1, 1, 1, 1};
        const std::uint8_t sixteenth[16] = {3, 5, 5, 5, 3, 5, 5, 3, 5, 4, 4, 4, 2, 2, 2, 2};
        std::copy(first, first + 16, table[0]);
        std::copy(sixteenth, sixteenth + 16, table[16]);
        made = true;
    }
    return table[frame];
}

// The bulbs of the two signs of type 6: an outline and a ring.
D3DXVECTOR3 SignBulb(int i)
{
    if (i < 56) {
        // Up one side, across the top and down the other, back along the foot.
        const float t = float(i) / 56.0f;
        const D3DXVECTOR3 a(-196.85f, 87.77f, 118.0f), top(-130.45f, 105.73f, 260.4f), foot(-199.28f, 60.43f, 112.79f);
        if (t < 0.43f)
            return a + (top - a) * (t / 0.43f);
        if (t < 0.5f)
            return top + D3DXVECTOR3(0, -24.75f * (t - 0.43f) / 0.07f, 0);
        if (t < 0.92f)
            return D3DXVECTOR3(-130.45f, 80.98f, 260.4f) +
                   (foot - D3DXVECTOR3(-130.45f, 80.98f, 260.4f)) * ((t - 0.5f) / 0.42f);
        return foot + (D3DXVECTOR3(-199.31f, 86.23f, 112.72f) - foot) * ((t - 0.92f) / 0.08f);
    }
    const float angle = float(i - 56) / 16.0f * 6.2831853f;
    return {-175.0f + 9.0f * std::cos(angle), 122.0f + 10.7f * std::sin(angle), 183.0f + 18.0f * std::cos(angle)};
}

} // namespace

void CStage::ResetAnimation() { Anim() = SAnimation(); }

const char* CStage::GetTypeFolder(std::int32_t stageType)
{
    return stageType >= 0 && stageType < kTypeCount ? kTypeFolders[stageType] : nullptr;
}

CStage::CStage(std::int32_t stageType)
{
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->StopAll();
    Load(stageType);
}

CStage::~CStage() { Release(); }

void CStage::Load(std::int32_t stageType)
{
    if (stageType == 12)
        stageType = 13;
    if (stageType == 20)
        if (const CRoomState* room = CRoomState::GetInstance(); room && room->weddingRoom == 1)
            stageType = 21;
    if (!GetTypeFolder(stageType)) {
        LOG_EVENT(1, ("stage type " + std::to_string(stageType) + " is not known: the plain scene is shown").c_str());
        m_sceneOnly = true;
        stageType = 0;
    }
    m_stageType = stageType;
    const char* folder = kTypeFolders[stageType];
    SetArcFolder(folder);
    if (!m_sceneOnly && (stageType == 20 || stageType == 21)) {
        CPackFile file;
        if (file.Open("mask.msk")) {
            std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(file.GetSize(), CBitSet::kMaxFileSize + 1));
            if (bytes.empty() || file.Read(bytes.data(), std::uint32_t(bytes.size())) == bytes.size())
                LoadMask(bytes);
            else
                LOG_EVENT(1, ("walk mask of stage type " + std::to_string(stageType) + " could not be read").c_str());
            file.Close();
        }
    }
    if (CResourceMgr* resources = CResourceMgr::GetInstance()) {
        m_sceneMesh = resources->LoadMesh("scene.msh");
        m_sceneSkeleton = resources->LoadHierarchy("scene.hrc");
    }
    m_root = CreateModel(m_sceneMesh, m_sceneSkeleton);
    m_root->GetInstance().SetLighting(false);
    ClearArcFolder();

    if (!m_sceneOnly)
        BuildContent();
    m_animStamp = FrameNow();
    m_prop = m_sceneOnly ? new CStageProp : NewStageProp(stageType, *this);
    SetArcFolder(folder);
    m_prop->Attach(m_root);
    ClearArcFolder();
}

bool CStage::LoadMask(std::span<const std::uint8_t> bytes)
{
    // The mask ends with its words: what a file carries after them is not
    // part of it. A mask cut short, or claiming more cells than its words
    // hold, is refused and the mask held before stays.
    ByteReader header(bytes);
    std::uint32_t bits = 0, count = 0, inlineWord = 0;
    std::string damage;
    if (!header.ReadU32(bits) || !header.ReadU32(count) || !header.ReadU32(inlineWord)) {
        damage = "cut inside its header";
    } else if (header.Remaining() / 4 < count) {
        damage = "cut inside its " + std::to_string(count) + " words";
    } else if (12 + std::size_t(count) * 4 > CBitSet::kMaxFileSize) {
        damage = std::to_string(count) + " words are more than a mask holds";
    } else {
        CBitSet mask;
        if (mask.Read(bytes.first(12 + std::size_t(count) * 4), 0)) {
            m_walkMask = mask;
            return true;
        }
        damage = std::to_string(bits) + " cells are more than its " + std::to_string(count) + " words hold";
    }
    LOG_EVENT(1, ("walk mask of stage type " + std::to_string(m_stageType) + " refused (" +
                  std::to_string(bytes.size()) + " bytes): " + damage + "; the mask held before stays")
                     .c_str());
    return false;
}

bool CStage::IsWalkable(std::int32_t column, std::int32_t row) const
{
    if (column < 0 || row < 0 || column >= std::int32_t(kMaskWidth) || row >= std::int32_t(kMaskDepth))
        return false;
    return m_walkMask.Test(std::uint32_t(row) * kMaskWidth + std::uint32_t(column));
}

void CStage::Release()
{
    for (CAvatar* dancer : m_dancers)
        delete dancer;
    m_dancers.clear();
    for (CMotion* motion : m_dancerMotions)
        if (motion)
            ReleaseResource(motion);
    m_dancerMotions.clear();
    m_dancerKinds.clear();
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        delete m_nodes[i];
        for (IResource* r : {static_cast<IResource*>(m_meshes[i]), static_cast<IResource*>(m_skeletons[i]),
                             static_cast<IResource*>(m_motions[i])})
            if (r)
                ReleaseResource(r);
    }
    m_nodes.clear();
    m_meshes.clear();
    m_skeletons.clear();
    m_motions.clear();
    // The lists' textures go back: a stage built again loads them anew.
    CTextureMgr* textures = CTextureMgr::GetInstance();
    for (auto& list : m_lists)
        for (TextureHandle t : list)
            if (t && textures)
                textures->Release(t);
    m_lists.clear();
    if (m_glowTexture && textures)
        textures->Release(m_glowTexture);
    m_glowTexture = 0;
    delete m_prop;
    m_prop = nullptr;
    delete m_root;
    m_root = nullptr;
    m_glowSetA = m_glowSetB = nullptr;
    for (IResource* r : {static_cast<IResource*>(m_sceneMesh), static_cast<IResource*>(m_sceneSkeleton)})
        if (r)
            ReleaseResource(r);
    m_sceneMesh = nullptr;
    m_sceneSkeleton = nullptr;
    if (CEffectSys* effects = CEffectSys::GetInstance())
        effects->StopAll();
}

void CStage::AddObject(const std::string& folder, const std::string& mesh, const std::string& skeleton,
                       const std::string& motion, bool play, const D3DXVECTOR3& position, bool lit)
{
    SetArcFolder("Datas\\scene\\Mapobj\\" + folder + ".bin");
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CMesh* m = resources ? resources->LoadMesh(mesh) : nullptr;
    CHierarchy* s = resources ? resources->LoadHierarchy(skeleton) : nullptr;
    CMotion* n = resources && !motion.empty() ? resources->LoadMotion(motion) : nullptr;
    CModelNode* node = CreateModel(m, s);
    node->GetInstance().SetLighting(lit);
    node->SetObjectPosition(position);
    if (n && play)
        node->PlayMotion(n, true, false, 0, 0);
    m_root->AddChild(node);
    m_nodes.push_back(node);
    m_meshes.push_back(m);
    m_skeletons.push_back(s);
    m_motions.push_back(n);
    ClearArcFolder();
}

void CStage::AddList(const std::string& folder, const std::vector<std::string>& names)
{
    SetArcFolder(folder);
    std::vector<TextureHandle> list;
    CTextureMgr* textures = CTextureMgr::GetInstance();
    for (const std::string& name : names)
        list.push_back(textures ? textures->Load(name, 1, true, false) : 0);
    m_lists.push_back(std::move(list));
    ClearArcFolder();
}

void CStage::AddGlow(CBillboardSet*& set, const D3DXVECTOR3& position)
{
    set = CBillboardSet::Create();
    set->SetTexture(m_glowTexture);
    set->CreateBillboard({0, 0, 0}, 100, 100);
    set->m_bucket = 2;
    set->m_blendSrc = kBlendSrcAlpha;
    set->m_blendDest = kBlendOne;
    set->SetObjectPosition(position);
    m_root->AddChild(set);
}

void CStage::SetObjectTexture(std::size_t index, TextureHandle texture)
{
    if (index < m_nodes.size())
        m_nodes[index]->GetInstance().SetTexture(texture);
}

TextureHandle CStage::GetObjectTexture(std::size_t index) const
{
    if (index >= m_nodes.size() || !m_meshes[index])
        return 0;
    const SMaterial* material = m_meshes[index]->GetMaterial(0);
    return material ? material->texture : 0;
}

void CStage::SetObjectUV(std::size_t index, std::uint32_t material, float u, float v)
{
    if (index >= m_meshes.size() || !m_meshes[index])
        return;
    if (SMaterial* m = m_meshes[index]->GetMaterial(material)) {
        m->flags |= kMaterialUVOffset;
        m->uOffset = u;
        m->vOffset = v;
    }
}

void CStage::BuildContent()
{
    const auto object = [this](const std::string& folder, const std::string& name, bool motion,
                               const D3DXVECTOR3& at = {0, 0, 0}, bool play = true) {
        AddObject(folder, name + ".msh", name + ".hrc", motion ? name + ".mot" : "", play, at);
    };
    const auto list = [this](const std::string& folder, const std::vector<std::string>& names) {
        AddList("Datas\\scene\\Mapobj\\" + folder + ".bin", names);
    };
    const auto glowTexture = [this] {
        SetArcFolder(kTypeFolders[m_stageType]);
        if (CTextureMgr* textures = CTextureMgr::GetInstance())
            m_glowTexture = textures->Load("guangxiao_.tga", 1, true, false);
        ClearArcFolder();
    };
    switch (m_stageType) {
    case 0:
        object("huishou", "huishou", true, {-56.555f, 101.897f, 275.672f});
        object("zhaopai", "zhaopai", true, {-183.498f, 2.294f, 239.456f});
        break;
    case 1:
        glowTexture();
        AddGlow(m_glowSetA, {77, 147.475f, 336.24f});
        AddGlow(m_glowSetB, {-626.482f, 147.475f, 336.349f});
        break;
    case 3: {
        list("box", Range("box_", 0, 5, 1, ".dds"));
        const float d = 14.568f / std::sqrt(2.0f);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                AddObject("box", "box.msh", "box.hrc", "", false, {-154.523f + float(r + c) * d, 0, float(c - r) * d});
        AddObject("ball", "ball.msh", "ball.hrc", "ball.mot", true, {0, 0, 0});
        break;
    }
    case 4:
        object("sea_up", "sea_up", false);
        object("sea_down", "sea_down", false);
        object("chuan", "chuan", true, {-125, -33, 519});
        AddObject("beach", "lang.msh", "lang.hrc", "", false, {0, 0, 0});
        object("sea", "sea", false);
        list("sea_up", Range("b", 1, 32, 3, ".dds"));
        list("sea_down", Range("a", 1, 32, 3, ".dds"));
        break;
    case 5:
        object("christmas", "christmas", true, {105, -33, 236});
        object("merrychristmas", "merrychristmas", false);
        list("merrychristmas", Range("merrychristmas", 1, 4, 3, ".dds"));
        list("christmas", Range("christmas", 1, 4, 3, ".dds"));
        glowTexture();
        AddGlow(m_glowSetA, {-97.7f, 115, 222.4f});
        break;
    case 6:
        list("deng", {"1.dds", "2_.dds"});
        for (int i = 0; i < 72; ++i)
            AddObject("deng", "deng.msh", "deng.hrc", "", false, SignBulb(i));
        object("zhuanpan", "zhuanpan", true, {114.56f, 0, 329.529f});
        break;
    case 7: object("sky", "sky", true, {7.935f, 0, 38.449f}); break;
    case 8:
        object("jinzita", "jinzita", true);
        object("zimu", "zimu", true);
        break;
    case 9:
        object("guatan", "guatan", true, {-45.79f, 0, 0});
        object("guatan", "guatan", true, {129.21f, 0, -83});
        object("guatan", "guatan", true, {-95.79f, 0, 50});
        object("guatan", "guatan", true, {179.21f, 0, -83});
        m_nodes[2]->SetObjectScaleXYZ(0.65f, 0.65f, 0.65f);
        m_nodes[3]->SetObjectScaleXYZ(0.65f, 0.65f, 0.65f);
        break;
    case 10:
        object("house", "house", false, {0, 0, 0});
        object("house", "house", false, {2168, 0, 0});
        object("mao", "mao", true, {-140.636f, 69.757f, 170.121f});
        object("qiqiu", "qiqiu", true);
        object("mao1", "mao1", true, {140.636f, 69.754f, 170.121f});
        break;
    case 11:
        for (const char* name : {"screen", "caidai", "dengguang", "dideng"})
            object(name, name, false);
        object("dingdeng", "dingdeng", true);
        object("ding", "ding", true);
        object("jiguang", "jiguang", false);
        object("laba", "laba", true);
        list("dideng", {"343.dds", "344.dds", "345.dds", "346.dds"});
        list("jiguang", Range("", 1, 9, 2, "_.dds"));
        list("dengguang", {"guangx1_.dds", "guangx11.dds"});
        break;
    case 13:
        object("fifanight_guanggao", "fifa_guanggao", false);
        object("fifanight_renqun", "fifa_renqun", false);
        object("fifanight_shanguang", "fifa_shanguang", false);
        object("fifa_qiubei", "fifa_qiubei", true);
        list("fifanight_renqun", Range("", 1, 9, 3, ".dds"));
        list("fifanight_shanguang", Range("s", 1, 4, 3, "_.dds"));
        break;
    case 14: {
        const std::pair<const char*, bool> objects[] = {{"guang", true},         {"shanhu-bai", false},
                                                        {"shanhu-hong", false},  {"shanhu-lv", false},
                                                        {"shanhuzhi-bai", false}, {"shanhuzhi-hong", false},
                                                        {"shanhuzhi-lv", false}, {"sea_screen", true},
                                                        {"tv", true}};
        for (const auto& [name, motion] : objects)
            object(std::string("14_haidi\\") + name, name, motion);
        list("14_haidi\\sea_screen", Range("sea_screen", 1, 28, 3, ".dds"));
        break;
    }
    case 15: {
        object("15_donghua\\UV", "15_UV", false);
        object("15_donghua\\hua", "15_hua", true);
        const D3DXVECTOR3 trees[4] = {{-145.149f, 38.736f, 419.705f}, {-79.26f, 40.744f, 433.129f},
                                      {-18.138f, 40.17f, 435.768f},   {133.498f, 38.343f, 415.02f}};
        for (int i = 0; i < 4; ++i)
            object("15_donghua\\shu" + std::to_string(i + 1), "15_shu" + std::to_string(i + 1), true, trees[i]);
        break;
    }
    case 16: {
        const auto lit = [this](const std::string& folder, const std::string& name, bool motion,
                                const D3DXVECTOR3& at = {0, 0, 0}) {
            AddObject(folder, name + ".msh", name + ".hrc", motion ? name + ".mot" : "", true, at, true);
        };
        for (int i = 1; i <= 21; ++i)
            lit("16\\di\\" + std::to_string(i), "di" + std::to_string(i), true);
        for (int i : {1, 2, 3, 4, 5, 7, 8, 9, 10})
            lit("16\\fangzi\\" + std::to_string(i), "fangzi" + std::to_string(i), false);
        for (const char* name : {"chengshi", "deng2", "paizi", "xintiandi"})
            lit(std::string("16\\fangzi\\") + name, name, false);
        lit("16\\sky", "sky", true, {0, -120, 0});
        for (int i = 1; i <= 3; ++i)
            lit("16\\jiguang" + std::to_string(i), "jiguang" + std::to_string(i), true);
        m_nodes[30]->GetInstance().m_blendSrc = kBlendSrcAlpha;
        m_nodes[30]->GetInstance().m_blendDest = kBlendOne;
        for (int i = 0; i <= 20; ++i)
            if (m_skeletons[i])
                if (CAnimController* controller = m_skeletons[i]->GetAnimController())
                    controller->m_speed = 0.015f;
        break;
    }
    case 17: {
        const int kinds[10] = {0, 2, 1, 3, 0, 1, 2, 1, 3, 4};
        const D3DXVECTOR3 at[10] = {{-110.5f, -2, 176}, {-140, -2, 30}, {-123, -2, 140}, {-81, -2, 160},
                                    {71, -2, 178},      {100, -2, 181}, {132, -2, 132}, {141, -2, 95},
                                    {150, -2, 45},      {-164.8f, -2, 107}};
        const float turns[10] = {-20, -80, -30, -25, 25, 30, 30, 50, 35, -57};
        for (int i = 0; i < 10; ++i)
            AddDancer(kinds[i], at[i], turns[i]);
        for (const char* name : {"dianshi", "die1", "die2", "diguang", "fushou1", "fushou2", "guangquan", "laba1",
                                 "laba2", "sky", "zhan", "zhuzi"})
            object(std::string("17_ditie\\") + name, name, std::string(name) != "dianshi");
        list("17_ditie\\dianshi", Range("dianshi", 1, 30, 3, ".dds"));
        break;
    }
    case 18: {
        const std::pair<const char*, bool> objects[] = {{"beijing", true}, {"guajian1", true}, {"guajian2", true},
                                                        {"nihong", false}, {"qiao", true},     {"boat_screen", false},
                                                        {"shuimo", false}, {"water", false},   {"zhuandeng", false}};
        for (const auto& [name, motion] : objects)
            object(std::string("18_Boat\\") + name, name, motion);
        list("18_Boat\\nihong", Range("nihong", 1, 12, 3, ".dds"));
        list("18_Boat\\boat_screen", Range("boat_screen", 1, 4, 3, ".dds"));
        list("18_Boat\\shuimo", Range("shuimo", 1, 5, 3, ".dds"));
        list("18_Boat\\water", Range("water", 1, 10, 3, ".dds"));
        const int kinds[9] = {2, 1, 1, 0, 0, 3, 1, 0, 1};
        const D3DXVECTOR3 at[9] = {{-175, -15, 148}, {-182, -15, 227}, {175, -15, 120}, {172, -15, 230}, {44, 120, 345},
                                   {-38, 120, 341},  {-112, 120, 335}, {-5, 115, 392},  {88, 115, 388}};
        const float turns[9] = {-60, -30, 0, 30, 0, 0, 0, 0, 0};
        for (int i = 0; i < 9; ++i)
            AddDancer(kinds[i], at[i], turns[i]);
        break;
    }
    case 19: {
        const char* const names[16] = {"myhome", "guanggao1", "guanggao2", "zhuan1", "xin",  "xin2",
                                       "wedding", "deng1",    "deng2",     "exit",   "fengche", "mk1",
                                       "mk2",    "playzone",  "che",       "zhuan2"};
        const bool motions[16] = {false, true, false, true, true, false, true, false,
                                  true,  false, true, true, true, false, true, true};
        for (int i = 0; i < 16; ++i)
            AddObject(std::string("Community\\") + names[i], std::string(names[i]) + ".msh",
                      std::string(names[i]) + ".hrc", motions[i] ? std::string(names[i]) + ".mot" : "", i == 15,
                      {0, 0, 0});
        list("Community\\myhome", Range("myhome", 1, 11, 3, ".dds"));
        list("Community\\guanggao2", Range("guanggao2", 1, 5, 3, ".dds"));
        list("Community\\deng1", Range("deng1", 1, 5, 3, ".dds"));
        list("Community\\deng2", Range("deng2", 1, 5, 3, ".dds"));
        list("Community\\exit", Range("exit", 1, 4, 3, ".dds"));
        list("Community\\playzone", Range("playzone", 1, 4, 3, ".dds"));
        break;
    }
    case 20:
    case 21:
        object("Room_obj\\dianshi", "dianshi", false);
        object("Room_obj\\laba1", "laba1", false);
        object("Room_obj\\laba2", "laba2", true);
        if (m_stageType == 20)
            object("Room_obj\\laba3", "laba3", false);
        list("Room_obj\\dianshi", Range("RoomObj_dianshi", 1, 11, 3, ".dds"));
        list("Room_obj\\laba1", {"RoomObj_laba1_001.dds", "RoomObj_laba1_002.dds"});
        list("Room_obj\\laba2", {"RoomObj_laba2_001.dds", "RoomObj_laba2_002.dds"});
        if (m_stageType == 20)
            list("Room_obj\\laba3", Range("RoomObj_laba3_", 1, 4, 3, ".dds"));
        break;
    case 22: {
        AddObject("Room_night_obj\\lang", "Room_scene.msh", "Room_scene.hrc", "", false, {0, 0, 0});
        for (const char* name : {"tang1", "tang2", "xin", "deng"})
            object(std::string("Room_night_obj\\") + name, name, false);
        list("Room_night_obj\\tang1", Range("tang1", 1, 4, 3, ".dds"));
        list("Room_night_obj\\tang2", Range("tang2", 1, 18, 3, ".dds"));
        std::vector<std::string> hearts(6, "xin001.dds");
        hearts.insert(hearts.end(), {"xin003.dds", "xin002.dds", "xin003.dds"});
        list("Room_night_obj\\xin", hearts);
        list("Room_night_obj\\deng", Range("deng", 1, 6, 3, ".dds"));
        break;
    }
    default: break; // 2: the scene alone
    }
}

namespace {

struct SDancerKind {
    const char* skeleton;
    const char* mesh;
    const char* motion;
};
const SDancerKind kDancerKinds[5] = {
    {"mdance0001_changjing.hrc", "changjingnan1.msh", "mdance0002_changjing.mot"},
    {"mdance0001_changjing.hrc", "changjingnan2.msh", "mdance0002_changjing.mot"},
    {"wdance0001_changjing.hrc", "changjingnv1.msh", "wdance0001_changjing.mot"},
    {"wdance0001_changjing.hrc", "changjingnv2.msh", "wdance0001_changjing.mot"},
    {"mdance0001_changjing.hrc", "changjingdj.msh", "mdance0001_changjing.mot"},
};
constexpr int kDj = 4;

} // namespace

void CStage::AddDancer(int kind, const D3DXVECTOR3& position, float yawDegrees)
{
    CResourceMgr* resources = CResourceMgr::GetInstance();
    if (!resources)
        return;
    const SDancerKind& k = kDancerKinds[kind];
    SetArcFolder("Datas\\Avatar.bin");
    CHierarchy* skeleton = resources->LoadHierarchy(k.skeleton);
    CMesh* mesh = resources->LoadMesh(k.mesh);
    ClearArcFolder();
    if (!skeleton) {
        if (mesh)
            ReleaseResource(mesh);
        return;
    }
    CAvatar* dancer = NewAvatar(skeleton);
    dancer->SetPart(0, mesh, false);
    if (mesh)
        ReleaseResource(mesh);
    SetArcFolder("Datas\\motion.bin");
    CMotion* motion = resources->LoadMotion(k.motion);
    ClearArcFolder();
    if (kind == kDj && motion)
        dancer->PlayMotion(motion, true, true, 0, 0);
    ReleaseResource(skeleton);
    dancer->SetObjectPosition(position);
    dancer->SetRotationYawPitchRoll(0, yawDegrees * 0.017453292f, 0);
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->GetRoot()->AddChild(dancer);
    else
        m_root->AddChild(dancer);
    m_dancers.push_back(dancer);
    m_dancerKinds.push_back(kind);
    m_dancerMotions.push_back(motion);
}

void CStage::StartDancers()
{
    if (m_dancerRound >= 3 || !Every(m_dancerStamp, 1000))
        return;
    for (std::size_t i = 0; i < m_dancers.size(); ++i)
        if (int(i % 3) == m_dancerRound && m_dancerKinds[i] != kDj && m_dancerMotions[i])
            m_dancers[i]->PlayMotion(m_dancerMotions[i], true, true, 0, 0);
    ++m_dancerRound;
}

void CStage::Update()
{
    if (m_prop)
        m_prop->Update();
    if (!m_sceneOnly)
        Animate();
}

void CStage::Render()
{
    if (m_prop)
        m_prop->Render();
}

void CStage::Animate()
{
    SAnimation& a = Anim();
    const auto frame = [this](std::size_t object, std::size_t list, int index) {
        if (list < m_lists.size() && !m_lists[list].empty())
            SetObjectTexture(object, m_lists[list][std::size_t(index) % m_lists[list].size()]);
    };
    switch (m_stageType) {
    case 3:
        if (Every(m_animStamp, 300)) {
            a.pattern %= 23;
            const std::uint8_t* pattern = FloorPattern(a.pattern);
            for (std::size_t i = 0; i < 256; ++i)
                frame(i, 0, pattern[i]);
            ++a.pattern;
        }
        break;
    case 4:
        if (a.seaA > 6.2831855f)
            a.seaA = 0;
        if (a.seaB > 6.2831855f)
            a.seaB = 0;
        a.seaA += 0.001f;
        a.seaB += 0.004f;
        SetObjectUV(3, 0, 0, -0.25f * std::sin(a.seaB));
        SetObjectUV(4, 0, 0.5f * std::sin(a.seaA), 0);
        if (Every(m_animStamp, 100)) {
            if (a.seaFrame >= 32)
                a.seaFrame = 0;
            frame(0, 0, a.seaFrame);
            frame(1, 1, a.seaFrame);
            ++a.seaFrame;
        }
        break;
    case 5:
        if (Every(m_animStamp, 500)) {
            frame(1, 0, a.merry);
            frame(0, 1, a.christmas);
            a.merry = (a.merry + 1) % 4;
            a.christmas = (a.christmas + 1) % 4;
        }
        break;
    case 6:
        if (Every(m_animStamp, 300)) {
            const auto chase = [&](int& counter, int first, int count) {
                for (int i = 0; i < count; ++i) {
                    const bool on = counter == count + 2 || (counter <= count && i < counter);
                    frame(std::size_t(first + i), 0, on ? 1 : 0);
                }
                counter = (counter + 1) % (count + 3);
            };
            chase(a.bulbA, 0, 56);
            chase(a.bulbB, 56, 16);
        }
        break;
    case 10:
        if (Every(m_animStamp, 30)) {
            a.house0 -= 1;
            a.house1 -= 1;
            if (a.house0 <= -2168)
                a.house0 = 2168;
            if (a.house1 <= -2168)
                a.house1 = 2168;
            m_nodes[0]->SetObjectPositionXYZ(a.house0, 0, 0);
            m_nodes[1]->SetObjectPositionXYZ(a.house1, 0, 0);
        }
        break;
    case 11:
        SetObjectUV(1, 0, 0, a.ribbon);
        a.ribbon += 0.003f;
        if (a.ribbon >= 1)
            a.ribbon = 0;
        if (Every(m_animStamp, 300)) {
            frame(3, 0, a.floorLight);
            frame(6, 1, a.laser);
            a.floorLight = (a.floorLight + 1) % 4;
            a.laser = (a.laser + 1) % 9;
            if (a.spotToggle) {
                frame(2, 2, a.spot);
                a.spot = (a.spot + 1) % 2;
            }
            a.spotToggle = !a.spotToggle;
        }
        break;
    case 13: {
        if (a.board >= 1)
            a.board = 0;
        const bool pause = a.board == 0 || (a.board > 0.5f && a.boardPrevious < 0.5f);
        if (!pause || Every(a.boardStamp, 2000)) {
            if (!pause)
                a.boardStamp = FrameNow();
            SetObjectUV(0, 0, 0, a.board);
            SetObjectUV(0, 1, 0, a.board);
            a.boardPrevious = a.board;
            a.board += 0.003f;
        }
        if (Every(m_animStamp, 300)) {
            frame(1, 0, a.crowd);
            frame(2, 1, a.flash);
            a.crowd = (a.crowd + 1) % 9;
            a.flash = (a.flash + 1) % 4;
        }
        break;
    }
    case 14:
        if (a.coralA >= 1)
            a.coralA = 0;
        if (a.coralB >= 1)
            a.coralB = 0;
        if (Every(a.coralStamp, 50)) {
            for (std::size_t i = 1; i <= 3; ++i)
                SetObjectUV(i, 0, 0, -a.coralA);
            for (std::size_t i = 4; i <= 6; ++i)
                SetObjectUV(i, 0, 0, -2 * a.coralA);
            SetObjectUV(0, 0, a.coralB, 0);
            a.coralA += 0.004f;
            a.coralB += 0.016f;
        }
        if (Every(m_animStamp, 250)) {
            frame(7, 0, a.seaScreen);
            a.seaScreen = (a.seaScreen + 1) % 28;
        }
        break;
    case 15:
        if (a.garden >= 1)
            a.garden = 0;
        if (Every(a.gardenStamp, 50)) {
            SetObjectUV(0, 0, 0, a.garden);
            a.garden += 0.003f;
        }
        break;
    case 17:
        if (Every(m_animStamp, 150)) {
            frame(0, 0, a.subwayTv);
            a.subwayTv = (a.subwayTv + 1) % 30;
        }
        StartDancers();
        break;
    case 18:
        if (Every(m_animStamp, 500)) {
            frame(3, 0, a.neon);
            frame(5, 1, a.boatScreen);
            a.neon = (a.neon + 1) % 12;
            a.boatScreen = (a.boatScreen + 1) % 4;
        }
        if (Every(a.inkStamp, 125)) {
            frame(6, 2, a.ink);
            a.ink = (a.ink + 1) % 5;
        }
        if (Every(a.waterStamp, 150)) {
            frame(7, 3, a.water);
            a.water = (a.water + 1) % 10;
        }
        if (a.lampScroll >= 1)
            a.lampScroll = 0;
        if (Every(a.lampStamp, 100)) {
            SetObjectUV(8, 0, a.lampScroll, 0);
            a.lampScroll += 0.03f;
        }
        StartDancers();
        break;
    case 19:
        if (Every(m_animStamp, 200)) {
            const std::int32_t active[5] = {lampsActive, exitActive, myhomeActive, adActive, playzoneActive};
            const int counts[5] = {5, 4, 11, 5, 4};
            const std::size_t objects[5] = {7, 9, 0, 2, 13};
            const std::size_t lists[5] = {2, 4, 0, 1, 5};
            for (int s = 0; s < 5; ++s) {
                int& i = a.signs[s];
                if (!active[s])
                    i = 0;
                frame(objects[s], lists[s], i);
                if (s == 0)
                    frame(8, 3, i);
                i = active[s] ? (i + 1) % counts[s] : 0;
            }
        }
        break;
    case 20:
    case 21:
        if (Every(a.speakerStamp, 300)) {
            a.speaker ^= 1;
            frame(1, 1, a.speaker);
            frame(2, 2, a.speaker);
        }
        if (Every(a.roomTvStamp, 125)) {
            frame(0, 0, a.roomTv);
            a.roomTv = (a.roomTv + 1) % 11;
        }
        if (m_stageType == 20 && Every(a.pumpStamp, 180)) {
            if (a.pumpStep < 4)
                frame(3, 3, a.pumpStep);
            else
                frame(3, 3, !a.pump ? 1 : (std::uint32_t(GlobalRandom()()) & 1) ? 2 : 0);
            if (a.pumpStep == 11)
                a.pump = !a.pump;
            a.pumpStep = (a.pumpStep + 1) % 12;
        }
        break;
    case 22: {
        if (a.wavesUp && a.waves >= 0.45f) {
            a.waves = 0.45f;
            a.wavesUp = false;
            a.waveStep = -0.00875f;
        }
        if (!a.wavesUp && a.waves <= 0.1f)
            a.waveStep = -0.0033333334f;
        if (!a.wavesUp && a.waves <= 0) {
            a.waves = 0;
            a.wavesUp = true;
            a.waveStep = 0.0034615383f;
        }
        if (Every(a.wavesStamp, a.waves == 0 ? 500 : 50)) {
            SetObjectUV(0, 0, 0, a.waves);
            a.waves += a.waveStep;
        }
        if (Every(m_animStamp, 600)) {
            frame(1, 0, a.tang1);
            frame(2, 1, a.tang2);
            frame(3, 2, a.heart);
            a.tang1 = (a.tang1 + 1) % 4;
            a.tang2 = (a.tang2 + 1) % 18;
            a.heart = (a.heart + 1) % 9;
        }
        if (Every(a.nightLampStamp, 700)) {
            frame(4, 3, a.nightLamp);
            a.nightLamp = (a.nightLamp + 1) % 6;
        }
        break;
    }
    default: break;
    }
}
