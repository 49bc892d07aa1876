// The dressed avatar: parts on the body's own skeleton, the one-piece and
// star-face rules, body-shape bone scales, skin colours (values without a
// row are the figure's own textures), the blink cycle at fixed times, the
// built-in outfits and their skeletons, the head-origin placement and the
// nodes that follow the figure.
#include "world/Avatar.h"

#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/Hierarchy.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "System/RenderQueue.h"
#include "System/RenderSysD3D.h"
#include "System/ResourceMgr.h"
#include "System/TexController.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"
#include "tools/modelgen/ModelWriter.h"
#include "world/DressTable.h"
#include "world/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kMan = 1, kWoman = 0;

// A failed ASSERT leaves only this helper: the test is marked as failed, but its caller carries
// on.
void Put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes));
}

// Gives each test a small Datas/Avatar folder of generated skeletons, models and textures, a dress
// table that knows those models, and a clock starting at 1000 ms. The texture manager gets no
// device, so the tests judge figures by handles, reference counts and bone values instead of
// pictures.
class AvatarTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Look-ups remembered from an earlier test would belong to a folder that has since been
        // removed.
        platform::ClearPathCache();
        std::filesystem::create_directories("Datas/Avatar");
        // The four skeleton files hold the same bones, so nothing but the file name tells them
        // apart.
        const auto bones = modelgen::SampleBones();
        for (const char* name : {"male.hrc", "female.hrc", "manbone.hrc", "womanbone.hrc"})
            Put(std::string("Datas/Avatar/") + name, modelgen::WriteHrc(bones));
        // A skeleton without the shape bones or "Bip01".
        Put("Datas/Avatar/bare.hrc", modelgen::WriteHrc({{"Root", -1, 0, 0, 0}}));
        // Four white pixels are enough, since the tests compare texture handles and counts and
        // never look at the picture.
        platform::Image img;
        img.width = img.height = 2;
        img.pixels.assign(4, 0xFFFFFFFF);
        for (const char* name :
             {"900001_man_face.dds", "M_Blink_0_0.dds", "M_Blink_0_1.dds", "M_Basic_face_2.dds", "M_Basic_Coat_2.dds",
              "M_Basic_Pants_2.dds", "M_Blink_2_0.dds", "M_Blink_2_1.dds", "900007_woman_face.dds",
              "W_Blink_0_0.dds", "W_Blink_0_1.dds"})
            Put(std::string("Datas/Avatar/") + name, platform::EncodePng(img));

        // The table is shared by the whole process. This copy is what TearDown puts back, so the
        // items set below do not reach other tests.
        table = GetDressTable();
        // Items: id, file, texture of its one material.
        const struct {
            std::int32_t id;
            const char* file;
            const char* texture;
        } items[] = {
            {101, "m_man_face.msh", "900001_man_face.dds"}, {102, "m_man_hair.msh", "hair.dds"},
            {103, "m_man_coat.msh", "M_BASIC_coat.dds"},    {104, "m_man_pant.msh", "M_Basic_Pants.dds"},
            {105, "m_man_shoes.msh", "shoes.dds"},          {106, "m_man_expression.msh", "e.dds"},
            {107, "m_man_glass.msh", "g.dds"},              {108, "m_man_chibang.msh", "w.dds"},
            {150, "m_man_one.msh", "one.dds"},              {151, "m_man_starface.msh", "star.dds"},
            {250, "w_woman_one.msh", "one.dds"},            {203, "w_woman_pant.msh", "W_Basic_Pants.dds"},
            {45000, "m_man_hand.msh", "hand.dds"},          {960, "o_man_coat.msh", "c.dds"},
            {959, "o_man_hair.msh", "h.dds"},               {961, "o_man_hand.msh", "h.dds"},
            {962, "o_man_shoes.msh", "s.dds"},
            {900002, "m_default_hair.msh", "m_default_hair.dds"},
            {900008, "w_default_hair.msh", "w_default_hair.dds"},
            {900009, "w_default_coat.msh", "w_default_coat.dds"},
        };
        for (const auto& item : items) {
            // Each model is one box bound to the spine, with a single material. Material 0
            // therefore stands for the whole part in the checks below.
            Put(std::string("Datas/Avatar/") + item.file,
                modelgen::WriteBoxMsh({{modelgen::kSpine, 0, 0, 0, 2, 2, 2}}, item.texture, 0));
            DressEntry entry;
            entry.modelFile = item.file;
            entry.viewName = item.file;
            // The kind is worked out from the file name, so names such as "m_man_one.msh" and
            // "m_man_starface.msh" matter to the slot rules and cannot be changed freely.
            entry.kind = CDressTable::KindOf(item.file);
            GetDressTable().Set(item.id, entry);
        }
        resources = std::make_unique<CResourceMgr>();
        textures = std::make_unique<CTextureMgrD3D>(nullptr);
        // The clock comes before the timer, so that the timer starts at 1000 and not at the
        // machine's time; TearDown takes them down the other way round.
        clock = std::make_unique<testing_support::FakeClock>(1000);
        timer = std::make_unique<CFrameTimer>();
        SetArcFolder("Datas\\Avatar.bin");
    }
    void TearDown() override
    {
        timer.reset();
        clock.reset();
        textures.reset();
        resources.reset();
        GetDressTable() = table;
        ClearArcFolder();
        TempDirTest::TearDown();
    }
    // The figure poses a copy of the skeleton, so the loaded one can be released at once. A
    // skeleton that fails to load is reported here but does not stop the test.
    std::unique_ptr<CAvatar> Make(const char* skeleton = "male.hrc")
    {
        CHierarchy* h = resources->LoadHierarchy(skeleton);
        EXPECT_NE(h, nullptr);
        std::unique_ptr<CAvatar> avatar(NewAvatar(h));
        ReleaseResource(h);
        return avatar;
    }
    // Moves the fake clock and lets the timer take over the new time. Figures act on it at their
    // next Update, which the caller must run.
    void At(std::uint32_t ms)
    {
        clock->Set(ms);
        timer->Update();
    }
    // The texture a part's material i is swapped to, 0 when none.
    static TextureHandle Swapped(const CModelInstance* part, std::uint32_t material = 0)
    {
        // Kind 0 marks a texture swap, which is what makes the cast below valid; kind 1 is a
        // scrolling texture. The material must match too, as controllers belong to single
        // materials.
        for (const auto& c : part->GetControllers())
            if (c->GetKind() == 0 && c->GetMaterial() == part->GetMesh()->GetMaterial(material))
                return static_cast<const CTexSwapController*>(c.get())->m_texture;
        return 0;
    }

    CDressTable table;
    std::unique_ptr<CResourceMgr> resources;
    std::unique_ptr<CTextureMgrD3D> textures;
    std::unique_ptr<testing_support::FakeClock> clock;
    std::unique_ptr<CFrameTimer> timer;
};

} // namespace

// Dresses one figure in nine items to check skeleton, culling and texture scrolling, then goes
// through the rules by which one item empties the slot of another.
TEST_F(AvatarTest, PartsShareTheBodysSkeletonAndFollowTheSlotRules)
{
    auto avatar = Make();
    const std::array<std::int32_t, CAvatar::kSlotCount> worn = {101, 102, 103, 104, 45000, 105, 106, 107, 108, kNoItem, kNoItem};
    avatar->DressParts(worn, kMan);
    for (int slot = 0; slot <= 8; ++slot) {
        const CModelInstance* part = avatar->GetPart(slot);
        ASSERT_NE(part, nullptr) << slot;
        EXPECT_EQ(part->GetSkeleton(), avatar->GetSkeleton()) << slot;
        // Hair, coat, pants and slot 8 are drawn from both sides; the other parts keep back-face
        // culling.
        const bool bothFaces = slot == 1 || slot == 2 || slot == 3 || slot == 8;
        EXPECT_EQ(part->m_cull == kCullNone, bothFaces) << slot;
    }
    EXPECT_EQ(avatar->GetPart(9), nullptr);
    // Slots run from 0 to 10, so 11 lies past the end and must give null instead of reading beyond
    // the parts.
    EXPECT_EQ(avatar->GetPart(11), nullptr);
    // Item 45000 scrolls its first subset's texture vertically.
    const auto& controllers = avatar->GetPart(4)->GetControllers();
    ASSERT_EQ(controllers.size(), 1u);
    ASSERT_EQ(controllers[0]->GetKind(), 1u);
    EXPECT_EQ(static_cast<const CTexScrollController*>(controllers[0].get())->m_vSpeed, 2.0f);
    // The coat has none, so the scrolling comes from the item worn and not from dressing as such.
    EXPECT_TRUE(avatar->GetPart(2)->GetControllers().empty());

    // A part's vertex follows the bone it is bound to.
    SBone* spine = avatar->GetSkeleton()->FindBone("Bip01_Spine");
    ASSERT_NE(spine, nullptr);
    D3DXMATRIX moved;
    // D3DX matrices keep the translation in row 3, so world(3, 0) is the x position. The bone is
    // moved through the figure and read through the part, which works only if both hold the same
    // skeleton.
    D3DXMatrixTranslation(&moved, 7, 0, 0);
    avatar->GetSkeleton()->UpdateWorld(moved);
    EXPECT_FLOAT_EQ(avatar->GetPart(2)->GetSkeleton()->FindBone("Bip01_Spine")->world(3, 0), 7.0f);

    const struct {
        const char* what;
        int sex;
        std::array<std::int32_t, CAvatar::kSlotCount> worn;
        // True where the slot must end up without a part. In the first row item 150 sits in slot 2
        // and empties slot 3, although 104 was worn there.
        bool empty[CAvatar::kSlotCount];
    } rules[] = {
        {"a man's one-piece drops his pants", kMan,
         {101, kNoItem, 150, 104, kNoItem, kNoItem, 106, 107, kNoItem, kNoItem, kNoItem},
         {false, true, false, true, true, true, false, false, true, true, true}},
        {"a woman keeps her pants under a man's one-piece", kWoman,
         {kNoItem, kNoItem, 150, 203, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem},
         {true, true, false, false, true, true, true, true, true, true, true}},
        {"a woman's one-piece drops her pants", kWoman,
         {kNoItem, kNoItem, kNoItem, 203, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, 250},
         {true, true, true, true, true, true, true, true, true, true, false}},
        {"a star face drops face, expression and glasses after all parts", kMan,
         {101, 151, kNoItem, kNoItem, kNoItem, kNoItem, 106, 107, kNoItem, kNoItem, kNoItem},
         {true, false, true, true, true, true, true, true, true, true, true}},
    };
    for (const auto& r : rules) {
        // A new figure for each row, so that no part left over from the row before can fill a
        // slot.
        auto a = Make();
        a->DressParts(r.worn, r.sex);
        for (int slot = 0; slot < CAvatar::kSlotCount; ++slot)
            EXPECT_EQ(a->GetPart(slot) == nullptr, r.empty[slot]) << r.what << " slot " << slot;
    }

    // Item 0 has no model and empties a slot; an unknown item does too.
    avatar->ChangePart(1, 0, false);
    avatar->ChangePart(2, 987654, false);
    EXPECT_EQ(avatar->GetPart(1), nullptr);
    EXPECT_EQ(avatar->GetPart(2), nullptr);
}

// Plays two different motions on two figures made from one loaded skeleton. If they shared any
// pose, scale or playing time, one would show the values of the other.
TEST_F(AvatarTest, FiguresOnOneSkeletonEachPoseACopyOfTheirOwn)
{
    // The root slides 100 units along x, or along z, over 100 time units.
    const auto slide = [](float x, float z) {
        // The motion has one track, for bone 0, with two position keys given as time, x, y and z.
        // It moves one unit of length per unit of time, so the root's position can be read off the
        // motion time.
        auto motion = std::make_unique<CMotion>();
        motion->LoadFromMemory(modelgen::WriteMot({100, {{0, {}, {{0, 0, 0, 0}, {100, x, 0, z}}}}}));
        return motion;
    };
    const auto alongX = slide(100, 0), alongZ = slide(0, 100);
    // Kept by its caller for figure after figure, as the preview control
    // keeps its mannequins.
    CHierarchy* const mannequin = resources->LoadHierarchy("male.hrc");
    ASSERT_NE(mannequin, nullptr);
    std::unique_ptr<CAvatar> left(NewAvatar(mannequin)), right(NewAvatar(mannequin));
    CHierarchy* const l = left->GetSkeleton();
    CHierarchy* const r = right->GetSkeleton();
    EXPECT_NE(l, r);
    for (const CHierarchy* own : {l, r}) {
        EXPECT_NE(own, mannequin);
        // The copies are separate objects but still count as having the same bind pose.
        EXPECT_TRUE(own->SharesBindPose(*mannequin));
        EXPECT_EQ(own->GetRefCount(), 1);
    }
    // Still the caller's one reference: the figures hold none on the skeleton they were copied
    // from.
    EXPECT_EQ(mannequin->GetRefCount(), 1);

    // Two motions and two body shapes; each figure advances its own motion
    // by the frame time alone (the first frame after a start stands still).
    left->PlayMotion(alongX.get(), true, false, 0, 0);
    right->PlayMotion(alongZ.get(), true, false, 0, 0);
    right->SetBodyShape(1.0f, 2.0f);
    // Three frames of 100 ms, of which the last two count. At 30 time units a second, 200 ms make
    // 6 units, so each root has slid 6 along its own axis.
    for (std::uint32_t now : {1100u, 1200u, 1300u}) {
        clock->Set(now);
        timer->Tick();
        left->Update();
        right->Update();
    }
    const struct {
        CHierarchy* skeleton;
        const CMotion* motion;
        D3DXVECTOR3 root;
        float spine1;
    } figures[] = {{l, alongX.get(), {6, 0, 0}, 1.0f}, {r, alongZ.get(), {0, 0, 6}, 2.0f}};
    for (const auto& f : figures) {
        // Each copy also has its own controller; a shared one would hold the motion started last
        // and advance twice per frame.
        const CAnimController* controller = f.skeleton->GetAnimController();
        EXPECT_EQ(controller->m_motion, f.motion);
        EXPECT_FLOAT_EQ(controller->m_time, 6.0f);
        const D3DXMATRIX& root = f.skeleton->GetBone(0).world;
        EXPECT_NEAR(root(3, 0), f.root.x, 1e-4f);
        EXPECT_NEAR(root(3, 2), f.root.z, 1e-4f);
        EXPECT_EQ(f.skeleton->FindBone("Bip01_Spine1")->shapeScale.y, f.spine1);
    }
    // The mannequin itself was never posed, scaled or played.
    EXPECT_FALSE(mannequin->HasPose());
    EXPECT_EQ(mannequin->FindBone("Bip01_Spine1")->shapeScale.y, 1.0f);
    EXPECT_EQ(mannequin->GetAnimController()->m_motion, nullptr);

    // Each copy lives as long as its figure, whoever lets go first.
    ReleaseResource(mannequin);
    // The pointer to the left figure's skeleton is dead from here on; the checks that follow use
    // the right one.
    left.reset();
    clock->Set(1400);
    timer->Tick();
    right->Update();
    // One more frame of 100 ms adds 3 units to the 6 reached before, unaffected by the other
    // figure's end.
    EXPECT_FLOAT_EQ(r->GetAnimController()->m_time, 9.0f);
    right.reset();

    // Figures made from a look each get a skeleton of their own too, and
    // the file stays cached for the next one while one lives.
    SUserInfo man;
    man.sex = kMan;
    // No skeleton is passed in: CreateAvatar picks and loads the file itself from the look's sex.
    std::unique_ptr<CAvatar> one(CreateAvatar(man)), two(CreateAvatar(man));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one->GetSkeleton(), two->GetSkeleton());
    EXPECT_TRUE(one->GetSkeleton()->SharesBindPose(*two->GetSkeleton()));
    two.reset();
    EXPECT_TRUE(resources->IsCached("male.hrc"));
}

TEST_F(AvatarTest, BodyShapeScalesTheThicknessOfItsBones)
{
    // The factor is the body shape divided by the normal value of the sex, 110 for a man and 90
    // for a woman. A man's 55 gives 55 / 110 = 0.5.
    EXPECT_FLOAT_EQ(CAvatar::BodyShapeFactor(110, kMan), 1.0f);
    EXPECT_FLOAT_EQ(CAvatar::BodyShapeFactor(90, kWoman), 1.0f);
    EXPECT_FLOAT_EQ(CAvatar::BodyShapeFactor(55, kMan), 0.5f);

    auto avatar = Make();
    CHierarchy* s = avatar->GetSkeleton();
    // Looks the bone up on each call, so it shows the present scale. The bone must exist, as the
    // result is used without a check.
    const auto scale = [s](const char* bone) { return s->FindBone(bone)->shapeScale; };
    // A factor of 2 tells the groups apart: the head grows in y alone, the next bones grow in y
    // and z by more than the factor, the third group by exactly the factor, and fingers and root
    // not at all.
    avatar->SetBodyShape(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(scale("Bip01_Head").y, 1.2725275f);
    EXPECT_EQ(scale("Bip01_Head").x, 1.0f);
    EXPECT_EQ(scale("Bip01_Head").z, 1.0f);
    for (const char* a : {"Bip01_Pelvis", "Bip01_Neck", "Bip01_R_Calf", "Bip01_L_UpperArm"}) {
        EXPECT_EQ(scale(a).x, 1.0f) << a;
        EXPECT_FLOAT_EQ(scale(a).y, 2.9128205f) << a;
        EXPECT_FLOAT_EQ(scale(a).z, 2.9128205f) << a;
    }
    for (const char* b : {"Bip01_Spine1", "Bip01_L_Hand", "Bip01_R_Forearm"})
        EXPECT_EQ(scale(b), D3DXVECTOR3(1, 2, 2)) << b;
    EXPECT_EQ(scale("Bip01_L_Finger0"), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(scale("Bip01"), D3DXVECTOR3(1, 1, 1));
    // Factor 1 brings the scales back to 1, which shows that they are set afresh from the factor;
    // multiplying onto the old ones would leave 2.9128205.
    avatar->SetBodyShape(1.0f, 1.0f);
    for (const char* bone : {"Bip01_Head", "Bip01_Pelvis", "Bip01_Spine1"})
        EXPECT_EQ(scale(bone), D3DXVECTOR3(1, 1, 1)) << bone;
    // A skeleton without the bones is left alone.
    auto bare = Make("bare.hrc");
    // With factor 0 a wrongly scaled root would collapse to 0, so an untouched 1 is clear proof.
    bare->SetBodyShape(1.0f, 0.0f);
    EXPECT_EQ(bare->GetSkeleton()->GetBone(0).shapeScale, D3DXVECTOR3(1, 1, 1));
}

// Follows the texture handles and their reference counts while the skin colour and the blink cycle
// change. A count of -1 means that the manager no longer holds the texture.
TEST_F(AvatarTest, SkinColoursRetextureTheBasicSkinAndOthersKeepTheirOwn)
{
    auto avatar = Make();
    const std::array<std::int32_t, CAvatar::kSlotCount> worn = {101, 102, 103, 104, kNoItem, kNoItem,
                                                    kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
    avatar->DressParts(worn, kMan);
    avatar->SetSkinColour(2, kMan);
    // One texture each for face, coat and pants, in that order; the indexes below rely on it.
    ASSERT_EQ(avatar->GetSkinTextures().size(), 3u);
    EXPECT_EQ(textures->GetRefCount("M_Basic_Coat_2.dds"), 1);
    // Names compare without case; a texture that is not a basic skin stays.
    EXPECT_EQ(Swapped(avatar->GetPart(0)), avatar->GetSkinTextures()[0]);
    EXPECT_EQ(Swapped(avatar->GetPart(2)), avatar->GetSkinTextures()[1]);
    EXPECT_EQ(Swapped(avatar->GetPart(3)), avatar->GetSkinTextures()[2]);
    EXPECT_EQ(Swapped(avatar->GetPart(1)), 0u);
    // Swapped gives 0 when nothing is swapped. Without this check the coat's comparison above
    // would also pass with two zeros.
    EXPECT_NE(avatar->GetSkinTextures()[1], 0u);

    // Colour 0 is the figure's own skin: the swaps are taken off and the textures of colour 2 let
    // go.
    avatar->SetSkinColour(0, kMan);
    EXPECT_TRUE(avatar->GetSkinTextures().empty());
    EXPECT_EQ(textures->GetRefCount("M_Basic_Coat_2.dds"), -1); // gone
    EXPECT_EQ(Swapped(avatar->GetPart(2)), 0u);

    // Values beyond the table are the figure's own skin, for the textures
    // and for the blink cycle alike (the face mesh holds one reference of
    // its own to the open-eyes face).
    for (int skin : {5, 7, 255, -1}) {
        avatar->SetSkinColour(skin, kMan);
        EXPECT_TRUE(avatar->GetSkinTextures().empty()) << skin;
        EXPECT_EQ(Swapped(avatar->GetPart(2)), 0u) << skin;
        avatar->StartBlink(skin, kMan);
        // The cycle holds the open face twice, as its first and last step, and the mesh holds it
        // once, which makes 3. The count stays at 3 from round to round because a new StartBlink
        // first lets go of the old cycle.
        EXPECT_EQ(textures->GetRefCount("900001_man_face.dds"), 3) << skin;
        EXPECT_EQ(textures->GetRefCount("M_Blink_0_1.dds"), 1) << skin;
    }
    avatar->StartBlink(2, kMan);
    // Just the mesh's own reference is left; the cycle now holds the face of colour 2 in its
    // place, again twice.
    EXPECT_EQ(textures->GetRefCount("900001_man_face.dds"), 1);
    EXPECT_EQ(textures->GetRefCount("M_Basic_face_2.dds"), 2);
    EXPECT_EQ(textures->GetRefCount("M_Blink_2_0.dds"), 1);
    // Drops the blink textures along with the parts, so the face of colour 2 is no longer held.
    avatar->ReleaseParts();
    EXPECT_EQ(textures->GetRefCount("M_Basic_face_2.dds"), -1);
    EXPECT_EQ(avatar->GetPart(0), nullptr);
}

// Steps a figure through a blink, testing the last millisecond before a change and the first one
// after it, then checks the random pause before the next blink.
TEST_F(AvatarTest, BlinksAtFixedTimes)
{
    auto avatar = Make("female.hrc");
    const std::array<std::int32_t, CAvatar::kSlotCount> worn = {101, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem,
                                                    kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
    avatar->DressParts(worn, kWoman);
    avatar->StartBlink(0, kWoman);
    const std::vector<TextureHandle> faces = avatar->GetBlinkTextures();
    ASSERT_EQ(faces.size(), 4u);
    // The four steps are open, half-closed, closed and open again, so the first and last share a
    // texture.
    EXPECT_EQ(faces[0], faces[3]);
    EXPECT_NE(faces[0], faces[1]);
    EXPECT_NE(faces[1], faces[2]);
    // The worn face mesh names the man's texture, so both references here belong to the cycle.
    EXPECT_EQ(textures->GetRefCount("900007_woman_face.dds"), 2);

    GlobalRandom().seed(5489u);
    // A second generator with the same seed foretells the next draw. This needs the same generator
    // type and formula as the blink code, and no other draw from the global generator in between.
    boost::random::mt11213b copy(5489u);
    // Halving the draw and taking it modulo 1000 gives 0 to 999, so the pause lasts 3000 to 3999
    // ms.
    const std::uint32_t wait = (copy() / 2) % 1000 + 3000;
    const struct {
        std::uint32_t at;
        // The step waited for next; the face on show is the one before it. At 6002 the index is 2
        // while face 1, the half-closed one, is visible.
        std::uint32_t index;
        int face; // -1: not yet changed
    } steps[] = {
        {5000, 0, -1}, // 4000 ms before the first step
        {5001, 1, 0},  {6001, 1, 0}, {6002, 2, 1}, {6102, 2, 1},
        {6103, 3, 2},  {6154, 0, 3},
    };
    for (const auto& s : steps) {
        At(s.at);
        avatar->Update();
        EXPECT_EQ(avatar->GetBlinkIndex(), s.index) << s.at;
        EXPECT_EQ(Swapped(avatar->GetPart(0)), s.face < 0 ? 0u : faces[std::size_t(s.face)]) << s.at;
    }
    // The random pause has taken the place of the first interval, which was 4000 ms for the first
    // blink.
    EXPECT_EQ(avatar->GetBlinkIntervals()[0], wait);
    At(6154 + wait);
    avatar->Update();
    EXPECT_EQ(avatar->GetBlinkIndex(), 0u);
    At(6155 + wait);
    avatar->Update();
    EXPECT_EQ(avatar->GetBlinkIndex(), 1u);
}

TEST_F(AvatarTest, OutfitsAndTheirSkeletons)
{
    auto avatar = Make();
    avatar->WearOutfit(0, kMan);
    // Putting on an outfit changes the current archive folder and leaves it changed, so a caller
    // that loads from elsewhere must set it again.
    EXPECT_EQ(GetArcFolder(), "Datas\\avatar.bin");
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot)
        EXPECT_EQ(avatar->GetPart(slot) != nullptr, slot == 1 || slot == 2 || slot == 4 || slot == 5) << slot;
    // Numbers outside 0 to 5 change nothing, so the coat of outfit 0 is still on. Outfit 5 is a
    // valid number that holds no clothes and takes everything off.
    avatar->WearOutfit(6, kMan);
    avatar->WearOutfit(-1, kMan);
    EXPECT_NE(avatar->GetPart(2), nullptr);
    avatar->WearOutfit(5, kMan);
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot)
        EXPECT_EQ(avatar->GetPart(slot), nullptr) << slot;
    EXPECT_EQ(CAvatar::GetOutfitCount(0), 6);

    const struct {
        // Poses 1, 2 and 4 use the "bone" skeletons. Pose 5 and numbers outside the table, such as
        // 6, 127 and -1, fall back to the plain skeleton of the sex.
        int pose, sex;
        const char* skeleton;
    } skeletons[] = {
        {0, kMan, "male.hrc"},      {1, kMan, "manbone.hrc"},       {2, kWoman, "womanbone.hrc"},
        {3, kWoman, "female.hrc"},  {4, kMan, "manbone.hrc"},       {5, kMan, "male.hrc"},
        {5, kWoman, "female.hrc"},  {6, kWoman, "female.hrc"},      {127, kMan, "male.hrc"},
        {-1, kMan, "male.hrc"},
    };
    for (const auto& s : skeletons)
        EXPECT_STREQ(OutfitSkeletonName(s.pose, s.sex), s.skeleton) << s.pose << "/" << s.sex;

    // Set again before each figure, because wearing an outfit may have left another folder name
    // behind.
    SetArcFolder("Datas\\Avatar.bin");
    std::unique_ptr<CAvatar> dressed(NewOutfitAvatar(0, kMan));
    ASSERT_NE(dressed, nullptr);
    EXPECT_NE(dressed->GetPart(2), nullptr);
    // A pose without clothes still gives a figure, undressed, and not null.
    for (int pose : {5, 6, 127}) {
        SetArcFolder("Datas\\Avatar.bin");
        std::unique_ptr<CAvatar> plain(NewOutfitAvatar(pose, kWoman));
        ASSERT_NE(plain, nullptr) << pose;
        for (int slot = 0; slot < CAvatar::kSlotCount; ++slot)
            EXPECT_EQ(plain->GetPart(slot), nullptr) << pose;
    }
}

TEST_F(AvatarTest, PlacedByItsHeadAndCarryingAttachedNodes)
{
    auto avatar = Make();
    // With these arguments the head bone, not the figure's root, ends up at the world origin.
    avatar->SetPosition(100, 0, 100);
    const SBone* head = avatar->GetSkeleton()->FindBone("Bip01_Head");
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->world(3, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(head->world(3, 1), 0.0f, 1e-4f);
    EXPECT_NEAR(head->world(3, 2), 0.0f, 1e-4f);
    // SetPosition has already worked out the new transforms, so nothing is left pending for the
    // next update.
    EXPECT_EQ(avatar->m_dirty, 0);

    auto follower = std::make_unique<CSceneNode>();
    follower->m_baseOffset = {1, 0, 2};
    follower->SetObjectPositionXYZ(0, 5, 0);
    avatar->AttachChild(follower.get());
    EXPECT_EQ(follower->GetParent(), avatar.get());
    EXPECT_TRUE(follower->m_ignoreParent);
    avatar->SetObjectPositionXYZ(10, 3, 20);
    avatar->UpdateTransform(false);
    // x and z are the figure's position plus the base offset, 10 + 1 and 20 + 2. The height stays
    // the node's own 5 and does not take the figure's 3. As the position already contains the
    // figure's, the node ignores its parent's transform.
    EXPECT_EQ(follower->m_localPosition, D3DXVECTOR3(11, 5, 22));
    // The node stays its owner's.
    avatar.reset();
    // The figure must detach the node when it dies, or the node would keep a pointer to a deleted
    // parent.
    EXPECT_EQ(follower->GetParent(), nullptr);

    // Without the bone "Bip01" there is nothing to follow, so the node is not attached.
    auto bare = Make("bare.hrc");
    CSceneNode loose;
    bare->AttachChild(&loose);
    EXPECT_EQ(loose.GetParent(), nullptr);
}

TEST_F(AvatarTest, CreatedFromALookAndDressedAgain)
{
    SUserInfo look;
    look.sex = kMan;
    look.skinColour = 2;
    // Twice a man's normal 110, which gives the bone scale of 2 checked below.
    look.bodyShape = 220;
    look.baseLook[1] = 12345;
    look.wornItems[0] = 101;
    look.wornItems[2] = 103;
    look.wornItems[3] = 104;
    // Moves the time on before the figure is made, so that a blink cycle counted from the timer's
    // start would be noticed: the first step is due after 2500 + 4000 = 6500.
    At(2500);
    std::unique_ptr<CAvatar> avatar(CreateAvatar(look));
    ASSERT_NE(avatar, nullptr);
    // Slots without a base look get the man's numbers from 900001 upwards; slot 1 keeps the look's
    // 12345.
    const std::array<std::int32_t, 6> base = {900001, 12345, 900003, 900004, 900005, 900006};
    EXPECT_EQ(avatar->GetBaseItems(), base);
    EXPECT_NE(avatar->GetPart(2), nullptr);
    // A base item is only recorded. It does not become a part, so the hair slot stays empty.
    EXPECT_EQ(avatar->GetPart(1), nullptr);
    EXPECT_EQ(Swapped(avatar->GetPart(2)), avatar->GetSkinTextures().at(1));
    EXPECT_FLOAT_EQ(avatar->GetSkeleton()->FindBone("Bip01_Spine1")->shapeScale.y, 2.0f);
    EXPECT_EQ(textures->GetRefCount("M_Blink_2_1.dds"), 1);
    // The blink cycle counts from the moment the figure was made.
    At(6500);
    avatar->Update();
    EXPECT_EQ(avatar->GetBlinkIndex(), 0u);
    At(6501);
    avatar->Update();
    EXPECT_EQ(avatar->GetBlinkIndex(), 1u);

    // Dressed again: the skeleton stays, a slot without an item keeps its
    // part, a woman's defaults fill her base items.
    CHierarchy* skeleton = avatar->GetSkeleton();
    SUserInfo again;
    again.sex = kWoman;
    again.skinColour = 9;
    // Item 0 empties the coat slot, unlike the slots left at kNoItem, whose parts stay on.
    again.wornItems[2] = 0;
    RedressAvatar(again, avatar.get());
    EXPECT_EQ(avatar->GetSkeleton(), skeleton);
    EXPECT_EQ(avatar->GetBaseItems()[0], 900007);
    EXPECT_EQ(avatar->GetPart(2), nullptr);
    EXPECT_NE(avatar->GetPart(3), nullptr);
    EXPECT_TRUE(avatar->GetSkinTextures().empty());
    // The blink textures of the man's colour 2 are let go. Colour 9 has no row, so the woman's own
    // set takes their place.
    EXPECT_EQ(textures->GetRefCount("M_Blink_2_1.dds"), -1);
    EXPECT_EQ(textures->GetRefCount("W_Blink_0_1.dds"), 1);
    // This look never set a body shape, and the factor that follows from it is 0.
    EXPECT_FLOAT_EQ(avatar->GetSkeleton()->FindBone("Bip01_Spine1")->shapeScale.y, 0.0f);

    // Without its skeleton file no figure is made.
    std::filesystem::remove("Datas/Avatar/female.hrc");
    // Otherwise the remembered path could still name the file just deleted.
    platform::ClearPathCache();
    EXPECT_EQ(CreateAvatar(again), nullptr);
}

// The texture named by a part's first material, empty for an empty slot.
static std::string PartTexture(const CAvatar& avatar, int slot)
{
    // Reads the name stored in the mesh, so a texture swapped in for the skin colour or a blink
    // does not change the answer.
    const CModelInstance* part = avatar.GetPart(slot);
    return part ? part->GetMesh()->GetMaterial(0)->textureName : std::string();
}

// Dresses figures from records with and without the default dress and tells the parts apart by the
// texture name of their model.
TEST_F(AvatarTest, PlayersRecordsWithTheirDefaultDress)
{
    // Records as the player manager fills them: the clothing slots a record
    // leaves empty wear the defaults of its sex once SetDefaultDress ran,
    // and stay empty before.
    const struct {
        const char* what;
        std::uint8_t sex;
        bool defaultDress;
        // The items worn in the hair slot and the coat slot.
        std::int32_t worn1, worn2;
        const char* hair;
        const char* coat;
    } cases[] = {
        {"a woman's empty hair and coat wear her defaults", kWoman, true, kNoItem, kNoItem, "w_default_hair.dds",
         "w_default_coat.dds"},
        {"a man's empty hair wears his default, his coat stays", kMan, true, kNoItem, 103, "m_default_hair.dds",
         "M_BASIC_coat.dds"},
        {"a worn hair is not replaced by the default", kWoman, true, 102, kNoItem, "hair.dds", "w_default_coat.dds"},
        {"without the default dress an empty slot stays empty", kWoman, false, kNoItem, 103, "", "M_BASIC_coat.dds"},
    };
    for (const auto& c : cases) {
        SUserInfo player;
        player.sex = c.sex;
        player.wornItems[1] = c.worn1;
        player.wornItems[2] = c.worn2;
        if (c.defaultDress)
            player.SetDefaultDress();
        // Set for each case, so that loading does not depend on what the case before left behind.
        SetArcFolder("Datas\\Avatar.bin");
        std::unique_ptr<CAvatar> avatar(CreateAvatar(player));
        ASSERT_NE(avatar, nullptr) << c.what;
        EXPECT_EQ(PartTexture(*avatar, 1), c.hair) << c.what;
        EXPECT_EQ(PartTexture(*avatar, 2), c.coat) << c.what;
        // The expression and the slots after it have no default.
        for (int slot = 6; slot < CAvatar::kSlotCount; ++slot)
            EXPECT_EQ(avatar->GetPart(slot), nullptr) << c.what << " slot " << slot;
        // The base items are filled in from the sex even where the default dress was not asked
        // for.
        EXPECT_EQ(avatar->GetBaseItems()[1], c.sex ? 900002 : 900008) << c.what;
    }

    // The record's room pose picks the outfit; a pose not set leaves the
    // figure as it is.
    SUserInfo posed;
    posed.sex = kMan;
    // Pose 0 picks the first outfit, whose hair and coat models carry the textures "h.dds" and
    // "c.dds".
    posed.roomPose = 0;
    auto avatar = Make();
    avatar->WearOutfit(posed);
    EXPECT_EQ(PartTexture(*avatar, 1), "h.dds");
    EXPECT_EQ(PartTexture(*avatar, 2), "c.dds");
    posed.roomPose = 255;
    avatar->WearOutfit(posed);
    EXPECT_EQ(PartTexture(*avatar, 2), "c.dds");
}

// Fills the slots with one and the same mesh, so the order in the queue can come from the slots
// alone. Slot 6 stays empty to show that an empty slot is passed over.
TEST_F(AvatarTest, PartsAreQueuedWithTheHairLast)
{
    CRenderQueue queue;
    auto avatar = Make();
    CMesh* mesh = resources->LoadMesh("m_man_coat.msh");
    ASSERT_NE(mesh, nullptr);
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot)
        if (slot != 6)
            avatar->SetPart(slot, mesh, false);
    // The parts hold the mesh themselves, so the caller's reference can go before they are used.
    ReleaseResource(mesh);
    avatar->Submit();
    std::vector<const CRenderState*> expected;
    // Slots in rising order, except that the hair, slot 1, goes last.
    for (int slot : {0, 2, 3, 4, 5, 7, 8, 9, 10, 1})
        expected.push_back(avatar->GetPart(slot));
    const auto& queued = queue.GetBucket(0);
    EXPECT_EQ(std::vector<const CRenderState*>(queued.begin(), queued.end()), expected);

    // A new queue starts empty, so the parts submitted above cannot hide a mistake here.
    CRenderQueue hidden;
    avatar->m_visible = false;
    avatar->Submit();
    EXPECT_TRUE(hidden.GetBucket(0).empty());
}

namespace {

// Hears the depth bias each drawn subset sets; it has no device, so nothing
// reaches the screen.
class DepthBiasRecorder : public CRenderSysD3D {
public:
    void SetDepthBias(std::uint32_t value) override { biases.push_back(value); }
    std::vector<std::uint32_t> biases;
};

} // namespace

// Draws a figure directly and reads the order of its parts from the depth biases that reach the
// recorder. That order differs from the one used for the queue.
TEST_F(AvatarTest, PartsAreDrawnAtOnceInTheirOwnOrder)
{
    DepthBiasRecorder render;
    CRenderQueue queue;
    auto avatar = Make();
    CMesh* mesh = resources->LoadMesh("m_man_coat.msh");
    ASSERT_NE(mesh, nullptr);
    // Every part but the expression's, each marked by its slot. The parts'
    // meshes hold only plain subsets, which the parts draw themselves.
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
        if (slot == 6)
            continue;
        avatar->SetPart(slot, mesh, false);
        // Gives each part a bias of its own, so that a recorded 105 can be traced back to slot 5.
        avatar->GetPart(slot)->SetDepthBias(std::uint32_t(slot) + 100);
    }
    ReleaseResource(mesh);
    avatar->Draw();
    std::vector<std::uint32_t> order;
    for (std::uint32_t bias : render.biases)
        if (order.empty() || order.back() != bias)
            order.push_back(bias - 100);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 5, 7, 8, 10, 2, 3, 1, 9, 4}));
    // Nothing went through the render queue.
    EXPECT_TRUE(queue.GetBucket(0).empty());
}
