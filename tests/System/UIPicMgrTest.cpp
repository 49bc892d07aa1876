/*
 * Checks how CUIPicMgr builds named frame lists from a picture folder on disk, and who holds the
 * pictures afterwards. The fixture writes five PNGs and three tables: pid.dat names the pictures
 * by index, ann.dat holds runs of those indexes, and ani.dat gives a name the byte offset and
 * length of its run. The handles come from CTextureMgrD3D, whose reference counts tell loaded,
 * prefetched and absent pictures apart. Those counts are looked up under the current arc folder,
 * which is shared state, so a test that sets it clears it again.
 */
#include "System/UIPicMgr.h"

#include "System/ArcFile.h"
#include "System/QelException.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from this helper alone: after a failed write the calling test is marked as
// failed but runs on.
void Put(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    ASSERT_TRUE(platform::WriteFileAtomic(path, bytes));
}

std::vector<std::uint8_t> Png(std::uint32_t w, std::uint32_t h)
{
    platform::Image img;
    img.width = w;
    img.height = h;
    img.pixels.assign(std::size_t(w) * h, 0xFFFFFFFF);
    return platform::EncodePng(img);
}

// A fixed 260-byte name field.
void Name(ByteWriter& w, const std::string& name)
{
    // The zero fill gives a shorter name its NUL. A name of exactly 260 characters would leave
    // none, and a longer one would be copied past the field.
    std::vector<std::uint8_t> field(260, 0);
    std::copy(name.begin(), name.end(), field.begin());
    for (const std::uint8_t b : field)
        w.WriteU8(b);
}

// offset counts bytes into ann.dat, count its 32-bit entries: Title's offset 12 is entry 12 / 4 =
// 3, which holds 2, so its frame is p2, of width 12.
struct Ani {
    std::string name;
    std::uint32_t offset, count;
};

class UIPicMgrTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        platform::ClearPathCache();
        ClearArcFolder();
        std::filesystem::create_directories("datas/ui/lobbydlg");
        // Five pictures p0..p4 of widths 10..14.
        ByteWriter pid;
        for (int i = 0; i < 5; ++i) {
            const std::string file = "lobbydlg\\p" + std::to_string(i) + ".png";
            Name(pid, file);
            Put("datas/ui/lobbydlg/p" + std::to_string(i) + ".png", Png(10 + i, 8));
        }
        Put("datas/ui/lobbydlg/pid.dat", pid.Take());
        // "ann.dat": {0, 7, 1} at 0, {2} at 12, {3} at 16.
        ByteWriter ann;
        for (const std::uint32_t v : {0u, 7u, 1u, 2u, 3u})
            ann.WriteU32(v);
        Put("datas/ui/lobbydlg/ann.dat", ann.Take());
        // ann.dat is 5 * 4 = 20 bytes long: "far" starts beyond it, and "short", at 16, asks for
        // five entries where one is left.
        WriteAni({{"btn_ok", 0, 3}, {"Title", 12, 1}, {"far", 4000, 2}, {"short", 16, 5}});
        // Created first and, in TearDown, released last, so that it is there for the whole life of
        // the picture manager.
        m_textures = std::make_unique<CTextureMgrD3D>(nullptr);
        m_pics = std::make_unique<CUIPicMgr>();
    }
    void TearDown() override
    {
        m_pics.reset();
        m_textures.reset();
        TempDirTest::TearDown();
    }
    void WriteAni(const std::vector<Ani>& records, bool withNul = true)
    {
        ByteWriter ani;
        for (const Ani& r : records) {
            if (withNul) {
                Name(ani, r.name);
            } else {
                // Fills the whole field so that no NUL ends the name; r.name is not used in this
                // case.
                for (int i = 0; i < 260; ++i)
                    ani.WriteU8('x');
            }
            ani.WriteU32(r.offset);
            ani.WriteU32(r.count);
        }
        ani.WriteU8(0x55); // a remainder shorter than a record is ignored
        Put("datas/ui/lobbydlg/ani.dat", ani.Take());
    }
    std::unique_ptr<CTextureMgrD3D> m_textures;
    std::unique_ptr<CUIPicMgr> m_pics;
};

} // namespace

TEST_F(UIPicMgrTest, FramesFromTheThreeFiles)
{
    m_pics->LoadPics("lobbydlg\\");
    // The stale 123 shows that GetPic replaces the vector's contents and does not add to them.
    std::vector<TextureHandle> frames = {123};
    const TextureHandle first = m_pics->GetPic("BTN_OK", &frames);
    ASSERT_EQ(frames.size(), 2u); // index 7 is beyond the five pictures
    EXPECT_EQ(frames[0], first);
    EXPECT_EQ(m_textures->GetPicWidth(frames[0]), 10u);
    EXPECT_EQ(m_textures->GetPicWidth(frames[1]), 11u);
    // Names match lower-cased on both sides.
    EXPECT_NE(m_pics->GetPic("title"), 0u);
    EXPECT_EQ(m_pics->GetPic("TITLE"), m_pics->GetPic("Title"));
    std::uint32_t w = 9, h = 9;
    m_pics->GetPicSize("title", w, h);
    EXPECT_EQ(w, 12u);
    EXPECT_EQ(h, 8u);
    // w and h still hold 12 and 8 here, so the zeros prove that an unknown name writes both
    // outputs.
    m_pics->GetPicSize("nothing", w, h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    // A list offset beyond "ann.dat" gives no frames; a list running past
    // its end keeps what it read.
    EXPECT_EQ(m_pics->GetPic("far", &frames), 0u);
    EXPECT_TRUE(frames.empty());
    m_pics->GetPic("short", &frames);
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(UIPicMgrTest, EachLoadIsUnloadedOnItsOwn)
{
    m_pics->LoadPics("lobbydlg\\");
    m_pics->LoadPics("lobbydlg\\");
    std::vector<TextureHandle> frames;
    m_pics->GetPic("btn_ok", &frames);
    // Two usable frames from each load: p0, p1, p0, p1. The repeated picture shares one handle and
    // is counted twice.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], frames[2]);
    EXPECT_EQ(m_textures->GetRefCount("lobbydlg\\p0.png"), -1); // keyed under the UI folder
    SetArcFolder("datas\\ui.bin");
    EXPECT_EQ(m_textures->GetRefCount("lobbydlg\\p0.png"), 2);
    ClearArcFolder();

    // Takes away one load's two frames and one reference to p0, whose handle stays valid until the
    // second unload.
    m_pics->UnloadPics("lobbydlg\\");
    m_pics->GetPic("btn_ok", &frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(m_textures->IsValid(frames[0]));
    m_pics->UnloadPics("lobbydlg\\");
    EXPECT_EQ(m_pics->GetPic("btn_ok"), 0u);
    EXPECT_FALSE(m_textures->IsValid(frames[0]));
}

TEST_F(UIPicMgrTest, MissingFilesAndRecordsWithoutTheirNul)
{
    std::filesystem::remove("datas/ui/lobbydlg/ann.dat");
    try {
        m_pics->LoadPics("lobbydlg\\");
        FAIL() << "no error";
    } catch (const CQelException& e) {
        EXPECT_STREQ(e.GetText(), "Fail to Load CUIPics lobbydlg\\!");
    }
    // The load that threw must still leave the arc folder empty, or later lookups would be made
    // under it.
    EXPECT_TRUE(GetArcFolder().empty());
    EXPECT_THROW(m_pics->UnloadPics("nothere\\"), CQelException);

    ByteWriter ann;
    ann.WriteU32(4);
    Put("datas/ui/lobbydlg/ann.dat", ann.Take());
    WriteAni({{"", 0, 1}}, false);
    m_pics->LoadPics("lobbydlg\\");
    std::vector<TextureHandle> frames;
    EXPECT_NE(m_pics->GetPic(std::string(260, 'x'), &frames), 0u);
    EXPECT_EQ(frames.size(), 1u);
}

TEST_F(UIPicMgrTest, PrefetchedPicturesBelongToTheLoadThatFollows)
{
    // A folder that cannot be read is left to its load to report.
    m_pics->PrefetchPics({"nothere\\", "lobbydlg\\"});
    EXPECT_TRUE(GetArcFolder().empty());
    EXPECT_EQ(m_pics->GetPic("btn_ok"), 0u);
    SetArcFolder("datas\\ui.bin");
    // The pictures the folder's names use are decoded and held by none;
    // p4 is in no name's frames.
    for (const char* used : {"lobbydlg\\p0.png", "lobbydlg\\p1.png", "lobbydlg\\p2.png", "lobbydlg\\p3.png"})
        EXPECT_EQ(m_textures->GetRefCount(used), 0) << used;
    // p0 and p1 come from btn_ok, p2 from Title and p3 from short. A count of -1 means the manager
    // has no such picture, while 0 is a picture it has but nobody holds.
    EXPECT_EQ(m_textures->GetRefCount("lobbydlg\\p4.png"), -1);
    ClearArcFolder();

    m_pics->LoadPics("lobbydlg\\");
    SetArcFolder("datas\\ui.bin");
    // The load takes over the prefetched picture: its count goes from 0 to 1, not to 2, so the
    // single unload below frees it.
    EXPECT_EQ(m_textures->GetRefCount("lobbydlg\\p0.png"), 1);
    ClearArcFolder();
    std::vector<TextureHandle> frames;
    m_pics->GetPic("btn_ok", &frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(m_textures->GetPicWidth(frames[1]), 11u);
    m_pics->UnloadPics("lobbydlg\\");
    EXPECT_FALSE(m_textures->IsValid(frames[0]));
}
