// The sample figure's files, read back through the skeleton, mesh and motion
// readers.
#include "System/AnimController.h"
#include "System/Hierarchy.h"
#include "System/Mesh.h"
#include "System/Motion.h"
#include "tests/System/FigureBoneNames.h"
#include "tools/modelgen/ModelWriter.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ModelGenTest, SampleFigureLoadsAndDances)
{
    CHierarchy skeleton;
    skeleton.LoadFromMemory(modelgen::WriteHrc(modelgen::SampleBones()));
    // Every bone the game looks up, and nothing else.
    ASSERT_EQ(skeleton.GetBoneCount(), kFigureBoneNames.size());
    for (const char* name : kFigureBoneNames)
        EXPECT_NE(skeleton.FindBone(name), nullptr) << name;
    D3DXMATRIX model;
    skeleton.UpdateWorld(model);
    struct Place {
        const char* bone;
        float x, y, z;
    };
    // Shoulders at 145, elbows at 117, wrists at 89; the thumbs point forward.
    for (const Place p : {Place{"Bip01_L_Forearm", -20, 117, 0}, Place{"Bip01_R_UpperArm", 20, 145, 0},
                          Place{"Bip01_L_Hand", -20, 89, 0}, Place{"Bip01_R_Finger0", 20, 83, -3},
                          Place{"Bip01_Head", 0, 158, 0}, Place{"Bip01_R_Calf", 10, 50, 0}}) {
        const SBone* const bone = skeleton.FindBone(p.bone);
        ASSERT_NE(bone, nullptr) << p.bone;
        EXPECT_FLOAT_EQ(bone->world.m[3][0], p.x) << p.bone;
        EXPECT_FLOAT_EQ(bone->world.m[3][1], p.y) << p.bone;
        EXPECT_FLOAT_EQ(bone->world.m[3][2], p.z) << p.bone;
    }
    const D3DXVECTOR3 bindHand(skeleton.FindBone("Bip01_L_Hand")->world.m[3][0],
                               skeleton.FindBone("Bip01_L_Hand")->world.m[3][1], 0);

    CMesh mesh;
    mesh.LoadFromMemory(modelgen::WriteBoxMsh(modelgen::SampleBodyBoxes(), "", 0));
    mesh.PostLoad();
    ASSERT_EQ(mesh.GetPartCount(), 1u);
    const CMeshPart& part = mesh.GetPart(0);
    EXPECT_EQ(part.m_subsets.size(), modelgen::SampleBodyBoxes().size());
    EXPECT_EQ(part.GetIndexCount(), part.m_subsets.size() * 36);
    for (const SSubset& s : part.m_subsets)
        EXPECT_LT(std::uint32_t(s.bones[0]), skeleton.GetBoneCount());
    // Front faces run clockwise seen from outside: the first face's normal.
    const auto vertex = [&](std::uint32_t i) {
        D3DXVECTOR3 v;
        std::memcpy(&v, part.m_vertices.data() + i * part.m_vertexStride, 12);
        return v;
    };
    const D3DXVECTOR3 p0 = vertex(part.GetIndex(0)), p1 = vertex(part.GetIndex(1)), p2 = vertex(part.GetIndex(2));
    D3DXVECTOR3 n;
    const D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
    D3DXVec3Cross(&n, &e1, &e2);
    EXPECT_GT(n.x, 0);  // the first face looks along +x

    const auto dances = modelgen::SampleDances();
    ASSERT_EQ(dances.size(), 3u);
    for (const auto& dance : dances) {
        CMotion motion;
        motion.LoadFromMemory(modelgen::WriteMot(dance));
        EXPECT_EQ(motion.GetLength(), 60);
        skeleton.GetAnimController()->Play(&motion, false, 0, 0);
        skeleton.GetAnimController()->Update(0);
        skeleton.GetAnimController()->Update(500);  // 15 units in
        skeleton.UpdateWorld(model);
        bool moved = false;
        for (std::uint32_t b = 0; b < skeleton.GetBoneCount(); ++b)
            moved = moved || std::fabs(skeleton.GetBone(b).local.m[0][0] - 1) > 0.01f ||
                    std::fabs(skeleton.GetBone(b).local.m[1][1] - 1) > 0.01f;
        EXPECT_TRUE(moved);
    }
    // The first dance raises the left upper arm a quarter of the way in.
    CMotion first;
    first.LoadFromMemory(modelgen::WriteMot(dances[0]));
    first.Sample(15, 0, skeleton);
    const SBone& arm = *skeleton.FindBone("Bip01_L_UpperArm");
    // Between the keys at 10 (-69.3 degrees) and 20 (-69.3 degrees) about Z.
    EXPECT_NEAR(arm.local.m[0][0], std::cos(D3DXToRadian(69.28f)), 0.01f);
    EXPECT_NEAR(arm.local.m[0][1], -std::sin(D3DXToRadian(69.28f)), 0.01f);
    // The hand goes with the arm.
    skeleton.UpdateWorld(model);
    const SBone& hand = *skeleton.FindBone("Bip01_L_Hand");
    EXPECT_GT(std::hypot(hand.world.m[3][0] - bindHand.x, hand.world.m[3][1] - bindHand.y), 20.0f);
}
