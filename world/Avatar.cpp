#include "world/Avatar.h"

#include "System/ArcFile.h"
#include "System/Hierarchy.h"
#include "System/Mesh.h"
#include "System/RenderQueue.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "world/DressTable.h"
#include "world/Random.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr std::int32_t kMenBaseItems[CAvatar::kBaseSlotCount] = {900001, 900002, 900003, 900004, 900005, 900006};
constexpr std::int32_t kWomenBaseItems[CAvatar::kBaseSlotCount] = {900007, 900008, 900009, 900010, 900011, 900012};

constexpr std::int32_t N = kNoItem;
constexpr std::int32_t kMenOutfits[CAvatar::kOutfitCount][CAvatar::kSlotCount] = {
    {N, 959, 960, N, 961, 962, N, N, N, N, N},
    {N, 971, 972, N, N, N, N, N, N, N, N},
    {N, 979, 980, N, N, 981, N, N, N, N, N},
    {900001, 1449, 1450, 1451, 900005, 1452, N, N, N, N, N},
    {900001, 1459, 1460, N, 1462, 1461, N, N, N, N, N},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
constexpr std::int32_t kWomenOutfits[CAvatar::kOutfitCount][CAvatar::kSlotCount] = {
    {N, 963, 964, N, 965, 966, N, N, N, N, N},
    {N, 967, 968, N, N, N, N, N, N, N, N},
    {N, 982, 983, N, N, 984, N, N, N, N, N},
    {900007, 1454, 1455, 1456, 900011, 1457, N, N, N, N, N},
    {900007, 1463, 1464, N, 1466, 1465, N, N, N, N, N},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Poses 0 to 4; anything else is the plain figure.
constexpr const char* kMenOutfitSkeletons[5] = {"male.hrc", "manbone.hrc", "manbone.hrc", "male.hrc", "manbone.hrc"};
constexpr const char* kWomenOutfitSkeletons[5] = {"female.hrc", "womanbone.hrc", "womanbone.hrc", "female.hrc",
                                                  "womanbone.hrc"};

// The base textures that a skin colour replaces, position by position.
const std::vector<std::string> kMenSkinBase = {"900001_man_face.dds", "M_Basic_Coat.dds", "M_Basic_Pants.dds"};
const std::vector<std::string> kWomenSkinBase = {"W_Basic_face.dds", "W_Basic_Coat2.dds", "W_Basic_Coat2 .dds",
                                                 "W_Basic_Pants.dds", "W_Basic_Pants2.dds"};

std::vector<std::string> SkinRowNames(int skin, int sex)
{
    const std::string n = std::to_string(skin);
    if (sex)
        return {"M_Basic_face_" + n + ".dds", "M_Basic_Coat_" + n + ".dds", "M_Basic_Pants_" + n + ".dds"};
    return {"W_Basic_face_" + n + ".dds", "W_Basic_Coat2_" + n + ".dds", "W_Basic_Coat2_" + n + ".dds",
            "W_Basic_Pants_" + n + ".dds", "W_Basic_Pants2_" + n + ".dds"};
}

// Open, half-closed and closed eyes.
std::vector<std::string> BlinkRowNames(int skin, int sex)
{
    const std::string n = std::to_string(skin);
    const std::string letter = sex ? "M" : "W";
    const std::string open = skin == 0 ? (sex ? "900001_man_face.dds" : "900007_woman_face.dds")
                                       : letter + "_Basic_face_" + n + ".dds";
    return {open, letter + "_Blink_" + n + "_0.dds", letter + "_Blink_" + n + "_1.dds"};
}

const char* const kHeadBone = "Bip01_Head";
const char* const kShapeListA[] = {"Bip01_Pelvis", "Bip01_Spine", "Bip01_Neck", "Bip01_L_Thigh", "Bip01_R_Thigh",
                                   "Bip01_L_Calf", "Bip01_R_Calf", "Bip01_L_UpperArm", "Bip01_R_UpperArm"};
const char* const kShapeListB[] = {"Bip01_Spine1",    "Bip01_L_Clavicle", "Bip01_L_Forearm", "Bip01_L_Hand",
                                   "Bip01_R_Clavicle", "Bip01_R_Forearm", "Bip01_R_Hand"};

constexpr int kSubmitOrder[CAvatar::kSlotCount] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
constexpr int kDrawOrder[CAvatar::kSlotCount] = {0, 5, 7, 8, 10, 2, 3, 1, 9, 6, 4};

constexpr std::uint32_t kBlinkIntervals[4] = {4000, 1000, 100, 50};

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

CMesh* LoadItemMesh(std::int32_t itemId)
{
    const std::string& file = GetDressTable().Find(itemId).modelFile;
    CResourceMgr* resources = CResourceMgr::GetInstance();
    return file.empty() || !resources ? nullptr : resources->LoadMesh(file);
}

TextureHandle LoadTexture(const std::string& name)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    return textures ? textures->Load(name, 1, true, false) : 0;
}

void ReleaseTextures(std::vector<TextureHandle>& list)
{
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        for (TextureHandle h : list)
            if (h)
                textures->Release(h);
    list.clear();
}

bool ValidSlot(int slot) { return slot >= 0 && slot < CAvatar::kSlotCount; }

} // namespace

CAvatar::CAvatar(CHierarchy* skeleton) : CAvatar(skeleton ? skeleton->Clone() : nullptr, SOwnSkeleton{}) {}

CAvatar::CAvatar(CHierarchy* skeleton, SOwnSkeleton) : CModelNode(nullptr, skeleton)
{
    // The node holds a reference of its own; the one handed in goes.
    ReleaseResource(skeleton);
}

CAvatar::~CAvatar()
{
    ReleaseParts();
    // Attached nodes belong to whoever attached them: unlink them rather
    // than let the scene node delete them with us.
    for (CSceneNode* node : m_attached)
        for (CSceneNode* c = GetFirstChild(); c; c = c->GetNextSibling())
            if (c == node) {
                RemoveChild(node);
                break;
            }
}

CAvatar* NewAvatar(CHierarchy* skeleton) { return new CAvatar(skeleton); }

CModelInstance* CAvatar::GetPart(int slot) const { return ValidSlot(slot) ? m_parts[slot].get() : nullptr; }

void CAvatar::SetPart(int slot, CMesh* mesh, bool scroll)
{
    if (!ValidSlot(slot))
        return;
    m_parts[slot].reset();
    if (!mesh)
        return;
    auto part = std::make_unique<CModelInstance>(mesh, GetSkeleton());
    part->m_owner = this;
    // Hair, coat, pants, wings and bell are seen from inside too.
    if (slot == 1 || slot == 2 || slot == 3 || slot == 8 || slot == 9)
        part->DisableCulling();
    if (scroll)
        part->SetSubsetUVScroll(0, 0.0f, 2.0f);
    m_parts[slot] = std::move(part);
}

void CAvatar::ChangePart(int slot, std::int32_t itemId, bool scroll)
{
    if (!ValidSlot(slot))
        return;
    m_parts[slot].reset();
    CMesh* mesh = LoadItemMesh(itemId);
    if (!mesh)
        return;
    SetPart(slot, mesh, scroll);
    ReleaseResource(mesh);
}

void CAvatar::DressParts(const std::array<std::int32_t, kSlotCount>& wornItems, int sex)
{
    bool onePiece = false, starFace = false;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const std::int32_t item = wornItems[slot];
        if (item == kNoItem)
            continue;
        const std::int32_t kind = GetDressTable().Find(item).kind;
        onePiece = onePiece || kind == (sex ? 50 : 150);
        starFace = starFace || kind == (sex ? 51 : 151);
        CMesh* mesh = LoadItemMesh(item);
        SetPart(slot, mesh, item >= 40000 && item <= 49999);
        if (mesh)
            ReleaseResource(mesh);
    }
    if (onePiece)
        ChangePart(3, 0, false);
    if (starFace) {
        ChangePart(0, 0, false);
        ChangePart(6, 0, false);
        ChangePart(7, 0, false);
    }
}

void CAvatar::SetBaseItems(const SUserInfo& player)
{
    for (int i = 0; i < kBaseSlotCount; ++i) {
        const std::int32_t item = player.baseLook[std::size_t(i)];
        m_baseItems[std::size_t(i)] = item != kNoItem ? item : (player.sex ? kMenBaseItems : kWomenBaseItems)[i];
    }
}

float CAvatar::BodyShapeFactor(std::int32_t bodyShape, int sex)
{
    return static_cast<float>(bodyShape) * (sex ? 0.009090909f : 0.011111111f);
}

void CAvatar::SetBodyShape(float, float factor)
{
    CHierarchy* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    const float d = factor - 1.0f;
    if (SBone* head = skeleton->FindBone(kHeadBone))
        head->shapeScale = {1.0f, 1.0f + d * 0.2725275f, 1.0f};
    const float a = 1.0f + d * 1.9128205f;
    for (const char* name : kShapeListA)
        if (SBone* bone = skeleton->FindBone(name))
            bone->shapeScale = {1.0f, a, a};
    for (const char* name : kShapeListB)
        if (SBone* bone = skeleton->FindBone(name))
            bone->shapeScale = {1.0f, factor, factor};
}

void CAvatar::LoadSkinTextures(int skin, int sex)
{
    if (SkinRow(skin) == 0)
        return;
    for (const std::string& name : SkinRowNames(SkinRow(skin), sex))
        m_skinTextures.push_back(LoadTexture(name));
}

void CAvatar::ApplySkinTextures(CModelInstance& part, int sex)
{
    CMesh* mesh = part.GetMesh();
    if (!mesh)
        return;
    const std::vector<std::string>& base = sex ? kMenSkinBase : kWomenSkinBase;
    for (std::uint32_t i = 0; i < mesh->GetMaterialCount(); ++i) {
        const SMaterial* material = mesh->GetMaterial(i);
        if (!material)
            continue;
        for (std::size_t j = 0; j < base.size() && j < m_skinTextures.size(); ++j) {
            if (EqualNoCase(material->textureName, base[j])) {
                part.SetSubsetTexture(i, m_skinTextures[j]);
                break;
            }
        }
    }
}

void CAvatar::ReleaseSkinTextures()
{
    ReleaseTextures(m_skinTextures);
    for (auto& part : m_parts)
        if (part)
            part->RemoveFinishedControllers();
}

void CAvatar::SetSkinColour(int skin, int sex)
{
    ReleaseSkinTextures();
    if (SkinRow(skin) == 0)
        return;
    LoadSkinTextures(skin, sex);
    for (auto& part : m_parts)
        if (part)
            ApplySkinTextures(*part, sex);
}

void CAvatar::SetupBlink(int skin, int sex)
{
    m_blinkIntervals.assign(std::begin(kBlinkIntervals), std::end(kBlinkIntervals));
    const std::vector<std::string> names = BlinkRowNames(SkinRow(skin), sex);
    for (const std::string& name : names)
        m_blinkTextures.push_back(LoadTexture(name));
    // The cycle ends with the eyes open again: a second reference.
    m_blinkTextures.push_back(LoadTexture(names[0]));
}

void CAvatar::ReleaseBlinkTextures() { ReleaseTextures(m_blinkTextures); }

void CAvatar::StartBlink(int skin, int sex)
{
    ReleaseBlinkTextures();
    SetupBlink(skin, sex);
    m_blinkEnabled = true;
    m_blinkIndex = 0;
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    m_blinkStamp = timer ? timer->GetNow() : 0;
}

void CAvatar::WearOutfit(int outfit, int sex)
{
    if (outfit < 0 || outfit >= kOutfitCount)
        return;
    SetArcFolder("Datas\\avatar.bin");
    const std::int32_t(&row)[kSlotCount] = (sex ? kMenOutfits : kWomenOutfits)[outfit];
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (row[slot] == kNoItem) {
            ChangePart(slot, 0, false);
            continue;
        }
        CMesh* mesh = LoadItemMesh(row[slot]);
        SetPart(slot, mesh, false);
        if (mesh)
            ReleaseResource(mesh);
    }
}

void CAvatar::Update()
{
    CModelNode::Update();
    if (m_attachAnchor) {
        // A node deleted by its owner has left our children; forget it.
        std::erase_if(m_attached, [this](const CSceneNode* node) {
            for (const CSceneNode* c = GetFirstChild(); c; c = c->GetNextSibling())
                if (c == node)
                    return false;
            return true;
        });
        for (CSceneNode* node : m_attached) {
            node->SetObjectPositionXYZ(node->m_baseOffset.x + (*m_attachAnchor)(3, 0), node->m_localPosition.y,
                                       node->m_baseOffset.z + (*m_attachAnchor)(3, 2));
        }
    }
    const CFrameTimer* timer = CFrameTimer::GetInstance();
    if (!m_blinkEnabled || !timer || m_blinkIntervals.empty() || m_blinkTextures.size() < m_blinkIntervals.size())
        return;
    if (!CTimer::HasElapsed(*timer, m_blinkStamp, m_blinkIntervals[m_blinkIndex], 1))
        return;
    if (m_blinkIndex == 0)
        m_blinkIntervals[0] = (GlobalRandom()() / 2) % 1000 + 3000;
    if (m_parts[0])
        m_parts[0]->SetSubsetTexture(0, m_blinkTextures[m_blinkIndex]);
    m_blinkIndex = (m_blinkIndex + 1) % static_cast<std::uint32_t>(m_blinkIntervals.size());
}

void CAvatar::Submit()
{
    if (!m_visible)
        return;
    for (int slot : kSubmitOrder)
        if (m_parts[slot])
            m_parts[slot]->Submit();
}

void CAvatar::Draw()
{
    for (int slot : kDrawOrder) {
        if (!m_parts[slot])
            continue;
        // The part's own drawing covers its plain subsets; the special ones
        // are drawn after it.
        m_parts[slot]->UpdateControllers();
        m_parts[slot]->Draw();
        m_parts[slot]->DrawNow();
    }
}

void CAvatar::SetPosition(float x, float y, float z)
{
    m_localPosition = {x, y, z};
    const CSceneNode* parent = GetParent();
    if (!parent || m_ignoreParent) {
        m_worldScale = m_localScale;
        m_worldPosition = m_localPosition;
        m_worldRotation = m_localRotation;
    } else {
        m_worldScale = {m_localScale.x * parent->m_worldScale.x, m_localScale.y * parent->m_worldScale.y,
                        m_localScale.z * parent->m_worldScale.z};
        D3DXQuaternionMultiply(&m_worldRotation, &m_localRotation, &parent->m_worldRotation);
        const D3DXVECTOR3 scaled(m_localPosition.x * parent->m_worldScale.x, m_localPosition.y * parent->m_worldScale.y,
                                 m_localPosition.z * parent->m_worldScale.z);
        D3DXMATRIX rotation;
        D3DXMatrixRotationQuaternion(&rotation, &parent->m_worldRotation);
        D3DXVECTOR3 turned;
        D3DXVec3TransformCoord(&turned, &scaled, &rotation);
        m_worldPosition = parent->m_worldPosition + turned;
    }
    CHierarchy* skeleton = GetSkeleton();
    const auto place = [this, skeleton] {
        D3DXMATRIX world;
        GetWorldMatrix(&world);
        SetWorldMatrix(world);
        if (skeleton)
            skeleton->UpdateWorld(world);
    };
    place();
    const SBone* head = skeleton ? skeleton->FindBone(kHeadBone) : nullptr;
    if (!head)
        return;
    m_worldPosition = m_worldPosition - D3DXVECTOR3(head->world(3, 0), head->world(3, 1), head->world(3, 2));
    place();
}

void CAvatar::AttachChild(CSceneNode* node)
{
    CHierarchy* skeleton = GetSkeleton();
    SBone* anchor = skeleton ? skeleton->FindBone("Bip01") : nullptr;
    if (!anchor || !node)
        return;
    m_attachAnchor = &anchor->world;
    AddChild(node);
    node->m_ignoreParent = true;
    m_attached.push_back(node);
}

void CAvatar::ReleaseParts()
{
    ReleaseSkinTextures();
    ReleaseBlinkTextures();
    for (auto& part : m_parts)
        part.reset();
}

CAvatar* CreateAvatar(const SUserInfo& player)
{
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CHierarchy* skeleton = resources ? resources->LoadHierarchy(player.sex ? "male.hrc" : "female.hrc") : nullptr;
    if (!skeleton)
        return nullptr;
    // What the cache hands out is ours alone (every later load is a copy),
    // so the figure poses it rather than a second copy, and the file stays
    // cached for the next figure while this one lives.
    auto* avatar = new CAvatar(skeleton, CAvatar::SOwnSkeleton{});
    RedressAvatar(player, avatar);
    return avatar;
}

void RedressAvatar(const SUserInfo& player, CAvatar* avatar)
{
    if (!avatar)
        return;
    avatar->SetBaseItems(player);
    avatar->DressParts(player.wornItems, player.sex);
    avatar->SetBodyShape(1.0f, CAvatar::BodyShapeFactor(player.bodyShape, player.sex));
    avatar->SetSkinColour(player.skinColour, player.sex);
    avatar->StartBlink(player.skinColour, player.sex);
}

const char* OutfitSkeletonName(int pose, int sex)
{
    if (pose >= 0 && pose < 5)
        return (sex ? kMenOutfitSkeletons : kWomenOutfitSkeletons)[pose];
    return sex ? "male.hrc" : "female.hrc";
}

CAvatar* NewOutfitAvatar(int pose, int sex)
{
    CResourceMgr* resources = CResourceMgr::GetInstance();
    CHierarchy* skeleton = resources ? resources->LoadHierarchy(OutfitSkeletonName(pose, sex)) : nullptr;
    if (!skeleton)
        return nullptr;
    // Ours alone, as in CreateAvatar.
    auto* avatar = new CAvatar(skeleton, CAvatar::SOwnSkeleton{});
    avatar->WearOutfit(pose, sex);
    avatar->SetBodyShape(1.0f, 1.0f);
    return avatar;
}
