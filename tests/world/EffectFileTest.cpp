// The effect file reader on files laid out by hand, byte offset by byte
// offset: a table of broken ones refused, junk in slots nothing spawns
// ignored, a table of used values out of range clamped; the two name lists.
#include "world/EffectFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Absolute offsets of the file.
constexpr std::size_t kElements = 32772;
// An element takes 2248 (0x8C8) bytes, so 0x8C4, the highest offset written below, is its last
// word. Elements lie back to back and any field is reached by multiplying this stride.
constexpr std::size_t kElementSize = 2248;
// Exactly 32 elements fit between the two offsets: 32772 + 32 * 2248 = 104708. From here the tests
// place the root count at +0, roots at +4, root delays at +132, link count at +260, parents at
// +264 and children at +392, each array holding 32 four-byte slots.
constexpr std::size_t kLinks = 104708;
// The link block spans 664 bytes, of which the counts and arrays fill the first 520. The names
// follow this count at 260 bytes each, and the viewer transform, when there is one, follows the
// names.
constexpr std::size_t kNameCount = 105372;

// A zero-filled file image that a test patches field by field, so whatever a test does not write
// reads as 0.
class EftBytes {
public:
    // Version, name count and viewer block are independent arguments, so an image may carry a
    // version that disagrees with its length. The 36 viewer bytes are nine floats; the names
    // themselves stay zero.
    explicit EftBytes(std::int32_t version, std::uint32_t names = 0, bool viewer = false)
        : bytes(kNameCount + 4 + names * 260 + (viewer ? 36 : 0), 0)
    {
        I32(0, version);
        U32(kNameCount, names);
    }
    // Stores the low byte first whatever the host's byte order: 0x00080009 becomes 09 00 08 00.
    // The checked at() throws for an offset past the end, so a mistyped offset fails the test
    // instead of writing outside the image.
    void U32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.at(at + i) = std::uint8_t(v >> (8 * i));
    }
    void I32(std::size_t at, std::int32_t v) { U32(at, std::uint32_t(v)); }
    void F32(std::size_t at, float f)
    {
        std::uint32_t v;
        // Copies the bit pattern; a cast would convert the value instead. 1.0f is stored as
        // 0x3F800000.
        std::memcpy(&v, &f, 4);
        U32(at, v);
    }
    // Turns an element index and a field offset into a file offset: field 0x030 of element 3 lies
    // at 32772 + 3 * 2248 + 48 = 39564.
    void Element(int index, std::size_t offset, std::int32_t v) { I32(kElements + index * kElementSize + offset, v); }
    void ElementF(int index, std::size_t offset, float v) { F32(kElements + index * kElementSize + offset, v); }

    // Public because the damage cases resize it directly to cut or lengthen the file.
    std::vector<std::uint8_t> bytes;
};

bool Read(const EftBytes& file, SEftFile& out, std::string& error, std::vector<std::string>& clamped)
{
    return ReadEftFile(file.bytes, out, error, clamped);
}

// For files that should need no clamping: any note fails the calling test, even when the read
// succeeds. Tests that expect clamps must use the overload with four arguments.
bool Read(const EftBytes& file, SEftFile& out, std::string& error)
{
    std::vector<std::string> clamped;
    const bool ok = Read(file, out, error, clamped);
    // The message is evaluated only when the expectation fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(clamped.empty()) << clamped.front();
    return ok;
}

// Element 0 a root, element 3 its child: both spawned, one copy each.
EftBytes RootAndChild()
{
    // Version 2, so the image is complete without a viewer transform.
    EftBytes f(2);
    // Field 0x030 is the number of copies. Left at 0 the element would spawn nothing, and the
    // reader would then skip the range checks that the tests below rely on.
    f.Element(0, 0x030, 1);
    f.Element(3, 0x030, 1);
    f.I32(kLinks, 1);
    f.I32(kLinks + 4, 0);
    // One link, whose slot 0 joins parent 0 to child 3. Tests that add links start at slot 1,
    // which is at +268 for parents and +396 for children.
    f.I32(kLinks + 260, 1);
    f.I32(kLinks + 264, 0);
    f.I32(kLinks + 392, 3);
    return f;
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

} // namespace

// Fills element 1 rather than 0, so a wrong element stride shows up as well as a wrong field
// offset. The values must also pass unclamped, since the short Read is used.
TEST(EftFile, ReadsEveryListedFieldAtItsOffset)
{
    EftBytes f(3, 2, true);
    // Element 1: a looping ring with curves, two frames and a homing rule.
    f.Element(1, 0x004, 0x00080009);
    f.Element(1, 0x008, 1);
    f.ElementF(1, 0x014, 2.5f);
    f.Element(1, 0x018, 7);
    f.ElementF(1, 0x01C, 1.0f);
    f.ElementF(1, 0x020, 9.0f);
    f.Element(1, 0x024, 30);
    f.Element(1, 0x028, 1);
    f.Element(1, 0x030, 4);
    // The reader hands a negative life on as stored; turning it into a loop is left to spawning.
    f.Element(1, 0x038, -100);
    f.Element(1, 0x040, 6);
    f.Element(1, 0x044, 45);
    f.Element(1, 0x048, -20);
    f.ElementF(1, 0x04C, 3.0f);
    // Vectors get only some of their components, and the others are expected to be 0. Here x at
    // 0x050 and z at 0x058 are set, so a vector read four bytes off gives a different result.
    f.ElementF(1, 0x050, 0.5f);
    f.ElementF(1, 0x058, -1.0f);
    f.ElementF(1, 0x060, 12.0f);
    f.ElementF(1, 0x06C, 1.5f);
    f.ElementF(1, 0x088, 8.0f);
    f.Element(1, 0x0D8, 3);
    f.Element(1, 0x0DC, 2);
    f.Element(1, 0x0E0, 1);
    f.Element(1, 0x0E4, 1);
    f.Element(1, 0x0E8, 1);
    f.ElementF(1, 0x0EC, 5.0f);
    f.ElementF(1, 0x0F8, 90.0f);
    f.Element(1, 0x100, 1);
    f.Element(1, 0x104, 1);
    f.Element(1, 0x108, 1);
    f.Element(1, 0x10C, 4);
    f.Element(1, 0x114, 2);
    f.Element(1, 0x118, 1);
    // Slot 1 of 16 texture indices. 255 is the highest index that passes unclamped, and it counts
    // as used because the frame count is 2.
    f.Element(1, 0x11C + 4, 255);
    // Rectangles take 16 bytes each, so this is component 2 of rectangle 1. Sixteen of them end at
    // 0x25C, where the scroll values begin.
    f.ElementF(1, 0x15C + 16 + 8, 0.75f);
    f.ElementF(1, 0x25C, 0.01f);
    f.ElementF(1, 0x260, -0.02f);
    // Channel 16 is the last: 0x2AC + 17 * 76 = 0x7B8, the next field. A channel is a key count,
    // eight time and value pairs of 8 bytes from +4, then the minimum at +68 and the maximum at
    // +72. Key 1 therefore has its time at +12 and its value at +16.
    f.Element(1, 0x2AC + 76 * 16, 2);
    f.ElementF(1, 0x2AC + 76 * 16 + 4 + 8, 480.0f);
    f.ElementF(1, 0x2AC + 76 * 16 + 8 + 8, 231.0f);
    f.ElementF(1, 0x2AC + 76 * 16 + 68, -2.0f);
    f.ElementF(1, 0x2AC + 76 * 16 + 72, 6.0f);
    f.Element(1, 0x7B8, 10);
    f.ElementF(1, 0x7C4, 30.0f);
    f.ElementF(1, 0x7C8, 2.0f);
    f.ElementF(1, 0x7CC, 4.0f);
    f.ElementF(1, 0x7D0, 0.25f);
    f.ElementF(1, 0x7DC, 15.0f);
    f.ElementF(1, 0x7E4, -1.0f);
    f.Element(1, 0x7EC, 40);
    f.Element(1, 0x7F0, 1);
    f.Element(1, 0x7F4, 3);
    f.ElementF(1, 0x7F8, -10.0f);
    f.ElementF(1, 0x808, 10.0f);
    f.ElementF(1, 0x818, 5.0f);
    f.Element(1, 0x83C, 3);
    f.Element(1, 0x840, 2);
    f.Element(1, 0x844, 50);
    f.ElementF(1, 0x84C, 0.5f);
    f.ElementF(1, 0x86C, 0.1f);
    f.ElementF(1, 0x870, 0.01f);
    // 64 is the largest segment count accepted unclamped, and the check applies because the flags
    // mark this element as a ring.
    f.Element(1, 0x87C, 64);
    f.ElementF(1, 0x880, 10.0f);
    f.ElementF(1, 0x884, 20.0f);
    f.Element(1, 0x888, 7);
    f.ElementF(1, 0x88C, 4.0f);
    f.Element(1, 0x8B0, 12);
    f.ElementF(1, 0x8B4, 0.5f);
    f.Element(1, 0x8B8, 1);
    // Pointer slots and runtime words hold rubbish, which nothing reads.
    for (std::size_t at : {0x000u, 0x00Cu, 0x02Cu, 0x034u, 0x03Cu, 0x0D0u, 0x0FCu, 0x110u, 0x26Cu, 0x2A8u, 0x898u,
                           0x8A0u, 0x8C0u, 0x8C4u})
        f.Element(1, at, int(0xDEADBEEF));
    // Two roots (3 after 5 steps, then 1), one link 1 -> 2.
    f.I32(kLinks, 2);
    f.I32(kLinks + 4, 1);
    f.I32(kLinks + 8, 3);
    f.I32(kLinks + 132, 0);
    f.I32(kLinks + 136, 5);
    f.I32(kLinks + 260, 1);
    f.I32(kLinks + 264, 1);
    f.I32(kLinks + 392, 2);
    // The first word after the children array. A reader that took it for a count or an index would
    // refuse the file.
    f.I32(kLinks + 520, -1); // unread tail
    // Two names, then the viewer transform.
    const std::size_t viewer = kNameCount + 4 + 520;
    // The values 1 to 9 in file order give position 1, 2, 3, rotation 4, 5, 6 and scale 7, 8, 9.
    // They are found only if the reader steps over both names, 2 * 260 = 520 bytes.
    for (int i = 0; i < 9; ++i)
        f.F32(viewer + 4 * i, float(i + 1));

    SEftFile file;
    std::string error;
    ASSERT_TRUE(Read(f, file, error)) << error;
    EXPECT_EQ(file.version, 3);
    const SEftElement& e = file.elements[1];
    EXPECT_EQ(e.flags, 0x00080009u);
    EXPECT_EQ(e.kind, 1);
    // Exact float comparison is right here, because the reader has only to carry the bits across
    // without arithmetic.
    EXPECT_EQ(e.motionTime, 2.5f);
    EXPECT_EQ(e.meshIndex, 7);
    EXPECT_EQ(e.motionStart, 1.0f);
    EXPECT_EQ(e.motionEnd, 9.0f);
    EXPECT_EQ(e.motionRate, 30);
    EXPECT_EQ(e.motionLoop, 1);
    EXPECT_EQ(e.copies, 4);
    EXPECT_EQ(e.life, -100);
    EXPECT_EQ(e.randomDelay, 6);
    EXPECT_EQ(e.spreadA, 45);
    EXPECT_EQ(e.spreadB, -20);
    EXPECT_EQ(e.depthOffset, 3.0f);
    EXPECT_EQ(e.direction, D3DXVECTOR3(0.5f, 0, -1.0f));
    EXPECT_EQ(e.position, D3DXVECTOR3(0, 12.0f, 0));
    EXPECT_EQ(e.rotation, D3DXVECTOR3(0, 1.5f, 0));
    EXPECT_EQ(e.size, D3DXVECTOR3(0, 0, 8.0f));
    EXPECT_EQ(e.childTrigger, 3);
    EXPECT_EQ(e.attachMode, 2);
    EXPECT_EQ(e.startAtParent, 1);
    EXPECT_EQ(e.inheritDirection, 1);
    EXPECT_EQ(e.parentAlpha, 1);
    EXPECT_EQ(e.triggerStep, 5.0f);
    EXPECT_EQ(e.inheritTurn, D3DXVECTOR3(0, 0, 90.0f));
    EXPECT_EQ(e.parentOrientation, 1);
    EXPECT_EQ(e.fromParentWorld, 1);
    EXPECT_EQ(e.frameLoop, 1);
    EXPECT_EQ(e.stepsPerFrame, 4);
    EXPECT_EQ(e.frameCount, 2);
    EXPECT_EQ(e.frame, 1);
    EXPECT_EQ(e.frameTextures[0], 0);
    EXPECT_EQ(e.frameTextures[1], 255);
    EXPECT_EQ(e.frameRects[1][2], 0.75f);
    EXPECT_EQ(e.uScroll, 0.01f);
    EXPECT_EQ(e.vScroll, -0.02f);
    EXPECT_EQ(e.channels[16].keyCount, 2);
    EXPECT_EQ(e.channels[16].keys[1].time, 480.0f);
    EXPECT_EQ(e.channels[16].keys[1].value, 231.0f);
    EXPECT_EQ(e.channels[16].minimum, -2.0f);
    EXPECT_EQ(e.channels[16].maximum, 6.0f);
    // The neighbouring channel must stay empty, which a wrong channel stride would break.
    EXPECT_EQ(e.channels[15].keyCount, 0);
    EXPECT_EQ(e.lifeVariance, 10);
    EXPECT_EQ(e.offsetAngles, D3DXVECTOR3(0, 0, 30.0f));
    EXPECT_EQ(e.offsetNear, 2.0f);
    EXPECT_EQ(e.offsetFar, 4.0f);
    EXPECT_EQ(e.speed, 0.25f);
    EXPECT_EQ(e.rotationJitter, D3DXVECTOR3(0, 0, 15.0f));
    EXPECT_EQ(e.sizeVariance, D3DXVECTOR3(0, -1.0f, 0));
    EXPECT_EQ(e.turnChance, 40);
    EXPECT_EQ(e.turnMode, 1);
    EXPECT_EQ(e.turnMask, 3);
    EXPECT_EQ(e.turnMinimum.x, -10.0f);
    EXPECT_EQ(e.turnMaximum.y, 10.0f);
    EXPECT_EQ(e.turnClamp.z, 5.0f);
    EXPECT_EQ(e.homingMode, 3);
    EXPECT_EQ(e.homingPeriod, 2);
    EXPECT_EQ(e.homingChance, 50);
    EXPECT_EQ(e.homingBoost, 0.5f);
    EXPECT_EQ(e.fallStart, 0.1f);
    EXPECT_EQ(e.fallGrowth, 0.01f);
    EXPECT_EQ(e.ringSegments, 64);
    EXPECT_EQ(e.ringBottomRadius, 10.0f);
    EXPECT_EQ(e.ringTopRadius, 20.0f);
    EXPECT_EQ(e.homingDelay, 7);
    EXPECT_EQ(e.ringHeight, 4.0f);
    EXPECT_EQ(e.alphaThreshold, 12);
    EXPECT_EQ(e.timeScale, 0.5f);
    EXPECT_EQ(e.timeScaled, 1);

    EXPECT_EQ(file.links.rootCount, 2);
    EXPECT_EQ(file.links.roots[0], 1);
    EXPECT_EQ(file.links.roots[1], 3);
    EXPECT_EQ(file.links.rootDelays[1], 5);
    EXPECT_EQ(file.links.linkCount, 1);
    EXPECT_EQ(file.links.parents[0], 1);
    EXPECT_EQ(file.links.children[0], 2);
    EXPECT_EQ(file.viewerPosition, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(file.viewerRotation, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(file.viewerScale, D3DXVECTOR3(7, 8, 9));
}

TEST(EftFile, BeforeVersionThreeTheViewerTransformIsTheDefault)
{
    EftBytes f(2, 1);
    f.bytes.push_back(0x40); // a trailing byte is not a viewer transform
    SEftFile file;
    std::string error;
    ASSERT_TRUE(Read(f, file, error)) << error;
    EXPECT_EQ(file.viewerPosition, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(file.viewerRotation, D3DXVECTOR3(0, 0, 0));
    // The default scale is 1, not the 0 that an unset vector would give, so the absence of the
    // block cannot shrink the viewer to nothing.
    EXPECT_EQ(file.viewerScale, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(file.links.rootCount, 0);
}

// Each case breaks one thing in an otherwise acceptable empty file. Counts, indices and lengths
// that do not fit refuse the whole file, whereas element values out of range are clamped.
TEST(EftFile, DamagedFilesAreRefused)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and the offsets
        // are constants.
        void (*damage)(EftBytes&);
    };
    const Case cases[] = {
        {"one byte short of the name count", [](EftBytes& f) { f.bytes.resize(kNameCount + 3); }},
        {"names beyond the end", [](EftBytes& f) { f.U32(kNameCount, 1); }},
        {"a huge name count", [](EftBytes& f) { f.U32(kNameCount, 0xFFFFFFFFu); }},
        {"version 3 without the viewer transform", [](EftBytes& f) { f.I32(0, 3); }},
        {"version 3 with 35 bytes of it",
         [](EftBytes& f) {
             f.I32(0, 3);
             // One byte less than the 36 that version 3 requires.
             f.bytes.resize(f.bytes.size() + 35);
         }},
        {"33 roots", [](EftBytes& f) { f.I32(kLinks, 33); }},
        {"negative root count", [](EftBytes& f) { f.I32(kLinks, -1); }},
        {"root index 32",
         [](EftBytes& f) {
             f.I32(kLinks, 1);
             // Valid indices are 0 to 31, so 32 is the first one past the elements.
             f.I32(kLinks + 4, 32);
         }},
        {"33 links", [](EftBytes& f) { f.I32(kLinks + 260, 33); }},
        {"negative parent",
         [](EftBytes& f) {
             // The count must be 2 for slot 1, at +268, to be in use; beyond the count a bad
             // parent is ignored.
             f.I32(kLinks + 260, 2);
             f.I32(kLinks + 268, -1);
         }},
        {"child index 40",
         [](EftBytes& f) {
             f.I32(kLinks + 260, 1);
             f.I32(kLinks + 392, 40);
         }},
    };
    for (const Case& c : cases) {
        EftBytes f(2);
        c.damage(f);
        SEftFile file;
        std::string error;
        EXPECT_FALSE(Read(f, file, error)) << c.what;
        // A refusal must also give a reason, as the caller has nothing else to report.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(EftFile, BoundsApplyOnlyWhereTheFieldIsUsed)
{
    EftBytes f = RootAndChild();
    // Mesh and ring fields of a spawned element that is neither, texture
    // indices past the frames in use, and links past the link count.
    f.Element(0, 0x018, 999);
    f.Element(0, 0x87C, 1000);
    // Neither the ring bit 0x8 nor the mesh bit 0x20000 is set, so the 999 and 1000 above are
    // never checked.
    f.Element(0, 0x004, 0x1);
    f.Element(0, 0x114, 1);
    f.Element(0, 0x11C + 4, -7);
    // Slot 1 of the parents and, below, slot 1 of the root delays, while both counts are 1.
    f.I32(kLinks + 264 + 4, 99);
    f.I32(kLinks + 132 + 4, -1);
    SEftFile file;
    std::string error;
    EXPECT_TRUE(Read(f, file, error)) << error;
    EXPECT_EQ(file.elements[0].frameCount, 1);
}

TEST(EftFile, JunkInASlotNothingSpawnsIsIgnored)
{
    // Element 0 a root with its child 3 (spawned), a child 5 of kind 7 (never
    // spawned) and, through 5, a grandchild 6; six more links to 3 fill its
    // eight children, so the link to 9 after them counts for nothing.
    // Element 12 is linked to nothing; element 13 is a root spawned in no
    // copy, with a child 14.
    EftBytes f = RootAndChild();
    f.Element(5, 0x008, 7);
    // Gives element 5 a copy, so that only its kind keeps it from spawning. Elements 6, 9 and 14
    // likewise have copies and are unreachable for other reasons.
    f.Element(5, 0x030, 1);
    f.Element(6, 0x030, 1);
    f.Element(9, 0x030, 1);
    f.Element(14, 0x030, 1);
    const std::int32_t links[][2] = {{0, 5}, {5, 6}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 9}, {13, 14}};
    // Ten links join the one already in slot 0. Root 0 then has children 3, 5 and six more 3s,
    // eight in all, before the link to 9.
    f.I32(kLinks + 260, 11);
    for (int k = 0; k < 10; ++k) {
        f.I32(kLinks + 268 + 4 * k, links[k][0]);
        f.I32(kLinks + 396 + 4 * k, links[k][1]);
    }
    f.I32(kLinks, 2);
    f.I32(kLinks + 8, 13);
    f.I32(kLinks + 136, -4); // the delay of the root that spawns nothing
    for (const int junk : {5, 6, 9, 12, 13, 14}) {
        // Sets the mesh and ring bits so that every junk value below would be out of range in use;
        // a single clamp note fails the test through the short Read.
        f.Element(junk, 0x004, int(kEftMesh | kEftRing | kEftByCurves));
        f.Element(junk, 0x018, 256);
        f.Element(junk, 0x040, -1);
        f.Element(junk, 0x114, 17);
        f.Element(junk, 0x118, -3);
        f.Element(junk, 0x11C, 9999);
        f.Element(junk, 0x2AC + 76 * 2, 9);
        f.Element(junk, 0x7B8, -5);
        f.Element(junk, 0x87C, 65);
    }
    // Element 3 is spawned, and its valid frames must still arrive intact beside the junk.
    f.Element(3, 0x114, 2);
    f.Element(3, 0x11C + 4, 200);

    SEftFile file;
    std::string error;
    ASSERT_TRUE(Read(f, file, error)) << error;
    EXPECT_EQ(file.links.rootCount, 2);
    EXPECT_EQ(file.links.linkCount, 11);
    EXPECT_EQ(file.elements[3].frameCount, 2);
    EXPECT_EQ(file.elements[3].frameTextures[1], 200);
    // The unknown kind is kept as stored rather than corrected or refused.
    EXPECT_EQ(file.elements[5].kind, 7);
}

// Each case puts one bad value into element 0 or 3, both spawned, or into the root's delay. The
// read must succeed, bring the value to the nearest limit and leave exactly one note.
TEST(EftFile, UsedValuesOutOfRangeAreClampedAndNoted)
{
    struct Case {
        const char* what;
        void (*damage)(EftBytes&);
        bool (*clamped)(const SEftFile&);
    };
    const Case cases[] = {
        {"nine keys", [](EftBytes& f) { f.Element(3, 0x2AC + 76 * 3, 9); },
         [](const SEftFile& e) { return e.elements[3].channels[3].keyCount == 8; }},
        {"negative keys", [](EftBytes& f) { f.Element(0, 0x2AC, -1); },
         [](const SEftFile& e) { return e.elements[0].channels[0].keyCount == 0; }},
        {"17 frames", [](EftBytes& f) { f.Element(3, 0x114, 17); },
         [](const SEftFile& e) { return e.elements[3].frameCount == 16; }},
        {"current frame past the frames",
         [](EftBytes& f) {
             f.Element(0, 0x114, 2);
             // With two frames the valid ones are 0 and 1, so 2 becomes 1. In the next case the
             // frame count is 0, and the limit is then the last of the 16 slots, 15.
             f.Element(0, 0x118, 2);
         },
         [](const SEftFile& e) { return e.elements[0].frame == 1; }},
        {"current frame 16", [](EftBytes& f) { f.Element(0, 0x118, 16); },
         [](const SEftFile& e) { return e.elements[0].frame == 15; }},
        {"negative current frame", [](EftBytes& f) { f.Element(0, 0x118, -2); },
         [](const SEftFile& e) { return e.elements[0].frame == 0; }},
        {"frame texture 256",
         [](EftBytes& f) {
             // Three frames bring texture slot 2, at +8, into use; otherwise its 256 would be
             // ignored.
             f.Element(0, 0x114, 3);
             f.Element(0, 0x11C + 8, 256);
         },
         [](const SEftFile& e) { return e.elements[0].frameTextures[2] == 255; }},
        {"mesh -1 on a mesh element",
         [](EftBytes& f) {
             // Sets the mesh bit, without which the mesh index would not be checked.
             f.Element(3, 0x004, 0x20001);
             f.Element(3, 0x018, -1);
         },
         [](const SEftFile& e) { return e.elements[3].meshIndex == 0; }},
        {"65 ring segments",
         [](EftBytes& f) {
             f.Element(0, 0x004, 0x9);
             f.Element(0, 0x87C, 65);
         },
         [](const SEftFile& e) { return e.elements[0].ringSegments == 64; }},
        {"negative random delay", [](EftBytes& f) { f.Element(3, 0x040, -1); },
         [](const SEftFile& e) { return e.elements[3].randomDelay == 0; }},
        {"negative life variance", [](EftBytes& f) { f.Element(0, 0x7B8, -5); },
         [](const SEftFile& e) { return e.elements[0].lifeVariance == 0; }},
        {"negative root delay", [](EftBytes& f) { f.I32(kLinks + 132, -3); },
         [](const SEftFile& e) { return e.links.rootDelays[0] == 0; }},
    };
    for (const Case& c : cases) {
        // A fresh file for each case, so one damage cannot add to the note count of the next.
        EftBytes f = RootAndChild();
        c.damage(f);
        SEftFile file;
        std::string error;
        std::vector<std::string> clamped;
        ASSERT_TRUE(Read(f, file, error, clamped)) << c.what << ": " << error;
        EXPECT_TRUE(c.clamped(file)) << c.what;
        EXPECT_EQ(clamped.size(), 1u) << c.what;
    }
}

TEST(EffectList, SecondWordOfEachUsedLine)
{
    // Covers CRLF and LF endings, a tab as separator, empty and blank lines, and a last line
    // without a newline. Blank lines yield no entry, but "solo" yields an empty one, so the
    // entries after it keep their positions.
    const auto entries = ReadEffectList(Text("0 spark a\r\n\r\n1\tring b\n   \nsolo\n2 glow\n3 last"));
    const std::vector<std::string> want = {"spark", "ring", "", "glow", "last"};
    EXPECT_EQ(entries, want);

    std::string many;
    for (int i = 0; i < 300; ++i)
        many += std::to_string(i) + " t" + std::to_string(i) + " x\n";
    const auto capped = ReadEffectList(Text(many));
    // Only the first 256 of the 300 lines are kept, so the last entry is "t255". An assertion that
    // stops the test is needed, because back() on an empty list is undefined.
    ASSERT_EQ(capped.size(), 256u);
    EXPECT_EQ(capped.back(), "t255");
}
