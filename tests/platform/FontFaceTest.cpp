#include "platform/FontFace.h"

#include "platform/Gbk.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Faces opened on several threads while the configuration is still being
// prepared find what a face opened afterwards finds, and preparing again
// changes nothing.
TEST(FontFaceTest, OpensWhileTheLookupIsPreparedFindTheSameFace)
{
    platform::FontFace::PrepareLookup();
    std::vector<std::string> paths(3);
    std::vector<std::thread> threads;
    for (std::string& path : paths)
        threads.emplace_back([&path] {
            if (const auto face = platform::FontFace::Open("SimSun", 12, 400, false))
                path = face->FilePath();
        });
    for (std::thread& t : threads)
        t.join();
    platform::FontFace::PrepareLookup();
    const auto later = platform::FontFace::Open("SimSun", 12, 400, false);
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->FilePath().empty());
    for (const std::string& path : paths)
        EXPECT_EQ(path, later->FilePath());
}

// The rows of `coverage` (`width` bytes each) that hold any ink.
std::vector<int> InkRows(const std::uint8_t* coverage, int width, int rows, int pitch)
{
    std::vector<int> ink;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (coverage[std::ptrdiff_t(y) * pitch + x] != 0) {
                ink.push_back(y);
                break;
            }
    return ink;
}

// Every ideograph of GB2312, at every size and weight the layouts and the
// screens ask for, keeps in its cell every row of ink that FreeType draws
// of it. Cut to its line, a 12-pixel glyph lost its top rows and read as
// another character: "画" as "曲", "天" as "大", "我" as "找".
TEST(FontFaceTest, EveryIdeographKeepsEveryRowOfInkItHas)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const int height : {12, 13, 14, 16, 18, 26, 32})
        for (const int weight : {400, 700}) {
            const auto face = platform::FontFace::Open("SimSun", height, weight, false);
            ASSERT_TRUE(face) << height;
            ASSERT_GE(face->CellHeight(), face->CellTop() + face->Height());
            FT_Face reference = nullptr;
            int index = 0;
            std::string path;
            ASSERT_TRUE(platform::FindFontFile("SimSun", height, weight, false, path, index));
            ASSERT_EQ(FT_New_Face(library, path.c_str(), index, &reference), 0);
            ASSERT_EQ(FT_Set_Pixel_Sizes(reference, 0, FT_UInt(height)), 0);
            const bool embolden = weight >= 600 && !(reference->style_flags & FT_STYLE_FLAG_BOLD);
            const int width = face->MaxCharWidth() * 2, cell = face->CellHeight();
            std::vector<std::uint8_t> drawn(std::size_t(width) * cell);
            int cut = 0;
            std::string first;
            for (int lead = 0xB0; lead <= 0xF7; ++lead)
                for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                    const std::string gbk{char(lead), char(trail)};
                    const std::u32string u = gbk::ToUtf32(gbk);
                    if (u.size() != 1 || u[0] < 0x4E00)
                        continue;
                    ASSERT_EQ(FT_Load_Char(reference, u[0], FT_LOAD_DEFAULT), 0);
                    FT_GlyphSlot slot = reference->glyph;
                    if (embolden)
                        FT_GlyphSlot_Embolden(slot);
                    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
                        ASSERT_EQ(FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL), 0);
                    // FreeType's own bitmap as bytes.
                    const FT_Bitmap& bm = slot->bitmap;
                    std::vector<std::uint8_t> own(std::size_t(bm.width) * bm.rows);
                    for (unsigned y = 0; y < bm.rows; ++y)
                        for (unsigned x = 0; x < bm.width; ++x) {
                            const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                            own[y * bm.width + x] = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                                        ? ((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0)
                                                        : row[x];
                        }
                    face->Render(u[0], drawn.data(), width, cell);
                    const std::size_t ownRows = InkRows(own.data(), int(bm.width), int(bm.rows), int(bm.width)).size();
                    const std::size_t drawnRows = InkRows(drawn.data(), width, cell, width).size();
                    if (drawnRows != ownRows && cut++ == 0)
                        first = gbk::ToUtf8(gbk) + " has " + std::to_string(ownRows) + " rows of ink, drawn " +
                                std::to_string(drawnRows);
                }
            EXPECT_EQ(cut, 0) << height << " px, weight " << weight << ": " << first;
            FT_Done_Face(reference);
        }
    FT_Done_FreeType(library);
}

// The baseline splits the line as the face splits its em, lowered to hold
// an ideograph that rises higher, and never below the line.
TEST(FontFaceTest, TheBaselineHoldsTheIdeographWithinTheLine)
{
    struct Case {
        double ascender, descender;
        int ideographTop, height, baseline;
    } const cases[] = {
        {801, 199, 9, 12, 10},  // the split (10) already holds it
        {750, 250, 10, 12, 10}, // the split is 9: lowered to the ideograph
        {750, 250, 14, 12, 12}, // never below the line
        {750, 250, 0, 16, 12},  // a face without ideographs keeps the split
        {0, 0, 5, 12, 12},      // no em to split: the line's bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::LineBaseline(c.ascender, c.descender, c.ideographTop, c.height), c.baseline)
            << c.ascender << "/" << c.descender << " " << c.ideographTop << " " << c.height;
}

} // namespace
