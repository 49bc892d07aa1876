// A screen's loading picture, drawn and presented at once: placed by its
// horizontal and vertical codes, nothing for an index past the pictures.
#include "System/ArcFile.h"
#include "System/RenderSysD3D.h"
#include "State/StateBase.h"
#include "platform/FileSystem.h"
#include "platform/Image.h"
#include "tests/System/ScreenTest.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fully opaque, so it can be compared directly with the pixels from Shown(), whose alpha is forced
// to 0xFF.
constexpr std::uint32_t kPicture = 0xFFE03050;

class PictureScreen : public IState {
public:
    // Puts the handle straight into the list that DrawLoadingPicture indexes: picture 0 exists,
    // and index 1 is already past the end.
    explicit PictureScreen(TextureHandle picture) { m_loadingPictures.push_back(picture); }
    void Initialize() override {}
    void Leave() override {}
    void OnUpdate() override {}
    void Render() override {}
};

class LoadingPictureTest : public ScreenTest {
protected:
    LoadingPictureTest() : ScreenTest(800, 600) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it uses the texture manager.
        if (IsSkipped())
            return;
        platform::Image picture;
        picture.width = 400;
        picture.height = 300;
        picture.pixels.assign(400 * 300, kPicture);
        ASSERT_TRUE(platform::WriteFileAtomic("loading.png", platform::EncodePng(picture)));
        ClearArcFolder();
        m_picture = CTextureMgr::GetInstance()->Load("loading.png", 1, true, false);
        ASSERT_NE(m_picture, 0u);
    }
    // What the window shows: the front buffer after the present.
    platform::Image Shown()
    {
        platform::D3D9Device& device = *m_render->GetDevice();
        std::shared_ptr<platform::D3D9Surface> capture;
        EXPECT_EQ(device.CreateOffscreenPlainSurface(800, 600, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, capture), D3D_OK);
        EXPECT_EQ(device.GetFrontBufferData(0, capture), D3D_OK);
        D3DLOCKED_RECT locked;
        capture->LockRect(locked, nullptr, 0);
        platform::Image out;
        out.width = 800;
        out.height = 600;
        const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                std::uint32_t p = 0;
                // Rows are stepped by the surface's pitch, which may be larger than 800 * 4 bytes.
                std::memcpy(&p, bytes + y * locked.Pitch + x * 4, 4);
                out.pixels.push_back(p | 0xFF000000);
            }
        capture->UnlockRect();
        return out;
    }
    // Presents a black frame, so a picture left by the previous case cannot satisfy the next one.
    void ClearFront()
    {
        ASSERT_TRUE(m_render->BeginScene());
        m_render->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f);
        m_render->EndScene();
        m_render->SwapBuffers();
    }
    TextureHandle m_picture = 0;
};

} // namespace

TEST_F(LoadingPictureTest, PlacedByItsCodesAndShownAtOnce)
{
    PictureScreen screen(m_picture);
    // The window is 800x600 and the picture 400x300, so centring gives (800 - 400) / 2 = 200 and
    // (600 - 300) / 2 = 150. Codes 0,0 mean left and top, 2,8 right and bottom; the pair 7,3 comes
    // out centred as well.
    const struct {
        std::int32_t horizontal, vertical;
        int left, top;
    } cases[] = {{1, 4, 200, 150}, {0, 0, 0, 0}, {2, 8, 400, 300}, {7, 3, 200, 150}};
    for (const auto& c : cases) {
        ClearFront();
        // No scene is begun and nothing is presented here: the call has to do both itself for
        // Shown() to find the picture.
        screen.DrawLoadingPicture(0, c.horizontal, c.vertical);
        const platform::Image f = Shown();
        const std::string where = std::to_string(c.horizontal) + "," + std::to_string(c.vertical);
        // The quad's corners fall on texel corners, so its edge pixels are
        // filtered with the texture's empty part; inside it is the picture.
        EXPECT_EQ(f.At(c.left + 1, c.top + 1), kPicture) << where;
        EXPECT_EQ(f.At(c.left + 398, c.top + 298), kPicture) << where;
        EXPECT_NE(f.At(c.left + 399, c.top + 299), 0xFF000000u) << where;
        // At left 0 there is no pixel to the left to read.
        if (c.left > 0) {
            EXPECT_EQ(f.At(c.left - 1, c.top), 0xFF000000u) << where;
        }
        if (c.top + 300 < 600) {
            EXPECT_EQ(f.At(c.left, c.top + 300), 0xFF000000u) << where;
        }
    }

    // Past the pictures: nothing is drawn or presented.
    ClearFront();
    // Despite its name this holds the draw counter; the pixel read below covers what the window
    // shows. That pixel, 400,300, would lie inside a centred picture.
    const auto presents = m_render->GetDevice()->GetCounters().draws;
    screen.DrawLoadingPicture(1, 1, 4);
    EXPECT_EQ(m_render->GetDevice()->GetCounters().draws, presents);
    EXPECT_EQ(Shown().At(400, 300), 0xFF000000u);
}
