/*
 * Checks the texture manager through the handles it gives out, mostly on small pictures that the
 * helpers encode and write to a temporary directory. A handle holds a slot number in its low 16
 * bits and a generation in its high 16, and 0 stands for failure, which is why many tests look at
 * the handle before using it. The last test replaces the decoding with one held at a gate, to
 * bring two threads into a known order. Archive folder and path cache are shared by the process
 * and are reset before a test relies on them.
 */
#include "System/TextureMgrD3D.h"

#include "System/ArcFile.h"
#include "platform/Image.h"
#include "platform/FileSystem.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>



namespace {

// The assertion returns from this helper only: after a failed write the test is marked as failed
// but its caller carries on.
void Put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes));
}

std::vector<std::uint8_t> Png(std::uint32_t w, std::uint32_t h)
{
    platform::Image img;
    img.width = w;
    img.height = h;
    // Widened before the multiplication, so the pixel count is not computed in 32 bits. All pixels
    // are alike, as just the size of the picture is checked.
    img.pixels.assign(std::size_t(w) * h, 0xFF00FF00);
    return platform::EncodePng(img);
}

// A plain A8R8G8B8 DDS of w x h whose reserved words hold (pw, ph).
std::vector<std::uint8_t> Dds(std::uint32_t w, std::uint32_t h, std::uint32_t pw, std::uint32_t ph)
{
    // 4 bytes of signature and 124 of header, then 4 bytes for each pixel, left at zero. A picture
    // of 8 x 8 takes 128 + 256 = 384 bytes.
    std::vector<std::uint8_t> d(128 + std::size_t(w) * h * 4, 0);
    // Writes a little-endian word, so put(16, 512) stores 00 02 00 00. Offsets count from the
    // start of the file, signature included.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = std::uint8_t(v >> (8 * i));
    };
    d[0] = 'D', d[1] = 'D', d[2] = 'S', d[3] = ' ';
    put(4, 124);
    // In a DDS header the height comes before the width.
    put(12, h);
    put(16, w);
    put(32, pw);
    put(36, ph);
    put(76, 32);
    put(80, 0x41);
    put(88, 32);
    put(92, 0xFF0000);
    put(96, 0xFF00);
    put(100, 0xFF);
    put(104, 0xFF000000);
    return d;
}

class TextureMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Resolved paths from an earlier test would point into a directory that no longer exists.
        platform::ClearPathCache();
        ClearArcFolder();
        // There is no device behind the manager; these tests need none to create and lock
        // textures.
        m_mgr = std::make_unique<CTextureMgrD3D>(nullptr);
    }
    void TearDown() override
    {
        m_mgr.reset();
        TempDirTest::TearDown();
    }
    // Reset in TearDown before the temporary directory is removed.
    std::unique_ptr<CTextureMgrD3D> m_mgr;
};

} // namespace

TEST_F(TextureMgrTest, SharedByNameWithReferenceCounts)
{
    // Neither side is a power of two, so the picture size and the texture size can be told apart:
    // 100 x 60 becomes 128 x 64.
    Put("a.png", Png(100, 60));
    const TextureHandle h = m_mgr->Load("a.png", 1, true, false);
    ASSERT_NE(h, 0u);
    // The same name gives the same handle and raises the count to 2, so it takes two releases to
    // delete the texture.
    EXPECT_EQ(m_mgr->Load("a.png", 1, true, false), h);
    EXPECT_EQ(m_mgr->GetRefCount("a.png"), 2);
    // The picture keeps its size; the texture is rounded up to powers of two.
    EXPECT_EQ(m_mgr->GetPicWidth(h), 100u);
    EXPECT_EQ(m_mgr->GetPicHeight(h), 60u);
    EXPECT_EQ(m_mgr->GetTexWidth(h), 128u);
    EXPECT_EQ(m_mgr->GetTexHeight(h), 64u);
    m_mgr->Release(h);
    EXPECT_TRUE(m_mgr->IsValid(h));
    m_mgr->Release(h);
    EXPECT_FALSE(m_mgr->IsValid(h));
    EXPECT_EQ(m_mgr->GetD3DTexture(h), nullptr);
    EXPECT_EQ(m_mgr->GetPicWidth(h), 0u);
    m_mgr->Release(h); // stale: nothing happens

    // Do-not-count: the first release deletes it, even after a second
    // do-not-count load.
    const TextureHandle once = m_mgr->Load("a.png", 1, true, true);
    EXPECT_EQ(m_mgr->Load("a.png", 1, true, true), once);
    EXPECT_EQ(m_mgr->GetRefCount("a.png"), 0);
    m_mgr->Release(once);
    EXPECT_FALSE(m_mgr->IsValid(once));

    EXPECT_EQ(m_mgr->Load("missing.png", 1, true, false), 0u);
    const auto full = Png(8, 8);
    // The first 30 bytes hold the PNG signature and the dimensions but end inside the checksum of
    // the header chunk, so the file looks like a picture and still cannot be decoded.
    Put("broken.png", std::vector<std::uint8_t>(full.begin(), full.begin() + 30));
    EXPECT_EQ(m_mgr->Load("broken.png", 1, true, false), 0u);
    Put("empty.jpg", std::vector<std::uint8_t>());
    EXPECT_EQ(m_mgr->Load("empty.jpg", 1, true, false), 0u);
}

TEST_F(TextureMgrTest, AReusedSlotNeverValidatesTheOldHandle)
{
    Put("a.png", Png(4, 4));
    Put("b.png", Png(4, 4));
    const TextureHandle a = m_mgr->Load("a.png", 1, true, false);
    m_mgr->Release(a);
    const TextureHandle b = m_mgr->Load("b.png", 1, true, false);
    EXPECT_EQ(b & 0xFFFF, a & 0xFFFF); // same slot
    EXPECT_EQ((b >> 16), (a >> 16) + 1); // next generation
    EXPECT_FALSE(m_mgr->IsValid(a));
    EXPECT_EQ(m_mgr->GetD3DTexture(a), nullptr);
    EXPECT_NE(m_mgr->GetD3DTexture(b), nullptr);
}

TEST(HandleTable, GenerationsRunToFFFFAndWrapToOne)
{
    // The generation steps up before use: 0xFFFE gives 0xFFFF for the first handle. The next step
    // skips 0, because generation 0 with slot 0 would make the handle 0, which means none.
    std::uint32_t counter = 0xFFFE;
    CHandleTable<int> table(counter);
    int object = 0;
    const std::uint32_t h1 = table.Allocate(&object);
    EXPECT_EQ(h1, 0xFFFF0000u);
    table.Free(h1);
    const std::uint32_t h2 = table.Allocate(&object);
    EXPECT_EQ(h2, 0x00010000u); // generation 1, slot 0 again
    EXPECT_FALSE(table.IsValid(h1));
    EXPECT_TRUE(table.IsValid(h2));
    EXPECT_FALSE(table.IsValid(0));
    // Generation 1 is the current one, but slot 1 has not been created yet.
    EXPECT_FALSE(table.IsValid(0x00010001u)); // index beyond the slots
    const std::uint32_t h3 = table.Allocate(&object);
    // h2 still occupies slot 0, so this takes slot 1. Its generation is 2 because the table counts
    // once for all slots.
    EXPECT_EQ(h3, 0x00020001u);
}

TEST_F(TextureMgrTest, DdsPictureSizeFromTheReservedWords)
{
    Put("big.dds", Dds(512, 256, 300, 200));
    // With both reserved words zero, the picture size falls back to the size of the texture. The
    // upper-case extension must be recognised as well.
    Put("zero.DDS", Dds(512, 256, 0, 0));
    const TextureHandle big = m_mgr->Load("big.dds", 1, true, false);
    ASSERT_NE(big, 0u);
    EXPECT_EQ(m_mgr->GetPicWidth(big), 300u);
    EXPECT_EQ(m_mgr->GetPicHeight(big), 200u);
    EXPECT_EQ(m_mgr->GetTexWidth(big), 512u);
    const TextureHandle zero = m_mgr->Load("zero.DDS", 1, true, false);
    EXPECT_EQ(m_mgr->GetPicWidth(zero), 512u);
    EXPECT_EQ(m_mgr->GetPicHeight(zero), 256u);
}

// A DXT file keeps its blocks when they cover the picture and the file holds
// the levels asked for; otherwise it is decoded to ARGB as other pictures.
TEST_F(TextureMgrTest, DxtFilesKeepTheirBlocksWhenTheyHoldTheLevels)
{
    // w x h DXT1 with `count` levels, block i of the file filled with byte i.
    const auto dxt1 = [](std::uint32_t w, std::uint32_t h, std::uint32_t count) {
        std::vector<std::uint8_t> d = Dds(w, h, 0, 0);
        // Keeps the header and drops the pixels; the blocks are appended below.
        d.resize(128);
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                d[at + i] = std::uint8_t(v >> (8 * i));
        };
        // The added flag 0x20000 says that the level count at offset 28 is valid.
        put(8, 0x1007 | 0x20000);
        put(28, count);
        put(80, 0x4);
        std::memcpy(d.data() + 84, "DXT1", 4);
        std::uint8_t block = 0;
        // Each level halves both sides, not below 1, and is stored in blocks of 4 x 4 pixels,
        // rounded up, of 8 bytes each. For 8 x 8 with two levels, level 0 takes blocks 0 to 3 and
        // level 1 takes block 4.
        for (std::uint32_t i = 0; i < count; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            for (std::uint32_t b = 0; b < ((w + 3) / 4) * ((h + 3) / 4); ++b, ++block)
                d.insert(d.end(), 8, block);
        return d;
    };
    // Dereferences the texture without a check, so the handle has to be asserted non-zero first.
    const auto format = [this](TextureHandle t) {
        D3DSURFACE_DESC desc;
        m_mgr->GetD3DTexture(t)->GetLevelDesc(0, desc);
        return desc.Format;
    };
    Put("two.dds", dxt1(8, 8, 2));
    // The same bytes as two.dds. Only the number of levels asked for differs: 2 there, and 0 for
    // the whole chain here.
    Put("chain.dds", dxt1(8, 8, 2));
    Put("odd.dds", dxt1(6, 8, 1));
    const TextureHandle two = m_mgr->Load("two.dds", 2, true, false);
    ASSERT_NE(two, 0u);
    EXPECT_EQ(format(two), D3DFMT_DXT1);
    EXPECT_EQ(m_mgr->GetPicWidth(two), 8u);
    // Level 1 (4x4) is the file's fifth block.
    const auto texture = m_mgr->GetD3DTexture(two);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(1, locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const std::uint8_t*>(locked.pBits)[0], 4);
    texture->UnlockRect(1);

    // The whole chain (4 levels) is more than the file holds; a picture 6
    // wide does not fill its blocks.
    const TextureHandle chain = m_mgr->Load("chain.dds", 0, true, false);
    ASSERT_NE(chain, 0u);
    EXPECT_EQ(format(chain), D3DFMT_A8R8G8B8);
    EXPECT_EQ(m_mgr->GetD3DTexture(chain)->GetLevelCount(), 4u);
    const TextureHandle odd = m_mgr->Load("odd.dds", 1, true, false);
    ASSERT_NE(odd, 0u);
    EXPECT_EQ(format(odd), D3DFMT_A8R8G8B8);
    EXPECT_EQ(m_mgr->GetTexWidth(odd), 8u);
}

TEST_F(TextureMgrTest, AnimationListsAndNamedTargets)
{
    platform::MakeDirectory("anim");
    Put("anim/a.png", Png(4, 4));
    Put("anim/c.png", Png(8, 8));
    // Four lines for three entries: the empty line is skipped, whereas b.png, which does not
    // exist, keeps its place with handle 0. The names are looked up in the folder of the list
    // itself.
    const std::string list = "a.png\r\nb.png\r\n\r\nc.png";
    Put("anim/walk.an", std::vector<std::uint8_t>(list.begin(), list.end()));
    // The old entry must disappear, so the list is replaced and not extended.
    std::vector<TextureHandle> handles = {99};
    const TextureHandle last = m_mgr->LoadAnimation("anim\\walk.an", &handles, 1, true);
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_NE(handles[0], 0u);
    EXPECT_EQ(handles[1], 0u);
    EXPECT_EQ(handles[2], last);
    EXPECT_EQ(m_mgr->GetPicWidth(last), 8u);
    EXPECT_EQ(m_mgr->LoadAnimation("anim\\a.png", &handles, 1, true), 0u);
    EXPECT_EQ(m_mgr->LoadAnimation("anim\\none.an", nullptr, 1, true), 0u);

    const TextureHandle rt = m_mgr->CreateNamed("glow", 256, 256, 1, D3DFMT_A8R8G8B8);
    ASSERT_NE(rt, 0u);
    EXPECT_EQ(m_mgr->CreateNamed("glow", 256, 256, 1, D3DFMT_A8R8G8B8), rt);
    EXPECT_TRUE(m_mgr->GetD3DTexture(rt)->IsRenderTarget());
    // The name was asked for twice and is released once, and the handle stays valid; ReleaseAll
    // then ends it along with the animation pictures.
    m_mgr->Release(rt);
    EXPECT_TRUE(m_mgr->IsValid(rt));
    m_mgr->ReleaseAll();
    EXPECT_FALSE(m_mgr->IsValid(rt));
    EXPECT_FALSE(m_mgr->IsValid(last));
}

TEST_F(TextureMgrTest, OneNameUnderTwoArchiveFoldersIsTwoPictures)
{
    platform::MakeDirectory("one");
    platform::MakeDirectory("two");
    Put("one/p.png", Png(4, 4));
    Put("two/p.png", Png(16, 16));
    // The archive name selects the loose folder "one", and it also takes part in the key under
    // which a picture is shared. Without that, the second load would return the 4 x 4 picture
    // again.
    SetArcFolder("one.bin");
    const TextureHandle a = m_mgr->Load("p.png", 1, true, false);
    SetArcFolder("two.bin");
    const TextureHandle b = m_mgr->Load("p.png", 1, true, false);
    ClearArcFolder();
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(m_mgr->GetPicWidth(a), 4u);
    EXPECT_EQ(m_mgr->GetPicWidth(b), 16u);
}

namespace {

// Decodes that hold until the test lets them go, each succeeding or failing
// as its turn says, and counted.
struct HeldDecodes {
    // One result for each decode, in the order in which they start.
    std::vector<bool> results;
    // Atomic because the loading threads raise it while the test thread polls it.
    std::atomic<int> started{0};
    // Shared, so that several decodes can wait on it. Once opened it stays open, and a second
    // decode passes straight through.
    std::shared_future<void> gate;
};

class HeldTexture : public CTextureD3D {
public:
    explicit HeldTexture(HeldDecodes& decodes) : CTextureD3D(nullptr), m_decodes(decodes) {}
    bool LoadFromFile(const std::string&, std::uint32_t, bool) override
    {
        // Counted before the wait, so the test can tell that a decode is being held. The old value
        // is this decode's turn.
        const int turn = m_decodes.started++;
        m_decodes.gate.wait();
        // A decode more than planned makes at() throw instead of reading past the results.
        return m_decodes.results.at(std::size_t(turn));
    }

private:
    HeldDecodes& m_decodes;
};

class HeldTextureMgr : public CTextureMgr {
public:
    explicit HeldTextureMgr(HeldDecodes& decodes) : m_decodes(decodes) {}
    // Only the texture object is replaced, so sharing, waiting and counting run through the
    // manager's own Load.
    ITexture* CreateTextureObject() override { return new HeldTexture(m_decodes); }

private:
    HeldDecodes& m_decodes;
};

} // namespace

TEST(TextureMgrDecoding, ANameBeingDecodedIsWaitedForAndDecodedAgainOnlyWhenThatFailed)
{
    struct Case {
        // In the first case the waiting load takes over the finished picture, giving one decode
        // and two references. In the second the first load ends with 0 and the waiting one decodes
        // again, so the handles differ and one reference remains.
        std::vector<bool> results;
        int decodes;     // how many decodes both loads took
        bool shared;     // both loads end with the one picture
        int references;  // of the name after both loads
    } const cases[] = {
        {{true}, 1, true, 2},
        {{false, true}, 2, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decodes);
        ClearArcFolder();
        std::promise<void> open;
        // Declared before the manager, which keeps a reference to it, and so destroyed after it.
        HeldDecodes decodes{c.results, {}, open.get_future().share()};
        HeldTextureMgr mgr(decodes);
        TextureHandle first = 0, second = 0;
        std::thread a([&] { first = mgr.Load("p.png", 1, true, false); });
        // The second thread may start only once the first is inside its decode; otherwise either
        // could be first.
        while (decodes.started == 0)
            std::this_thread::yield();
        std::thread b([&] { second = mgr.Load("p.png", 1, true, false); });
        // Time for the second load to reach the decode, had it not waited.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(decodes.started, 1);
        // Has to come before the joins, as the threads cannot finish while the gate is closed.
        open.set_value();
        // The handles are plain variables written by the threads, so they are read only after both
        // joins.
        a.join();
        b.join();
        EXPECT_EQ(decodes.started, c.decodes);
        EXPECT_NE(second, 0u);
        EXPECT_EQ(first == second, c.shared);
        EXPECT_EQ(mgr.GetRefCount("p.png"), c.references);
    }
}
