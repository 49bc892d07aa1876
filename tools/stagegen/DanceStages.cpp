// The dance stages 0 to 18, one for each scene of the room's song choice:
// each a raised platform standing in the place that the scene's name and
// its picture in the choice promise, with the map objects, texture lists
// and scrolling materials the type animates, under the names the stage
// loads.
#include "tools/stagegen/StageKit.h"
#include "world/Stage.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stagegen {

// Cuts the stage's own path text by length alone: six characters off the front and four off the
// end, then the separators are turned. A text of the form Datas\A\B.bin gives datas/A/B. The
// prefix and suffix are not checked, so GetTypeFolder has to return both; the unsigned count would
// wrap for a text shorter than ten characters.
fs::path TypeFolder(const fs::path& datas, int type)
{
    std::string folder = CStage::GetTypeFolder(type);
    folder = folder.substr(6, folder.size() - 6 - 4); // after "Datas\", before ".bin"
    // A backslash is an ordinary character in a file name on systems other than Windows, so left
    // as it is the whole text would become one oddly named folder there. Forward slashes split
    // into folders on both.
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return datas / folder;
}

// Map objects are named with backslashes between folders, and each part is appended to the path on
// its own so that the result holds on any system. The name 16\di\3 gives
// datas/scene/Mapobj/16/di/3; a name without a backslash skips the loop and is appended whole.
fs::path ObjectFolder(const fs::path& datas, const std::string& folder)
{
    fs::path path = datas / "scene" / "Mapobj";
    std::size_t at = 0;
    // The condition stores the next backslash in end, and the step then moves past it. When no
    // backslash is left the loop stops before that step, so at still marks the start of the last
    // part, which the return line appends.
    for (std::size_t end; (end = folder.find('\\', at)) != std::string::npos; at = end + 1)
        path /= folder.substr(at, end - at);
    return path / folder.substr(at);
}

namespace {

// The scattered detail of the pictures (tiles, specks, stars) comes from one
// small generator with fixed seeds, so every build paints the same stages.
void NextSeed(std::uint32_t& seed) { seed = seed * 1103515245u + 12345u; }

using meshkit::Mix;

constexpr float kPi = 3.14159265f;

// ---- Pictures -------------------------------------------------------------

// Glossy floor tiles with thin joints.
Picture Tiles(std::uint32_t a, std::uint32_t b, std::uint32_t joint)
{
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Four tiles of 32 pixels fill the picture in a chequer. Pixel (40, 10) has 1 + 0,
            // which is odd, and takes colour b; pixel (40, 40) has 1 + 1 and takes colour a.
            const bool odd = ((x / 32) + (y / 32)) % 2 != 0;
            // The gloss runs along the diagonal, from 0.9 up to just under 1.1, and starts again
            // after 32 steps. Since 32 divides the picture's size, the bands go on without a break
            // when the floor repeats the picture.
            const float shine = 0.9f + 0.2f * float((x + y) % 32) / 32.0f;
            std::uint32_t c = meshkit::Scale(odd ? a : b, shine);
            // A joint covers only the first row and column of a tile. The next tile, or the next
            // repeat of the picture, closes the other two sides, so joints stay one pixel wide
            // across the whole floor.
            if (x % 32 == 0 || y % 32 == 0)
                c = joint;
            p.Set(x, y, Opaque(c));
        }
    return p;
}

// Wooden planks along x.
Picture Planks(std::uint32_t wood)
{
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int row = y / 8;
            // The sine gives a factor between 0.7 and 1.0. The term with row shifts the wave from
            // plank to plank, so that the grain does not line up across the floor.
            const float grain = 0.85f + 0.15f * std::sin(float(x) * 0.35f + float(row) * 1.7f + float(y % 8) * 0.4f);
            // Neighbouring planks differ in tone as well: row % 3 picks 0.9, 0.95 or 1.0 for the
            // whole plank.
            std::uint32_t c = meshkit::Scale(wood, grain * (0.9f + 0.05f * float(row % 3)));
            // Dark lines mark the long joint on a plank's first pixel row and one butt end in each
            // plank. Multiplying the row by 23 staggers the ends: row 0 has its end at x = 0, row
            // 1 at 41 and row 2 at 18.
            if (y % 8 == 0 || (x + row * 23) % 64 == 0)
                c = meshkit::Scale(wood, 0.45f);
            p.Set(x, y, Opaque(c));
        }
    return p;
}

// A dark stage floor with a grid of fine lit lines.
Picture LedFloor(std::uint32_t base, std::uint32_t line)
{
    Picture p(64, 64, Opaque(base));
    // Only the top row and the left column are lit. Repeated over the floor they close into a full
    // grid with lines one pixel wide; drawing the other two edges as well would double them.
    for (int i = 0; i < 64; ++i) {
        p.Set(i, 0, Opaque(line));
        p.Set(0, i, Opaque(line));
    }
    p.Disc(32, 32, 6, Opaque(Mix(base, line, 0.5f)), 4);
    return p;
}

// Bricks in a running bond, `rows` courses a picture, each brick a little
// lighter or darker than the next, in mortar joints.
Picture Bricks(int w, int h, int rows, std::uint32_t brick, std::uint32_t mortar)
{
    // The mortar is laid first over the whole picture, and the bricks then leave it showing in the
    // joints and in any rows below the last full course.
    Picture p(w, h, Opaque(mortar));
    // Whole-number division sets the course. Type1's wall has 128 rows of pixels and 30 courses,
    // so a course is 4 high, a brick 8 long, and the last 8 pixel rows stay mortar. The rows must
    // not exceed h: a course of 0 gives a length of 0, and the inner loop would not advance.
    const int course = h / rows, length = course * 2;
    std::uint32_t seed = 41;
    // Odd courses start half a brick to the left, at x = -8 for bricks 16 long, which makes the
    // running bond. The bricks at both ends therefore reach past the picture, and Rect has to
    // accept such coordinates.
    for (int row = 0; row < rows; ++row)
        for (int x = -(row % 2) * length / 2; x < w; x += length) {
            NextSeed(seed);
            // One draw for each brick gives a shade from 0.84 to just under 1.14. The draws follow
            // the order of the loops, so a change of picture size or course count reshuffles the
            // shades.
            const float shade = 0.84f + 0.3f * float((seed >> 12) % 100) / 100.0f;
            // The brick starts one pixel in from its left and top and runs to the full right and
            // bottom, so a joint is one pixel wide and is not drawn twice between neighbours.
            p.Rect(x + 1, row * course + 1, x + length, (row + 1) * course, Opaque(meshkit::Scale(brick, shade)));
        }
    return p;
}

// Poured concrete: grey with specks and a darker stain or two.
Picture Concrete(std::uint32_t grey)
{
    Picture p(64, 64);
    std::uint32_t seed = 5;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            NextSeed(seed);
            // The factor lies between 0.92 and just under 1.06, so the specks go a little to both
            // sides of the given grey.
            const float speck = 0.92f + 0.14f * float((seed >> 16) % 100) / 100.0f;
            p.Set(x, y, Opaque(meshkit::Scale(grey, speck)));
        }
    // The colour is black with an alpha of 20 out of 255, which only darkens the specks beneath.
    // It has to come after the loop, which would otherwise paint over it.
    p.Disc(20, 40, 12, 0x14000000, 10);
    // A darker top row and left column turn into slab joints once the picture repeats over the
    // floor.
    p.Rect(0, 0, 64, 1, Opaque(meshkit::Scale(grey, 0.7f)));
    p.Rect(0, 0, 1, 64, Opaque(meshkit::Scale(grey, 0.7f)));
    return p;
}

// A sky from its top colour to the horizon with stars above.
Picture Sky(std::uint32_t top, std::uint32_t horizon, int stars, int w = 256, int h = 128)
{
    Picture p(w, h);
    p.Gradient(0, h, Opaque(top), Opaque(horizon));
    std::uint32_t seed = 777;
    // Two draws are made for a star, one for x and one for y. Two stars may land on the same
    // pixel, so the count is an upper limit of what can be seen.
    for (int i = 0; i < stars; ++i) {
        NextSeed(seed);
        const int x = int((seed >> 8) % std::uint32_t(w));
        NextSeed(seed);
        // Stars stay in the upper two thirds: with h = 128 the remainder is taken by 85, so y runs
        // from 0 to 84 and the horizon's glow stays free of them.
        const int y = int((seed >> 8) % std::uint32_t(h * 2 / 3));
        p.Put(x, y, 0xC0FFFFFF);
    }
    return p;
}

// A skyline of lit windows on the lower part of a picture.
void Skyline(Picture& p, std::uint32_t building, std::uint32_t window, int base, int seed0)
{
    std::uint32_t seed = std::uint32_t(seed0);
    // The loop has no step of its own; x moves on by the building's width at the end of the body.
    // That width is at least 10, so the loop ends, and the last building may run past the right
    // edge.
    for (int x = 0; x < p.W();) {
        NextSeed(seed);
        const int w = 10 + int((seed >> 10) % 22);
        NextSeed(seed);
        // Heights start at 14 and vary by two thirds of base: with base 128 they run from 14 to
        // 98. The base must be at least 2, or the remainder would be taken by zero.
        const int h = 14 + int((seed >> 10) % std::uint32_t(base * 2 / 3));
        // Ending one pixel before the building's full width leaves a slit of sky between it and
        // the next one.
        p.Rect(x, base - h, x + w - 1, p.H(), Opaque(building));
        for (int wy = base - h + 3; wy < base - 2; wy += 4)
            for (int wx = x + 2; wx < x + w - 3; wx += 3) {
                NextSeed(seed);
                // About two windows in three are lit. A draw is used for the dark ones too, so the
                // number of windows in one building decides the shapes of those after it.
                if ((seed >> 12) % 3 != 0)
                    p.Rect(wx, wy, wx + 1, wy + 2, Opaque(window));
            }
        x += w;
    }
}

// A screen picture: a frame of the given colours with a title.
Picture Screen(std::uint32_t top, std::uint32_t bottom, const std::string& title, std::uint32_t ink, int w = 128,
               int h = 64)
{
    Picture p(w, h);
    p.Gradient(0, h, Opaque(top), Opaque(bottom));
    // A letter takes a cell six pixels wide, and the scale is the largest that fits the width less
    // a margin of 8, within a tenth of the height. DANCE on 128 x 64 has min(6, 120 / 30) = 4;
    // VOYAGE on 64 x 32 has min(3, 56 / 36) = 1. The inner maximum avoids a division by zero for
    // an empty title, and the outer one keeps the text from vanishing.
    const int scale = std::max(1, std::min(h / 10, (w - 8) / std::max(1, int(title.size()) * 6)));
    // Letters are seven pixels high at scale 1, so half of 7 * scale is taken off the middle. At
    // scale 4 on a height of 64 the text starts at row 18 and is 28 high, with 18 rows left below
    // it.
    p.TextCentred(title, w / 2, h / 2 - 7 * scale / 2, scale, Opaque(ink));
    return p;
}

// ---- Set pieces -----------------------------------------------------------

// The platform, the floor around it, the back wall with its picture, the
// lamps and speakers: every dance stage's frame.
struct Stage {
    // Collects the fixed geometry and its pictures. The type functions go on adding to scene.m
    // after Build and call scene.Write once when they are done; some also put loose pictures into
    // scene.folder.
    Model scene;
    // The colours, heights and switches of the frame. Build reads them as it goes, so a type has
    // to set them before calling Build; a later change would not alter what is already in the
    // mesh.
    Look look;
    // Material number of the light beam's picture, valid only after Build; -1 marks that no
    // picture has been added yet.
    int beam = -1;
    // The type number only decides the folder; the look keeps its defaults until the caller
    // changes it.
    Stage(const fs::path& datas, int type) : scene(TypeFolder(datas, type), "scene") {}

    // Adds the floor and beam pictures first, because Platform and Rig are given their material
    // numbers. Then come the platform, the wall if there is one, and the rig. It is meant to be
    // called once, after the look is set.
    void Build(const Picture& floor, float tile, const Picture* wall)
    {
        const int floorMaterial = scene.Tex("floor.png", floor);
        beam = scene.Tex("beam.png", BeamPicture(), kLightVolume);
        Platform(scene.m, look, floorMaterial, tile);
        // Two conditions must hold for a wall: a picture is given and the look wants one. The
        // open-air types pass nullptr and also set look.wall to false.
        if (wall && look.wall) {
            const int wallMaterial = scene.Tex("wall.png", *wall);
            scene.m.Use(wallMaterial);
            // Material, colour and glow stay in force in the mesh until they are changed. Each
            // piece here therefore switches Glow off again and returns to Plain, or the next shape
            // would inherit the wall's picture and light.
            scene.m.Glow(true);
            scene.m.Colour(0xFFFFFF);
            // The picture covers 1040 units once, from the ground to the wall's top. A type that
            // wants an object in front of a painted detail converts pixels by this span: on 512
            // pixels, one pixel is about 2.03 units wide.
            scene.m.Panel(-520, look.groundY, 520, look.wallTop, look.wallZ);
            scene.m.Glow(false);
            scene.m.Plain();
            scene.m.Colour(0x202028);
            scene.m.Block(-530, look.wallTop, look.wallZ - 6, 530, look.wallTop + 14, look.wallZ + 4);
        }
        // The rig comes last since it needs the beam material added above.
        Rig(scene.m, look, beam);
    }
    // A framed screen on the back wall.
    void WallScreen(const std::string& file, const Picture& picture, float x0, float y0, float x1, float y1)
    {
        // The viewer looks towards growing z, so a smaller z is nearer. The screen's depth is
        // taken from look.wallZ, which therefore has to have its final value before this call.
        const float z = look.wallZ - 4;
        scene.m.Plain();
        scene.m.Colour(0x18181C);
        scene.m.Block(x0 - 8, y0 - 8, z - 2, x1 + 8, y1 + 8, z + 3);
        scene.m.Use(scene.Tex(file, picture));
        scene.m.Glow(true);
        scene.m.Colour(0xFFFFFF);
        // The frame's front face lies at z - 2, and the picture is put 0.2 before it. At the same
        // depth the two faces would flicker through each other, and further back the frame would
        // hide the picture.
        scene.m.Panel(x0, y0, x1, y1, z - 2.2f);
        scene.m.Glow(false);
        scene.m.Plain();
    }
    // A picture far behind the stage filling the view (skies, shores).
    void Backdrop(const std::string& file, const Picture& picture, float z, float bottom, float top)
    {
        scene.m.Use(scene.Tex(file, picture));
        scene.m.Glow(true);
        scene.m.Colour(0xFFFFFF);
        // The half width grows with the distance, so a backdrop fills the same angle to each side
        // wherever it stands: at z = 2200 it reaches from -3520 to 3520.
        scene.m.Panel(-z * 1.6f, bottom, z * 1.6f, top, z);
        scene.m.Glow(false);
        scene.m.Plain();
    }
};

// Fills a model with one textured panel whose material is material 0.
void TexturedPanel(Model& o, const std::string& file, const Picture& picture, float x0, float y0, float x1, float y1,
                   float z, std::uint32_t flags = 0)
{
    // Called on a model that has no picture yet, so this one becomes its first material. The
    // further frames of an animation are added by the callers with Extra and only need to be
    // written, not used by the mesh.
    o.m.Use(o.Tex(file, picture, flags));
    o.m.Glow(true);
    o.m.Colour(0xFFFFFF);
    o.m.Panel(x0, y0, x1, y1, z);
    o.m.Glow(false);
    o.m.Plain();
}

// A simple palm: a leaning trunk and a crown of leaves.
void Palm(Mesh& m, float x, float y, float z, float height)
{
    m.Plain();
    m.Colour(0x6A4A2A);
    // Eight straight rods make the curve. The lean grows with the square of the height: 3.5 units
    // at half height, 14 at the top. Each rod ends where the next begins, because f1 of one step
    // is f0 of the following one.
    for (int i = 0; i < 8; ++i) {
        const float f0 = float(i) / 8, f1 = float(i + 1) / 8;
        m.Rod({x + 14 * f0 * f0, y + height * f0, z}, {x + 14 * f1 * f1, y + height * f1, z}, 4.5f - 1.5f * f0, 7);
    }
    m.Colour(0x2E8A3A);
    // The crown starts exactly at the end of the last rod, where the lean has reached its full 14
    // units.
    const V3 top{x + 14, y + height, z};
    for (int k = 0; k < 7; ++k) {
        const float a = 2 * kPi * float(k) / 7;
        const V3 d{std::cos(a), 0, std::sin(a)};
        const V3 side{-d.z, 0, d.x};
        // The middle of a leaf lies 4 above the crown and the tip 18 below it, which gives the
        // drooping arch.
        const V3 tip = top + d * 46 + V3{0, -18, 0}, mid = top + d * 24 + V3{0, 4, 0};
        // A quad shows from one side only, so each half of the leaf is given twice, the second
        // time with its corners in the opposite order. With one of each pair missing, leaves would
        // disappear when seen from below or above.
        m.Quad(top + side * 2, mid + side * 9, mid - side * 9, top - side * 2);
        m.Quad(top - side * 2, mid - side * 9, mid + side * 9, top + side * 2);
        // The tip is passed twice, which closes the four corners to a triangle and lets the leaf
        // end in a point.
        m.Quad(mid + side * 9, tip, tip, mid - side * 9);
        m.Quad(mid - side * 9, tip, tip, mid + side * 9);
    }
}

// ---- Type 0: the shopping street --------------------------------------------

// A shopping street at dusk: paving stones, the lit shop fronts of houses in
// warm colours with their signs, street lamps, a big screen over the shops,
// a shop's sign turning at the side and its waving hand over the wall.
bool Type0(const fs::path& datas)
{
    // The pattern shared by the types: set the look, paint the wall, call Build, add the pieces
    // that stand still to the scene and write it, then make one Model for each thing that the
    // stage moves or animates and write those too.
    Stage s(datas, 0);
    s.look.beamStrength = 0.45f;
    s.look.strip = 0xFFD080;
    s.look.edge = 0x4A3A30;
    s.look.ground = 0x6A5A4C;
    s.look.beams[0] = 0xFFE0A0;
    s.look.beams[1] = 0xFFA060;
    s.look.beams[2] = 0xFFF4E0;
    Picture wall(512, 128);
    // The sky only has to fill the rows above the roofs. The lowest roof starts at row 32, so a
    // gradient down to row 40 leaves no unpainted gap.
    wall.Gradient(0, 40, 0xFF28306C, 0xFFF0A070);
    const std::uint32_t fronts[6] = {0xB86848, 0x7A5AA8, 0xC89848, 0x4A8A88, 0xA85058, 0xD0B888};
    const std::uint32_t signs[4] = {0xFFFFD040, 0xFF40E0F0, 0xFFFF60A0, 0xFF80F060};
    // Houses are 56, 68 and 80 pixels wide in turn, and x moves on at the end of the body. Their
    // right edges fall at 56, 124, 204, 260, 328, 408, 464 and 532, so eight houses are drawn and
    // the picture's edge cuts the last.
    for (int k = 0, x = 0; x < 512; ++k) {
        // The roof line steps through 14, 32 and 23: the factor 5 changes the order, so that the
        // heights do not simply climb with the widths.
        const int w = 56 + 12 * (k % 3), top = 14 + 9 * ((k * 5) % 3);
        wall.Rect(x, top, x + w, 128, Opaque(fronts[k % 6]));
        wall.Rect(x, top, x + w, top + 2, Opaque(meshkit::Scale(fronts[k % 6], 0.7f)));
        // Windows stand 14 pixels apart, and the test keeps a margin at the house's right side.
        // Which ones are dark follows from the position, so no generator is needed: a window is
        // dark where wx + wy divides by 3.
        for (int wx = x + 6; wx + 8 < x + w; wx += 14)
            for (int wy = top + 6; wy < 70; wy += 14)
                wall.Rect(wx, wy, wx + 7, wy + 9, (wx + wy) % 3 ? 0xFFFFE0A0 : 0xFF403048);
        wall.Rect(x + 4, 78, x + w - 4, 86, signs[k % 4]);
        // The shop window with its goods and the door beside it.
        wall.Rect(x + 6, 90, x + w - 6, 128, 0xFFFFE8A8);
        // Painted after the shop window, since it covers part of it. The door begins 18 pixels
        // from the house's right edge.
        wall.Rect(x + w - 18, 96, x + w - 8, 128, Opaque(meshkit::Scale(fronts[k % 6], 0.45f)));
        // The goods end 34 pixels into the house. In the narrowest one, 56 wide, the door begins
        // at 38, so they stay clear of it in each of the three widths.
        for (int g = 0; g < 3; ++g)
            wall.Rect(x + 9 + g * 9, 108 - 4 * (g % 2), x + 16 + g * 9, 124,
                      Opaque(fronts[(k + g + 2) % 6]));
        wall.Rect(x + 6, 124, x + w - 20, 128, 0xFF8A6A50);
        wall.Rect(x, 86, x + w, 90, Opaque(meshkit::Scale(fronts[k % 6], 0.55f)));
        x += w;
    }
    s.Build(Tiles(0xB4A48C, 0x9C8C76, 0x6A5A4A), 64, &wall);
    Picture screen = Screen(0xFF3A1880, 0xFFB02880, "DANCE", 0xFFFFF0A0);
    // Drawn after the title picture so that the border lies over the gradient's edge.
    screen.Frame(0, 0, 128, 64, 3, 0xFFFF80E0);
    s.WallScreen("screen.png", screen, -150, 150, 150, 290);
    // Street lamps before the shops.
    Mesh& m = s.scene.m;
    // Four lamps stand at z = 300, in front of the wall.
    for (const float x : {-360.0f, -200.0f, 200.0f, 360.0f}) {
        m.Plain();
        m.Colour(0x302838);
        // Cylinder takes x and z first and then the lower and upper height, while Sphere below
        // takes x, y and z. Mixing up the two orders would lay the lamp far from its post.
        m.Cylinder(x, 300, s.look.groundY, 150, 2.5f, 2, 8);
        m.Cylinder(x, 300, s.look.groundY, s.look.groundY + 10, 7, 6, 8);
        m.Glow(true);
        m.Colour(0xFFF0C0);
        m.Sphere(x, 158, 300, 9, 9, 9, 10, 6);
        m.Glow(false);
    }
    // The result is carried through the function. After a first failure the later writes are
    // skipped by the && chains, although their meshes are still put together, and the function
    // returns false.
    bool ok = s.scene.Write();

    // The waving hand over the back wall: a glove that turns about its wrist.
    Model hand(ObjectFolder(datas, "huishou"), "huishou");
    // A bone has a name, the index of its parent and a position; -1 marks the root. The moving
    // bone is index 1 here and in the models below, and its origin is the point the motion turns
    // about, in this case the wrist.
    hand.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 0}});
    hand.m.Bone(1);
    hand.m.Colour(0xF8E060);
    hand.m.Box(0, 20, 0, 28, 30, 8);
    const float fingers[4] = {-10.5f, -3.5f, 3.5f, 10.5f};
    const float lengths[4] = {18, 22, 21, 16};
    // Box takes its centre and its sizes. The palm is centred at y = 20 and is 30 high, so it ends
    // at 35; half a finger's length is added to stand each finger on that edge.
    for (int i = 0; i < 4; ++i)
        hand.m.Box(fingers[i], 35 + lengths[i] / 2, 0, 6, lengths[i], 6.5f);
    // Push and Pop confine the shift and the turn to the thumb. Moving first to the palm's edge at
    // x = -14 and turning there makes it lean from its joint and not about the wrist.
    hand.m.Push();
    hand.m.Translate(-14, 20, 0);
    hand.m.RotateZ(-35);
    hand.m.Box(-7, 0, 0, 15, 6.5f, 6.5f);
    hand.m.Pop();
    hand.m.Colour(0xF0F0F0);
    hand.m.Cylinder(0, 0, -6, 6, 11, 11, 12);
    hand.m.Colour(0x40A0FF);
    hand.m.Cylinder(0, 0, -40, -6, 9, 11, 12);
    // The model's length and the swing's length are both 2 seconds. They must stay equal, or the
    // animation would be cut off in mid-swing when it starts again.
    hand.seconds = 2;
    hand.tracks = {Swing(hand.bones, 1, {0, 0, 1}, 2, 25)};
    ok = ok && hand.Write();

    // The sign at the side: a post and a board that turns to and fro.
    Model sign(ObjectFolder(datas, "zhaopai"), "zhaopai");
    sign.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 112, 0}});
    Picture board = Screen(0xFFFFD040, 0xFFFF8020, "STAR", 0xFF402060, 64, 32);
    board.Frame(0, 0, 64, 32, 2, 0xFF402060);
    sign.m.Bone(1);
    // The board is 4.8 thick, so its faces lie at -2.4 and 2.4, and the picture is put at -2.6,
    // just outside the front. The same panel turned by 180 degrees about the upright axis then
    // lands at 2.6, readable from behind.
    sign.m.Use(sign.Tex("zhaopai.png", board));
    sign.m.Glow(true);
    sign.m.Panel(-36, 96, 36, 132, -2.6f);
    sign.m.Push();
    sign.m.RotateY(180);
    sign.m.Panel(-36, 96, 36, 132, -2.6f);
    sign.m.Pop();
    sign.m.Glow(false);
    sign.m.Plain();
    sign.m.Colour(0x402060);
    sign.m.Box(0, 114, 0, 76, 40, 4.8f);
    // Everything after this belongs to the root, so the post and its foot stand still while the
    // board turns.
    sign.m.Bone(0);
    sign.m.Colour(0xA0A0B0);
    sign.m.Cylinder(0, 0, 0, 96, 2.5f, 2.5f, 8);
    sign.m.Colour(0x303038);
    sign.m.Cylinder(0, 0, 0, 4, 12, 10, 12);
    sign.seconds = 4;
    sign.tracks = {Swing(sign.bones, 1, {0, 1, 0}, 4, 40)};
    return ok && sign.Write();
}

// ---- Type 1: the lane of brick houses -----------------------------------------

// A red paper lantern with gold caps and a tassel, hanging from `top`.
void Lantern(Mesh& m, V3 top, float size)
{
    // The parts are measured downwards from the hanging point and scaled by size: cap at 6 to 8,
    // globe from 7 to 31, lower cap at 30 to 32, tassel to 44. A lantern of size 1.6 hung at 212
    // therefore reaches down to about 142.
    m.Plain();
    m.Colour(0x302020);
    m.Rod(top, top + V3{0, -6 * size, 0}, 0.5f, 4);
    m.Colour(0xD8A030);
    m.Cylinder(top.x, top.z, top.y - 8 * size, top.y - 6 * size, 5 * size, 5 * size, 10);
    m.Cylinder(top.x, top.z, top.y - 32 * size, top.y - 30 * size, 5 * size, 5 * size, 10);
    m.Glow(true);
    m.Colour(0xF03020);
    // The globe overlaps both caps by one unit times size, which leaves no gap between them.
    m.Sphere(top.x, top.y - 19 * size, top.z, 12 * size, 12 * size, 12 * size, 12, 7);
    m.Colour(0xFFD040);
    m.Rod(top + V3{0, -32 * size, 0}, top + V3{0, -44 * size, 0}, 1.2f * size, 5);
    m.Glow(false);
}

// Old brick house fronts along a lane: stone-framed arched gates with black
// doors, shuttered windows above, red lanterns by the gates and strung along
// the eaves, and the bars' neon signs on the walls between.
bool Type1(const fs::path& datas)
{
    Stage s(datas, 1);
    s.look.beamStrength = 0.3f;
    s.look.strip = 0xFFB040;
    s.look.edge = 0x4A2A22;
    s.look.ground = 0x4A3C36;
    s.look.beams[0] = 0xFFC070;
    s.look.beams[1] = 0xFF7040;
    s.look.beams[2] = 0xFFF0D0;
    // The wall, 1040 x 350 units on 512 x 128 pixels: the gates stand at
    // x = -470, -230, 230 and 470.
    Picture wall = Bricks(512, 128, 30, 0x9A4A3A, 0x6A4A40);
    wall.Rect(0, 0, 512, 7, 0xFF3A3A40); // the eaves' tiles
    wall.Rect(0, 7, 512, 9, 0xFFB8B0A0);
    // These are the pixel columns of the four gates: x = -470 gives (-470 + 520) * 512 / 1040 =
    // 24.6, so 25. The steps and the lanterns further down use the positions in units, and both
    // lists have to be changed together.
    for (const int gx : {25, 143, 369, 487}) {
        // The stone frame with its lintel and the arched black doors.
        for (int y = 40; y < 128; ++y)
            for (int x = gx - 30; x <= gx + 30; ++x) {
                const float dx = float(x - gx), top = 70;
                // Below row 70 only the width counts; above it the point must lie in an arch. A
                // pixel is about 2.03 units wide but 2.73 high, so the rows are weighted by 1.4 to
                // make the arch look nearly round on the wall. The arch of half width 21 rises 15
                // rows.
                const auto inside = [&](float half) {
                    return std::fabs(dx) <= half &&
                           (float(y) >= top || std::hypot(dx, (float(y) - top) * 1.4f) <= half);
                };
                // The opening is tested twice: what lies inside 21 but outside 15 is the stone
                // frame, and the rest is the door. The single column at gx is painted brown as the
                // gap between the two leaves.
                if (inside(21))
                    wall.Set(x, y, inside(15) ? (x == gx ? 0xFF503828 : 0xFF241A18) : 0xFFCFC6B4);
            }
        wall.Rect(gx - 27, 36, gx + 28, 44, 0xFFDCD4C2);
        wall.Rect(gx - 24, 38, gx + 25, 41, 0xFFB0A690);
        wall.Disc(float(gx) - 4, 104, 1.5f, 0xFFE0C060);
        wall.Disc(float(gx) + 5, 104, 1.5f, 0xFFE0C060);
        // Windows with wooden shutters above the gate's neighbours.
        for (const int wx : {gx - 52, gx + 44}) {
            // The outermost windows, at gx - 52 for the first gate and gx + 44 for the last, fall
            // outside the picture. They cost nothing as long as Rect ignores what lies beyond the
            // edges.
            wall.Rect(wx, 16, wx + 10, 30, 0xFF6A4028);
            wall.Rect(wx + 2, 18, wx + 8, 28, 0xFFFFD890);
            wall.Rect(wx + 4, 18, wx + 6, 28, 0xFF6A4028);
        }
    }
    // The lanterns' glow on the bricks.
    for (const int gx : {143, 369})
        for (const int side : {-1, 1})
            wall.Disc(float(gx + side * 34), 62, 12, 0x50FF8040, 10);
    s.Build(Bricks(64, 64, 8, 0x8A4636, 0x5A3A32), 48, &wall);
    Mesh& m = s.scene.m;
    // Stone steps before the gates.
    m.Plain();
    m.Colour(0xB8B0A0);
    // These four positions are the gates painted above; the steps reach from 20 units before the
    // wall to just in front of it.
    for (const float gx : {-470.0f, -230.0f, 230.0f, 470.0f})
        m.Block(gx - 50, s.look.groundY, s.look.wallZ - 20, gx + 50, s.look.groundY + 8, s.look.wallZ - 1);
    // Lanterns by the gates and along the eaves.
    for (const float gx : {-230.0f, 230.0f})
        for (const float side : {-1.0f, 1.0f})
            Lantern(m, {gx + side * 72, 212, s.look.wallZ - 20}, 1.6f);
    m.Plain();
    m.Colour(0x302020);
    m.Rod({-520, 278, s.look.wallZ - 30}, {520, 278, s.look.wallZ - 30}, 0.6f, 4);
    // Eleven lanterns from x = -500 to 500 hang at 278, the height of the cord drawn just before,
    // so both values go together.
    for (int k = 0; k < 11; ++k)
        Lantern(m, {-500 + 100 * float(k), 278, s.look.wallZ - 30}, 0.8f);
    // The two signs: a row of eight letters and one of nine, each letter a
    // material of its own that the prop switches between lit and dark, on
    // dark wooden boards fixed to the wall.
    const struct {
        // Each pair holds the file name's stem, which the stage looks for, and the letter to draw.
        // The two need not agree: bt1 is drawn as an O.
        std::vector<std::pair<std::string, char>> letters;
        float y, height;
        // The lit colour goes into the material the mesh uses, the dark one into the picture that
        // takes its place.
        std::uint32_t lit, dark;
    } rows[2] = {
        {{{"l", 'L'}, {"aa", 'A'}, {"m", 'M'}, {"a", 'A'}, {"i", 'I'}, {"s", 'S'}, {"o", 'O'}, {"n", 'N'}},
         178, 46, 0xFFFF50C8, 0xFF3A2038},
        {{{"s1", 'S'}, {"n1", 'N'}, {"bt1", 'O'}, {"w1", 'W'}, {"f1", 'F'}, {"l1", 'L'}, {"a1", 'A'}, {"k1", 'K'},
          {"e1", 'E'}},
         112, 40, 0xFF50E8FF, 0xFF203038},
    };
    bool ok = true;
    for (const auto& row : rows) {
        // A letter is seven cells high and moves on by six, the last of them a gap. Eight letters
        // of height 46 have cells of 6.57 and a width of 47 cells, about 309; taking away the
        // final gap centres the row properly.
        const float cell = row.height / 7;
        const float width = float(row.letters.size()) * 6 * cell - cell;
        float x = -width / 2;
        const float z = s.look.wallZ - 14;
        m.Plain();
        m.Colour(0x5A3A22);
        m.Block(-width / 2 - 14, row.y - 12, z + 1, width / 2 + 14, row.y + row.height + 12, z + 9);
        m.Colour(0x2A1A14);
        // The inner board starts half a unit nearer than the outer one and is 4 smaller on each
        // side, so the outer one shows as a border. The letters at z stand before both.
        m.Block(-width / 2 - 10, row.y - 8, z + 0.5f, width / 2 + 10, row.y + row.height + 8, z + 8);
        for (const auto& [name, letter] : row.letters) {
            // A picture of one colour is enough, since the letter's shape comes from the mesh and
            // not from the picture.
            Picture lit(8, 8, row.lit), dark(8, 8, row.dark);
            m.Use(s.scene.Tex(name + "_.dds", lit, 0x02));
            m.Glow(true);
            m.Colour(0xFFFFFF);
            m.Text(std::string(1, letter), x, row.y, z, row.height, 4);
            m.Glow(false);
            // No mesh uses the dark picture. It is written straight into the scene's folder under
            // the same stem without the underscore, while the lit one goes out with the scene.
            ok = ok && WritePicture(s.scene.folder / (name + ".dds"), dark);
            // Must stay equal to the six cells used for the width, or the row would no longer sit
            // centred on its board.
            x += 6 * cell;
        }
        m.Plain();
    }
    // The glow the stage puts over the signs.
    Picture glow(32, 32, 0);
    // A round glow that fades to nothing at the edge. It is not a material of the scene and is
    // only saved beside it.
    glow.Disc(16, 16, 16, 0xFFFFE0A0, 16);
    return ok && s.scene.Write() && WritePicture(s.scene.folder / "guangxiao_.tga", glow);
}

// ---- Type 2: the garage ---------------------------------------------------------

// A wheel standing upright, its axle along z, centred at (x, y, z).
void Wheel(Mesh& m, float x, float y, float z, float r, float width)
{
    // Sets no material of its own, so the caller has to be in the plain state. Push and Pop nest,
    // which lets the wheels be placed inside the car's own shift and scale.
    m.Push();
    m.Translate(x, y, z);
    // Cylinder stands upright, so a quarter turn about x lays its axis along z.
    m.RotateX(90);
    m.Colour(0x181818);
    m.Cylinder(0, 0, -width / 2, width / 2, r, r, 14);
    m.Colour(0xB0B0B8);
    // The hub is 0.4 longer than the tyre on both sides, so its discs show instead of lying in the
    // same plane as the tyre's ends.
    m.Cylinder(0, 0, -width / 2 - 0.4f, width / 2 + 0.4f, r * 0.5f, r * 0.5f, 10);
    m.Pop();
}

// A garage: a concrete floor with its painted lines, a block wall with
// three roller shutters and sprayed tags, strip lights, a red car parked at
// the back, tyres, oil drums and a workbench.
bool Type2(const fs::path& datas)
{
    Stage s(datas, 2);
    s.look.beamStrength = 0.35f;
    s.look.strip = 0xFFC020;
    s.look.edge = 0x3A3C40;
    s.look.ground = 0x34363A;
    s.look.beams[0] = 0xF0F4FF;
    s.look.beams[1] = 0xFFE0A0;
    s.look.beams[2] = 0xFFFFFF;
    Picture wall(512, 128, 0xFF6E727A);
    // Courses are 8 pixels high with an upright joint every 20, and the joints shift by 10 from
    // one course to the next.
    for (int y = 0; y < 128; y += 8)
        for (int x = (y / 8) % 2 ? 0 : 10; x < 512; x += 20) {
            wall.Rect(x, y, x + 1, y + 8, 0xFF5A5E66);
            wall.Rect(0, y, 512, y + 1, 0xFF5A5E66);
        }
    // The shutters' centres in pixels: 96 * 1040 / 512 - 520 = -325, and 256 and 416 give 0 and
    // 325. The strip lights below hang at those three positions, so the two lists have to agree.
    for (const int cx : {96, 256, 416}) {
        // A shutter of ribbed slats under its box.
        wall.Rect(cx - 58, 30, cx + 58, 128, 0xFF8A8E96);
        for (int y = 32; y < 128; y += 5)
            wall.Rect(cx - 58, y, cx + 58, y + 1, 0xFF5C6068);
        wall.Rect(cx - 62, 24, cx + 62, 31, 0xFF30343A);
        wall.Rect(cx - 4, 118, cx + 4, 121, 0xFF30343A);
    }
    // Sprayed tags on the shutters and the wall.
    wall.Disc(40, 80, 14, 0xD0FF40A0, 2);
    wall.Disc(40, 80, 7, 0xE040E0FF, 2);
    wall.Disc(300, 70, 10, 0xC0FFD020, 3);
    // The tags are painted last, after the blocks and slats, with an alpha below 255 so that the
    // ribs stay faintly visible through the paint.
    wall.Text("GO", 168, 62, 3, 0xD040E0FF);
    wall.Text("ZAP", 392, 80, 2, 0xD0FF40A0);
    wall.Disc(490, 50, 9, 0xC060FF60, 3);
    Picture floor = Concrete(0x8E9298);
    s.Build(floor, 96, &wall);
    Mesh& m = s.scene.m;
    // Strip lights over the shutters.
    m.Glow(true);
    m.Colour(0xF4F8FF);
    // One light over each shutter painted above, reaching 3 to 8 units out from the wall.
    for (const float x : {-325.0f, 0.0f, 325.0f})
        m.Block(x - 60, 268, s.look.wallZ - 8, x + 60, 273, s.look.wallZ - 3);
    m.Glow(false);
    // Parking lines painted on the floor.
    m.Colour(0xE8C020);
    // The stripes lie 0.3 above the platform's top at y = 0; level with it they would flicker
    // against the floor.
    for (const float x : {-120.0f, 120.0f})
        m.Block(x - 2, 0, 120, x + 2, 0.3f, 250);
    // The red car at the back left, drawn about its middle.
    m.Plain();
    // The car is modelled round its own middle at x = 0 and z = 0, then enlarged 1.5 times and
    // moved into place, which makes the body 144 units long. Pop must follow the wheels, as they
    // use the same placing.
    m.Push();
    m.Translate(-168, 0, 222);
    m.Scale3(1.5f, 1.5f, 1.5f);
    m.Colour(0xD02828);
    m.Block(-48, 7, -20, 48, 24, 20);
    m.Block(-24, 24, -17, 22, 38, 17);
    m.Glow(true);
    m.Colour(0x90C8E8);
    // The glass is half a unit wider than the cabin on each side, so it comes through the cabin's
    // sides but stays inside it at front and back. The red strip added afterwards is wider again
    // and covers its upper edge as the roof.
    m.Block(-22, 25, -17.5f, 20, 36, 17.5f);
    m.Colour(0xFFF0A0);
    m.Block(47, 14, -16, 48.5f, 19, -9);
    m.Block(47, 14, 9, 48.5f, 19, 16);
    m.Glow(false);
    m.Colour(0xD02828);
    m.Block(-23, 36, -17.6f, 21, 38, 17.6f);
    // The wheels have radius 8 and are centred at height 8, so they just touch the floor.
    for (const float wx : {-30.0f, 30.0f})
        for (const float wz : {-20.0f, 20.0f})
            Wheel(m, wx, 8, wz, 8, 6);
    m.Pop();
    // Tyres stacked and oil drums at the back right, and a workbench.
    for (int k = 0; k < 4; ++k) {
        m.Colour(0x1C1C1C);
        // Tyres are 7.5 high and stacked every 8, which leaves a visible slit. The thin grey disc
        // laid on top of each, 0.1 high, stands for the opening in the middle.
        m.Cylinder(200, 225, 8 * float(k), 8 * float(k) + 7.5f, 15, 15, 14);
        m.Colour(0x404040);
        m.Cylinder(200, 225, 8 * float(k) + 7.5f, 8 * float(k) + 7.6f, 8, 8, 10);
    }
    for (int k = 0; k < 2; ++k) {
        m.Colour(k ? 0x2060B0 : 0xD06020);
        m.Cylinder(150 - 26 * float(k), 238, 0, 34, 11, 11, 12);
        m.Colour(0xE8E8E8);
        // The band is 0.3 wider than the drum so that it stands clear of the drum's side.
        m.Cylinder(150 - 26 * float(k), 238, 14, 18, 11.3f, 11.3f, 12, false);
    }
    m.Colour(0x6A4A30);
    m.Block(320, s.look.groundY + 40, 300, 400, s.look.groundY + 45, 335);
    m.Colour(0x505050);
    for (const float x : {324.0f, 396.0f})
        m.Block(x - 2, s.look.groundY, 302, x + 2, s.look.groundY + 40, 306);
    m.Colour(0xC03030);
    m.Block(340, s.look.groundY + 45, 310, 362, s.look.groundY + 56, 322);
    return s.scene.Write();
}

// ---- Type 3: the light-box floor --------------------------------------------

// Velvet in folds: light and shade running across, `folds` of them.
Picture Velvet(int w, int h, int folds, std::uint32_t red)
{
    Picture p(w, h);
    // The colour depends on x alone, so it is worked out once for a column. A whole number of
    // folds fits the width, and the left and right edges therefore meet when the picture repeats;
    // the valance relies on that.
    for (int x = 0; x < w; ++x) {
        // The sine is moved into 0 to 1, and the brightness then runs from 0.5 in the depth of a
        // fold to 1.1 on its crest.
        const float fold = 0.5f + 0.5f * std::sin(float(x) / float(w) * float(folds) * 2 * kPi);
        const std::uint32_t c = Opaque(meshkit::Scale(red, 0.5f + 0.6f * fold));
        for (int y = 0; y < h; ++y)
            p.Set(x, y, c);
    }
    return p;
}

// A theatre's stage: boards round a dance floor of lit boxes, red velvet
// curtains behind and at the sides under a valance with a gold fringe, the
// swing lights on the back curtain and a mirror ball over the floor.
bool Type3(const fs::path& datas)
{
    Stage s(datas, 3);
    s.look.strip = 0xF0C040;
    s.look.edge = 0x4A2014;
    s.look.ground = 0x2A1410;
    Picture wall = Velvet(512, 128, 26, 0xB01828);
    wall.Rect(0, 120, 512, 128, 0xFFE0B040);
    // Has to be set before Build, which passes the look on to Rig.
    s.look.trusses = false;
    s.Build(Planks(0x8A5A30), 48, &wall);
    Mesh& m = s.scene.m;
    // The swing lights' fixtures on the back curtain.
    const float rows[3][2] = {{223, 341.68f}, {170, 335.229f}, {120, 329.097f}};
    // The first number of a row is its height: six fixtures at each of 223, 170 and 120, from x =
    // -200 to 200 in steps of 80, mounted just before the curtain.
    for (const auto& r : rows)
        for (int i = 0; i < 6; ++i) {
            const float x = -200 + 80 * float(i);
            m.Colour(0x303038);
            m.Cylinder(x, s.look.wallZ - 6, r[0] - 2, r[0] + 8, 6, 6, 10);
        }
    // The side curtains, gathered in folds, and the valance across the top.
    const int curtain = s.scene.Tex("velvet.png", Velvet(64, 8, 4, 0xB81A2A));
    m.Use(curtain);
    m.Colour(0xFFFFFF);
    for (const float side : {-1.0f, 1.0f})
        for (int k = 0; k < 6; ++k) {
            // Six strips, each 16 wide, lead outwards from 262 to 358. The depth goes to and fro
            // between 190 and 210, and a strip ends at the depth where the next begins, so the
            // folded curtain has no gaps.
            const float x0 = side * (262 + 16 * float(k)), x1 = side * (262 + 16 * float(k + 1));
            const float z0 = 200 + (k % 2 ? 10.0f : -10.0f), z1 = 200 + (k % 2 ? -10.0f : 10.0f);
            // On the left side x1 is smaller than x0. Sorting the ends, with their depths kept
            // beside them, gives the quad's corners in the same order on both sides; otherwise one
            // curtain would face away from the viewer.
            const float l = std::min(x0, x1), r = std::max(x0, x1);
            const float zl = x0 < x1 ? z0 : z1, zr = x0 < x1 ? z1 : z0;
            m.Quad({l, 330, zl}, {r, 330, zr}, {r, s.look.groundY, zr}, {l, s.look.groundY, zl},
                   {0, 0, 1, 0, 1, 1, 0, 1});
        }
    // The velvet is repeated eight times along the valance, 90 units for each repeat.
    m.Quad({-360, 336, 190}, {360, 336, 190}, {360, 286, 190}, {-360, 286, 190}, {0, 0, 8, 0, 8, 1, 0, 1});
    m.Plain();
    m.Colour(0xE8B840);
    // The fringe overlaps the valance's lower edge by two units and lies in front of it, so the
    // cut edge does not show.
    m.Block(-360, 282, 186, 360, 288, 189);
    bool ok = s.scene.Write();

    // A floor box: a lit square tile turned by 45 degrees; its picture is
    // the one the floor pattern cycles.
    Model box(ObjectFolder(datas, "box"), "box");
    static const std::uint32_t colours[6] = {0x202030, 0x2050FF, 0xFF30B0, 0x30E070, 0xFFD030, 0xF0F0FF};
    for (int i = 0; i < 6; ++i) {
        Picture tile(16, 16, Opaque(meshkit::Scale(colours[i], 0.55f)));
        tile.Rect(2, 2, 14, 14, Opaque(colours[i]));
        tile.Rect(5, 5, 11, 11, Opaque(Mix(colours[i], 0xFFFFFF, 0.35f)));
        // The first picture is the one the mesh refers to; the other five are saved beside it
        // under numbered names, with the same size and border.
        if (i == 0)
            box.m.Use(box.Tex("box_0.dds", tile));
        else
            box.Extra("box_" + std::to_string(i) + ".dds", tile);
    }
    box.m.Glow(true);
    box.m.Colour(0xFFFFFF);
    box.m.Push();
    // Turned by 45 degrees, a tile 13.8 wide measures about 19.5 from corner to corner along x and
    // z.
    box.m.RotateY(45);
    box.m.Box(0, 0.5f, 0, 13.8f, 1, 13.8f);
    box.m.Pop();
    box.m.Glow(false);
    ok = ok && box.Write();

    // The mirror ball over the floor, turning on its chain.
    Model ball(ObjectFolder(datas, "ball"), "ball");
    Picture mirrors(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            mirrors.Set(x, y, Opaque(((x / 2 + y / 2) % 3 == 0) ? 0xF0F0FF : ((x / 2 + y) % 2 ? 0x8890A0 : 0xB8C0D0)));
    // No bones are set for this model, so bone 1 is one of those a new Model already has. The ball
    // and its chain stand on the line x = 0, z = 0.
    ball.m.Bone(1);
    ball.m.Use(ball.Tex("ball.png", mirrors));
    ball.m.Colour(0xFFFFFF);
    ball.m.Sphere(0, 168, 0, 16, 16, 16, 16, 10);
    ball.m.Plain();
    ball.m.Colour(0x606068);
    // The chain starts at 183, one unit below the ball's top at 184, so the two join.
    ball.m.Cylinder(0, 0, 183, 340, 0.8f, 0.8f, 4);
    ball.seconds = 6;
    ball.tracks = {Spin(ball.bones, 1, {0, 1, 0}, 6)};
    return ok && ball.Write();
}

// ---- Type 4: the sea ----------------------------------------------------------

bool Type4(const fs::path& datas)
{
    Stage s(datas, 4);
    s.look.beamStrength = 0.6f;
    // The deck stands higher over this ground than the types at -20 have it. The palms below are
    // rooted at the same -33, and the water lies a little lower.
    s.look.groundY = -33;
    s.look.ground = 0xD8C090;
    s.look.edge = 0x6A4A2A;
    s.look.strip = 0xFFE080;
    // The horizon stays open here; the sky and sea models further down fill it.
    s.look.wall = false;
    s.look.beams[0] = 0xFFC080;
    s.look.beams[1] = 0x80C0FF;
    s.Build(Planks(0x9A7048), 48, nullptr);
    Palm(s.scene.m, -330, -33, 120, 150);
    Palm(s.scene.m, 360, -33, 60, 170);
    Palm(s.scene.m, -420, -33, 260, 130);
    bool ok = s.scene.Write();

    // The sky over the sea: its frames drift the clouds and the sun's glow.
    Model up(ObjectFolder(datas, "sea_up"), "sea_up");
    for (int f = 1; f <= 32; ++f) {
        Picture sky(64, 32);
        sky.Gradient(0, 32, 0xFF2466C0, 0xFF5CA4E0);
        // The sun's radius follows a sine that takes 32 frames for one round, the number of frames
        // there are, so the last picture leads back to the first without a jump.
        sky.Disc(40, 14, 6.0f + 0.8f * std::sin(float(f) * kPi / 16), 0xFFFFF8D8, 3);
        for (int c = 0; c < 4; ++c)
            sky.Disc(std::fmod(float(c * 17 + f), 64.0f), float(6 + c * 3), 4, 0x90FFFFFF, 3);
        // Frame 1 is the material the mesh uses, and frames 2 to 32 are only saved beside it for
        // the stage to put in its place. The other animated pictures below work the same way.
        if (f == 1)
            TexturedPanel(up, Numbered("b", f, 3, ".dds"), sky, -2600, 20, 2600, 1300, 1800);
        else
            up.Extra(Numbered("b", f, 3, ".dds"), sky);
    }
    ok = ok && up.Write();
    // The water near the shore, glittering frame by frame.
    Model down(ObjectFolder(datas, "sea_down"), "sea_down");
    for (int f = 1; f <= 32; ++f) {
        Picture water(32, 32, 0xFF2878B0);
        // Each glint moves 3 pixels across and 1 down from frame to frame. Over 32 frames that
        // makes 96 and 32, both multiples of the picture's 32, so the movement closes on itself.
        for (int k = 0; k < 10; ++k)
            water.Disc(float((k * 13 + f * 3) % 32), float((k * 7 + f) % 32), 1.2f, 0xC0E0F8FF, 1);
        if (f == 1) {
            down.m.Use(down.Tex(Numbered("a", f, 3, ".dds"), water));
            down.m.Glow(true);
            down.m.Ground(-1400, 380, 1400, 700, -36, 64);
            down.m.Glow(false);
        } else
            down.Extra(Numbered("a", f, 3, ".dds"), water);
    }
    ok = ok && down.Write();
    // The foam of the waves on the beach, scrolled to and fro.
    Model waves(ObjectFolder(datas, "beach"), "lang");
    // Transparent, yet white. When the picture is smoothed, colours mix between neighbouring
    // pixels, and a black ground would give the foam dark edges.
    Picture foam(32, 32, 0x00FFFFFF);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The wave repeats after 16 rows and 32 columns, which both fit the picture, so it can
            // be repeated and scrolled without a seam. Only values above 0.6 are kept, which
            // leaves narrow curved crests.
            const float band = std::sin(float(y) * kPi / 8 + std::sin(float(x) * kPi / 16) * 1.5f);
            if (band > 0.6f)
                foam.Set(x, y, 0xE0FFFFFF);
        }
    waves.m.Use(waves.Tex("lang.png", foam, 0x01));
    waves.m.Glow(true);
    // Lies at -34.5, 1.5 above the near water at -36, and overlaps it from z = 380 to 400, so the
    // foam runs over the water's edge.
    waves.m.Ground(-1400, 330, 1400, 400, -34.5f, 80);
    waves.m.Glow(false);
    ok = ok && waves.Write();
    // The open sea, its ripples drifting sideways.
    Model sea(ObjectFolder(datas, "sea"), "sea");
    // Both terms of x + 2 * y repeat within 32 pixels, after 16 columns and 8 rows, so the tiles
    // join in both directions.
    Picture ripples(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ripples.Set(x, y, Opaque(Mix(0x1A5890, 0x3C8CC8, 0.5f + 0.5f * std::sin(float(x + 2 * y) * kPi / 8))));
    sea.m.Use(sea.Tex("sea.png", ripples));
    sea.m.Glow(true);
    // Begins at z = 700, where the near water ends, and lies one unit lower.
    sea.m.Ground(-2600, 700, 2600, 1800, -37, 120);
    sea.m.Glow(false);
    ok = ok && sea.Write();
    // A sailing boat rocking on the water.
    Model boat(ObjectFolder(datas, "chuan"), "chuan");
    boat.m.Bone(1);
    boat.m.Colour(0xF0F0F0);
    boat.m.Block(-60, -4, -14, 60, 12, 14);
    boat.m.Colour(0xC03030);
    // The red band is slightly larger than the white hull in x and z, so it covers the hull's
    // lower part from outside.
    boat.m.Block(-62, -8, -15, 62, -2, 15);
    boat.m.Colour(0x8A6040);
    boat.m.Cylinder(0, 0, 12, 130, 2, 1.5f, 6);
    boat.m.Colour(0xFFFFF0);
    // Each sail is one flat sheet, given twice with its corners in opposite order so that it can
    // be seen from both sides. The second sail is a triangle, which is why one corner appears
    // twice.
    boat.m.Quad({4, 125, 0}, {50, 30, 0}, {50, 20, 0}, {4, 20, 0});
    boat.m.Quad({4, 20, 0}, {50, 20, 0}, {50, 30, 0}, {4, 125, 0});
    boat.m.Quad({-4, 110, 0}, {-4, 25, 0}, {-45, 25, 0}, {-45, 25, 0});
    boat.m.Quad({-45, 25, 0}, {-4, 25, 0}, {-4, 110, 0}, {-4, 110, 0});
    boat.seconds = 4;
    boat.tracks = {Swing(boat.bones, 1, {0, 0, 1}, 4, 5)};
    return ok && boat.Write();
}

// ---- Type 5: Christmas ------------------------------------------------------

bool Type5(const fs::path& datas)
{
    Stage s(datas, 5);
    s.look.groundY = -33;
    s.look.ground = 0xE8F0FF;
    s.look.edge = 0x803030;
    s.look.strip = 0xFFE060;
    s.look.beams[0] = 0xFFE0A0;
    s.look.beams[1] = 0x80B0FF;
    Picture wall = Sky(0x081030, 0x304870, 120);
    for (int x = 0; x < 256; ++x) {
        // The edge of the snow is the sum of two sines of different length. It stays between rows
        // 84 and 116, and the snow fills each column from there to the bottom.
        const int h = 100 + int(10 * std::sin(float(x) * 0.05f) + 6 * std::sin(float(x) * 0.13f));
        wall.Rect(x, h, x + 1, 128, 0xFFE8F0FF);
    }
    for (int k = 0; k < 9; ++k) {
        const int x = 10 + k * 28, base = 104;
        // A tree is fourteen rows that widen by one pixel on alternate sides of a pair: row 0 is
        // one pixel wide, row 13 is 13 wide with six on either side of the trunk line.
        for (int r = 0; r < 14; ++r)
            wall.Rect(x - r / 2, base - 14 + r, x + r / 2 + 1, base - 13 + r, 0xFF184028);
    }
    s.Build(Tiles(0xA02828, 0xF0F0F0, 0x601818), 64, &wall);
    // Presents at the foot of the stage.
    const std::uint32_t wraps[4] = {0xD03030, 0x30A050, 0x3060D0, 0xE0B030};
    for (int i = 0; i < 6; ++i) {
        // Presents 0 to 2 stand at -230, -200 and -170. The 410 added for the other three moves
        // them to the right side at 180, 210 and 240.
        const float x = -230 + 30 * float(i % 3) + (i > 2 ? 410 : 0), size = 14 + 4 * float(i % 2);
        s.scene.m.Colour(wraps[i % 4]);
        s.scene.m.Box(x, size / 2, 200 - 8 * float(i % 2), size, size, size);
        s.scene.m.Colour(0xFFF0A0);
        // The ribbon is a slab 0.4 larger than the present, centred on it, so only a thin band
        // shows round the outside.
        s.scene.m.Box(x, size / 2, 200 - 8 * float(i % 2), size + 0.4f, size + 0.4f, 3);
    }
    Picture glow(32, 32, 0);
    glow.Disc(16, 16, 16, 0xFFFFE0A0, 16);
    bool ok = s.scene.Write() && WritePicture(s.scene.folder / "guangxiao_.tga", glow);

    // The tree: tiers of branches in the lights' frames, a star on top; it
    // turns slowly.
    Model tree(ObjectFolder(datas, "christmas"), "christmas");
    const std::uint32_t bulbs[4] = {0xFFFF4040, 0xFFFFE040, 0xFF40A0FF, 0xFFFFFFFF};
    for (int f = 1; f <= 4; ++f) {
        Picture needles(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                needles.Set(x, y, Opaque(((x + y * 3) % 7) ? 0x1E6A34 : 0x164E26));
        // The bulbs stay in place while the colour index moves on with f: bulb 0 has index 1, 2, 3
        // and 0 in frames 1 to 4. Four colours and four frames make the chase close.
        for (int k = 0; k < 8; ++k)
            needles.Disc(float((k * 11 + 3) % 32), float((k * 7 + 5) % 32), 2, bulbs[(k + f) % 4], 1);
        const std::string file = Numbered("christmas", f, 3, ".dds");
        if (f == 1)
            tree.m.Use(tree.Tex(file, needles));
        else
            tree.Extra(file, needles);
    }
    tree.m.Bone(1);
    tree.m.Glow(true);
    tree.m.Colour(0xFFFFFF);
    for (int tier = 0; tier < 4; ++tier) {
        // Cones 64 high start every 42, so each overlaps the one above by 22. The radius shrinks
        // by 13 from 62 to 23, and the last cone's tip is at 230, just under the centre of the
        // star at 232.
        const float y0 = 40 + 42 * float(tier), r = 62 - 13 * float(tier);
        tree.m.Cylinder(0, 0, y0, y0 + 64, r, 0, 14);
    }
    tree.m.Glow(false);
    tree.m.Plain();
    tree.m.Colour(0x5A3A20);
    // The trunk reaches 2 units into the lowest cone, which starts at 40.
    tree.m.Cylinder(0, 0, 0, 42, 9, 8, 8);
    tree.m.Glow(true);
    tree.m.Colour(0xFFE040);
    tree.m.Push();
    tree.m.Translate(0, 232, 0);
    tree.m.Ring(0, 0, 0, 12, 4, 10);
    tree.m.Pop();
    tree.m.Glow(false);
    tree.seconds = 12;
    tree.tracks = {Spin(tree.bones, 1, {0, 1, 0}, 12)};
    ok = ok && tree.Write();

    // The greeting over the stage, its letters' colours changing by frame.
    Model greeting(ObjectFolder(datas, "merrychristmas"), "merrychristmas");
    for (int f = 1; f <= 4; ++f) {
        Picture sign(128, 32, 0);
        sign.Rect(0, 0, 128, 32, 0xC0401010);
        sign.Frame(0, 0, 128, 32, 2, 0xFFFFE060);
        const std::uint32_t inks[4] = {0xFFFF4040, 0xFFFFFFFF, 0xFF60FF80, 0xFFFFE040};
        // The second word takes the ink two places on, so the two words differ in colour in each
        // of the four frames.
        sign.Text("MERRY", 6, 9, 2, inks[f % 4]);
        sign.Text("XMAS", 70, 9, 2, inks[(f + 2) % 4]);
        const std::string file = Numbered("merrychristmas", f, 3, ".dds");
        // The panel is 260 by 65 units, four to one like the 128 x 32 picture, so the letters are
        // not stretched.
        if (f == 1)
            TexturedPanel(greeting, file, sign, -250, 178, 10, 243, 330, 0x01);
        else
            greeting.Extra(file, sign);
    }
    return ok && greeting.Write();
}

// ---- Type 6: the fair ----------------------------------------------------------

// A fair on the grass: tents and a roller coaster behind, a sign in chasing
// bulbs at the side and the big wheel turning at the back.
bool Type6(const fs::path& datas)
{
    Stage s(datas, 6);
    s.look.strip = 0xFFD040;
    s.look.edge = 0x3A1830;
    s.look.beams[0] = 0xFFD040;
    s.look.beams[1] = 0xFF4080;
    s.look.beamStrength = 0.5f;
    s.look.ground = 0x3A8A34;
    // The fairground behind: a pink evening sky, a roller coaster's track,
    // striped tents and bunting.
    Picture wall(512, 128);
    wall.Gradient(0, 128, 0xFFFF9AC8, 0xFFFFE0B0);
    for (int x = 0; x < 512; ++x) {
        // The track moves between rows 22 and 66. It is drawn column by column three pixels thick,
        // with a support under every fourteenth column.
        const int y = 44 + int(16 * std::sin(float(x) * 0.035f) + 6 * std::sin(float(x) * 0.11f));
        wall.Rect(x, y, x + 1, y + 3, 0xFF6A4A8A);
        if (x % 14 == 0)
            wall.Rect(x, y + 3, x + 2, 128, 0xFF8A6AA0);
    }
    for (int k = 0; k < 6; ++k) {
        const int cx = 40 + 86 * k, half = 30 + 6 * (k % 2), top = 70 + 4 * (k % 3);
        for (int y = top; y < 128; ++y) {
            // The roof widens by two pixels on each side per row until it reaches half, after 15
            // rows for the narrower tents; from there down the sides are straight.
            const int w = std::min(half, (y - top) * 2);
            // The stripes come from whole-number division, which rounds towards zero. Adding 64
            // keeps the value positive, since x - cx is at least -36; without it, the two stripes
            // next to the middle would merge into one.
            for (int x = cx - w; x <= cx + w; ++x)
                wall.Set(x, y, ((x - cx + 64) / 8) % 2 ? 0xFFF03850 : 0xFFFFFFFF);
        }
        wall.Rect(cx - 1, top - 8, cx + 1, top, 0xFFF0C040);
    }
    const std::uint32_t flags[4] = {0xFFF03850, 0xFFFFD040, 0xFF40A8FF, 0xFF60D070};
    // One pennant for each 8 pixels. Its five rows shrink from 6 pixels to 2, and the same sine
    // moves all rows of it up or down together.
    for (int x = 0; x < 512; x += 8)
        for (int r = 0; r < 5; ++r)
            wall.Rect(x + r / 2, 16 + int(4 * std::sin(float(x) * 0.05f)) + r, x + 6 - r / 2,
                      17 + int(4 * std::sin(float(x) * 0.05f)) + r, flags[(x / 8) % 4]);
    s.Build(Tiles(0x58B048, 0x4CA040, 0x3A8030), 64, &wall);
    // The board behind the bulbs' outline and a post under the ring.
    const V3 a{-196.85f, 87.77f, 118.0f}, top{-130.45f, 105.73f, 260.4f}, down{-130.45f, 80.98f, 260.4f},
        foot{-199.28f, 60.43f, 112.79f};
    // The same offset is added to the four corners, so the board keeps its slant and stands just
    // behind the outline.
    const V3 back{-2.5f, 0, 1};
    Picture board(64, 32, 0xFF601050);
    board.TextCentred("STAR", 32, 9, 2, 0xFFFFE0A0);
    s.scene.m.Use(s.scene.Tex("board.png", board));
    s.scene.m.Glow(true);
    s.scene.m.Quad(a + back, top + back, down + back, foot + back);
    s.scene.m.Glow(false);
    s.scene.m.Plain();
    s.scene.m.Colour(0x303030);
    s.scene.m.Rod({-165, 0, 185}, {-165, 80, 185}, 2, 6);
    s.scene.m.Rod({-195, 0, 115}, {-195, 60, 115}, 2, 6);
    s.scene.m.Rod({-132, 0, 258}, {-132, 80, 258}, 2, 6);
    s.scene.m.Rod({-175, 100, 183}, {-175, 111, 183}, 1.5f, 6);
    bool ok = s.scene.Write();

    // A bulb: its picture is the list's dark or lit one.
    Model bulb(ObjectFolder(datas, "deng"), "deng");
    Picture off(8, 8, 0xFF806838), on(8, 8, 0xFFFFF4B0);
    on.Disc(4, 4, 3, 0xFFFFFFFF, 2);
    // The dark picture is the one the mesh starts with; the lit one is only saved beside it.
    bulb.m.Use(bulb.Tex("1.dds", off));
    bulb.Extra("2_.dds", on);
    bulb.m.Glow(true);
    bulb.m.Colour(0xFFFFFF);
    // The bulb is centred on the model's origin, so wherever the model is placed is the middle of
    // the bulb.
    bulb.m.Sphere(0, 0, 0, 2.6f, 2.6f, 2.6f, 8, 5);
    bulb.m.Glow(false);
    ok = ok && bulb.Write();

    // The big wheel turning on its stand at the back; its cabins turn back
    // on their own pins, so they hang upright all the way round.
    Model wheel(ObjectFolder(datas, "zhuanpan"), "zhuanpan");
    constexpr int kCabins = 8;
    constexpr float kRim = 112;
    // Bones 0 and 1 are the stand and the wheel, whose hub is 150 above the ground. The cabins are
    // added behind them, so cabin i has index 2 + i, and the code below counts on that.
    std::vector<mg::BoneDesc> bones = {{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 150, 0}};
    for (int i = 0; i < kCabins; ++i) {
        const float a = 2 * kPi * float(i) / kCabins;
        // A cabin's parent is bone 1, and its position is counted from the hub, not from the
        // ground. Cabin1 is at (0, 112, -10) from the hub, which is height 262. The mesh further
        // down uses whole coordinates and adds the 150 itself.
        bones.push_back({"Cabin" + std::to_string(i + 1), 1, kRim * std::sin(a), kRim * std::cos(a), -10});
    }
    wheel.SetBones(bones);
    wheel.m.Bone(1);
    wheel.m.Colour(0xF8F8FF);
    wheel.m.Push();
    wheel.m.Translate(0, 150, 0);
    // Rings lie in the x-y plane about the current origin, so the hub's height is set with
    // Translate first.
    wheel.m.Ring(0, 0, kRim - 4, kRim + 2, 5, 40);
    wheel.m.Ring(0, 0, kRim * 0.55f - 2, kRim * 0.55f + 1, 4, 32);
    wheel.m.Pop();
    for (int i = 0; i < 16; ++i) {
        const float a = 2 * kPi * float(i) / 16;
        wheel.m.Rod({0, 150, 0}, {kRim * std::sin(a), 150 + kRim * std::cos(a), 0}, 1.2f, 4);
    }
    wheel.m.Colour(0xF0C040);
    wheel.m.Push();
    wheel.m.Translate(0, 150, 0);
    wheel.m.Ring(0, 0, 0, 10, 8, 16);
    wheel.m.Pop();
    for (int i = 0; i < 16; ++i) {
        // The half step places the lights midway between the spokes, which stand at whole steps.
        const float a = 2 * kPi * (float(i) + 0.5f) / 16;
        wheel.m.Glow(true);
        wheel.m.Colour(0xFFFFE0);
        wheel.m.Sphere(kRim * std::sin(a), 150 + kRim * std::cos(a), -4, 2.5f, 2.5f, 2.5f, 6, 4);
        wheel.m.Glow(false);
    }
    const std::uint32_t colours[4] = {0xE03040, 0xFFD040, 0x3080F0, 0x40C060};
    for (int i = 0; i < kCabins; ++i) {
        const float a = 2 * kPi * float(i) / kCabins;
        const float x = kRim * std::sin(a), y = 150 + kRim * std::cos(a);
        // Each cabin hangs on its own bone. The pin and the cabin under it must be laid at the
        // same angle as the bone above, or the cabin would swing round a point beside its pin.
        wheel.m.Bone(2 + i);
        wheel.m.Colour(0xD0D0D8);
        wheel.m.Rod({x, y, -10}, {x, y - 8, -10}, 0.8f, 4);
        wheel.m.Colour(colours[i % 4]);
        wheel.m.Block(x - 11, y - 30, -20, x + 11, y - 8, 0);
        wheel.m.Glow(true);
        wheel.m.Colour(0xFFF4C0);
        // The window is drawn as a lit block that reaches half a unit out of the cabin's front.
        wheel.m.Block(x - 8, y - 24, -20.5f, x + 8, y - 14, -19);
        wheel.m.Glow(false);
    }
    // The stand goes to the root so that it does not turn. Its legs are at z = 14 and -24, on both
    // sides of the cabins, which reach from -20 to 0, and the axle passes through both pairs.
    wheel.m.Bone(0);
    wheel.m.Colour(0x8A6A9A);
    for (const float side : {-1.0f, 1.0f}) {
        wheel.m.Rod({-60 * side, 0, 14}, {0, 150, 14}, 4, 6);
        wheel.m.Rod({-60 * side, 0, -24}, {0, 150, -24}, 4, 6);
    }
    wheel.m.Rod({0, 150, -26}, {0, 150, 16}, 3, 6);
    wheel.seconds = 16;
    wheel.tracks = {Spin(wheel.bones, 1, {0, 0, 1}, 16)};
    // A cabin inherits the wheel's turn from its parent. The factor -1 turns it back at the same
    // rate, so the two cancel and it stays upright; for that the 16 seconds must be the same in
    // both tracks.
    for (int i = 0; i < kCabins; ++i)
        wheel.tracks.push_back(Spin(wheel.bones, 2 + i, {0, 0, 1}, 16, -1));
    return ok && wheel.Write();
}

// ---- Type 7: the polar garden -----------------------------------------------

// A penguin standing at (x, y, z), facing -z.
void Penguin(Mesh& m, float x, float y, float z, float size)
{
    // The feet stand at y and the measures grow with size. The white belly is shifted towards -z
    // and reaches half a unit times size further than the dark body, so it shows only at the
    // front.
    m.Plain();
    m.Colour(0x141C2C);
    m.Sphere(x, y + 14 * size, z, 8 * size, 14 * size, 7 * size, 10, 6);
    m.Sphere(x, y + 31 * size, z, 6 * size, 6 * size, 6 * size, 10, 6);
    m.Colour(0xF8F8F8);
    m.Sphere(x, y + 13 * size, z - 2.5f * size, 6 * size, 11 * size, 5 * size, 10, 6);
    m.Colour(0xFFA020);
    m.Block(x - 1.2f * size, y + 30 * size, z - 9 * size, x + 1.2f * size, y + 32 * size, z - 5 * size);
    m.Block(x - 5 * size, y, z - 4 * size, x - 1 * size, y + 1.5f * size, z + 2 * size);
    m.Block(x + 1 * size, y, z - 4 * size, x + 5 * size, y + 1.5f * size, z + 2 * size);
}

// An ice flower: a stem and a glowing crystal of petals.
void IceFlower(Mesh& m, float x, float y, float z, float height)
{
    m.Plain();
    m.Colour(0x90C8E0);
    m.Rod({x, y, z}, {x, y + height, z}, 1, 4);
    m.Glow(true);
    m.Colour(0xC8F4FF);
    // Three long, thin bodies crossed at 0, 60 and 120 degrees make six petals.
    for (int k = 0; k < 3; ++k) {
        m.Push();
        m.Translate(x, y + height, z);
        m.RotateY(60 * float(k));
        m.Sphere(0, 0, 0, 12, 3, 3, 6, 3);
        m.Pop();
    }
    m.Colour(0xFFFFFF);
    m.Sphere(x, y + height, z, 4, 4, 4, 6, 3);
    m.Glow(false);
}

// A garden in the snow under the polar night: a floor of ice, snowdrifts,
// an igloo of snow blocks, ice flowers and ice trees, penguins, white
// mountains far off, and the aurora in the turning sky.
bool Type7(const fs::path& datas)
{
    Stage s(datas, 7);
    s.look.wall = false;
    s.look.ground = 0xE4F0FA;
    s.look.strip = 0x80E8FF;
    s.look.edge = 0x8CB8DC;
    s.look.beamStrength = 0.4f;
    s.look.beams[0] = 0x80E8FF;
    s.look.beams[1] = 0xB0A0FF;
    s.look.beams[2] = 0xFFFFFF;
    s.Build(Tiles(0xDCEEFA, 0xC2DEF2, 0x98C4E4), 64, nullptr);
    Mesh& m = s.scene.m;
    // Kept in a short name because the drifts, mountains, igloo and flowers are all set on this
    // height.
    const float ground = s.look.groundY;
    // Snowdrifts round the platform and mountains far off.
    m.Plain();
    m.Colour(0xF4FAFF);
    // Each entry is x, z, radius and height. The spheres are centred on the ground, so only their
    // upper halves show as mounds, flattened in depth to 0.6 of the radius.
    const float drifts[][4] = {{-420, 120, 90, 30}, {-380, 380, 120, 45}, {0, 560, 260, 60}, {420, 140, 80, 28},
                               {-200, 620, 180, 50}, {330, 600, 200, 55}};
    for (const auto& d : drifts)
        m.Sphere(d[0], ground, d[1], d[2], d[3], d[2] * 0.6f, 14, 6);
    for (int k = 0; k < 5; ++k) {
        // The five peaks have heights 130, 250, 210, 170 and 130, and every second one stands
        // further back.
        const float x = -1100 + 550 * float(k), z = 1450 + 120 * float(k % 2), h = 130 + 40 * float((k * 3) % 4);
        m.Colour(0xD8E8F8);
        m.Cylinder(x, z, ground, ground + h, 280, 0, 10);
        m.Colour(0xFFFFFF);
        // At 62 percent of its height the cone's radius is 280 * 0.38 = 106.4. The cap starts
        // there with 107 and ends one unit higher than the rock, so it just covers the rock.
        m.Cylinder(x, z - 4, ground + h * 0.62f, ground + h + 1, 107, 0, 10);
    }
    // The igloo at the back right with its entrance towards the stage.
    const float ix = 215, iz = 430;
    m.Colour(0xF8FCFF);
    // Centred on the ground, so half of the sphere is buried and the rest is the dome.
    m.Sphere(ix, ground, iz, 90, 80, 90, 16, 8);
    m.Colour(0x9CC0DC);
    for (int ring = 1; ring < 4; ++ring) {
        // The radius of the dome at height y, from the ellipse with half axes 90 and 80: at the
        // second ring y = 40 and r = 90 * 0.866 = 77.9. The 0.6 added lets the joint stand out of
        // the snow.
        const float y = 80 * float(ring) / 4, r = 90 * std::sqrt(1 - (y / 80) * (y / 80));
        m.Cylinder(ix, iz, ground + y - 0.8f, ground + y + 0.8f, r + 0.6f, r + 0.6f, 20, false);
    }
    m.Colour(0xF0F6FF);
    m.Block(ix - 26, ground, iz - 120, ix + 26, ground + 40, iz - 70);
    m.Sphere(ix, ground + 40, iz - 95, 26, 14, 25, 10, 4);
    m.Colour(0x22344C);
    // The dark doorway is a thin slab half a unit in front of the entrance, as no opening is cut
    // into the mesh.
    m.Block(ix - 16, ground, iz - 120.5f, ix + 16, ground + 32, iz - 119);
    // Ice trees behind the platform's sides.
    for (const float x : {-330.0f, -270.0f, 330.0f})
        for (int tier = 0; tier < 3; ++tier) {
            m.Colour(tier % 2 ? 0xB8DCF4 : 0xD4ECFC);
            // Three cones of 60 height start every 36, so each covers the foot of the next.
            m.Cylinder(x, 300 + (x > 0 ? 20.0f : 0.0f), ground + 20 + 36 * float(tier), ground + 80 + 36 * float(tier),
                       34 - 9 * float(tier), 0, 8);
        }
    // The garden's bed of ice flowers behind the platform.
    for (int k = 0; k < 9; ++k)
        IceFlower(m, -240 + 60 * float(k), ground, 272 + 8 * float(k % 2), 44 + 10 * float(k % 3));
    // Penguins at the platform's back corners.
    Penguin(m, -218, 0, 222, 1.3f);
    Penguin(m, -188, 0, 238, 1.0f);
    Penguin(m, 212, 0, 214, 1.2f);
    bool ok = s.scene.Write();
    // The polar night's sky with the aurora: a dome turning slowly about
    // the stage.
    Model sky(ObjectFolder(datas, "sky"), "sky");
    Picture stars(128, 64);
    stars.Gradient(0, 64, 0xFF0A0830, 0xFF3050A0);
    std::uint32_t seed = 99;
    for (int i = 0; i < 500; ++i) {
        NextSeed(seed);
        const int x = int((seed >> 8) % 128);
        NextSeed(seed);
        const int y = int((seed >> 8) % 60);
        // The second draw serves twice: low bits for the height and higher ones for the colour,
        // where about one star in four is yellowish.
        stars.Put(x, y, (seed >> 20) % 4 ? 0xD0FFFFFF : 0xFFFFFFC0);
    }
    for (int x = 0; x < 128; ++x) {
        const float y = 20 + 6 * std::sin(float(x) * 0.12f);
        // The alpha falls from 90 by 6 for each row and is still 12 at the last of the fourteen,
        // so it does not go below zero and spoil the shifted value. The band lies between rows 14
        // and 39, well inside the picture.
        for (int k = 0; k < 14; ++k)
            stars.Put(x, int(y) + k, std::uint32_t(90 - k * 6) << 24 | 0x40FFA0);
    }
    sky.m.Bone(1);
    sky.m.Use(sky.Tex("sky.png", stars));
    sky.m.Glow(true);
    // The dome is looked at from within, so its faces have to point inwards. The switch stays on
    // until it is reset, as the line after the sphere does.
    sky.m.Inside(true);
    sky.m.Sphere(0, -100, 0, 1800, 1400, 1800, 24, 10);
    sky.m.Inside(false);
    sky.m.Glow(false);
    sky.seconds = 120;
    sky.tracks = {Spin(sky.bones, 1, {0, 1, 0}, 120)};
    return ok && sky.Write();
}

// ---- Type 8: the tomb of the pyramid -----------------------------------------

// An Egyptian tomb at dusk: a sandstone floor between carved pillars and
// burning torches before the pyramid in the desert.
bool Type8(const fs::path& datas)
{
    Stage s(datas, 8);
    s.look.beamStrength = 0.45f;
    s.look.wall = false;
    s.look.groundY = -20;
    s.look.ground = 0xC8A060;
    s.look.edge = 0x6A4A20;
    s.look.strip = 0xFFC040;
    s.look.beams[0] = 0xFFC040;
    s.look.beams[1] = 0xFF6020;
    s.Build(Tiles(0xB08850, 0x987040, 0x604020), 64, nullptr);
    Picture dusk(256, 128);
    dusk.Gradient(0, 128, 0xFF100830, 0xFFE06838);
    dusk.Disc(190, 100, 14, 0xFFFFE0A0, 4);
    s.Backdrop("dusk.png", dusk, 2200, -40, 1600);
    // The tomb's pillars carved with signs, and torches burning between.
    Mesh& m = s.scene.m;
    Picture carved(32, 128, 0xFFD8B070);
    // The last row of signs starts at 126 and runs past the bottom of the picture, which Rect and
    // Disc have to put up with.
    for (int y = 6; y < 128; y += 20) {
        carved.Rect(6, y, 26, y + 2, 0xFF3060A0);
        carved.Disc(12, float(y) + 9, 2.5f, 0xFF402010);
        carved.Rect(18, y + 6, 22, y + 14, 0xFF402010);
    }
    const int pillar = s.scene.Tex("pillar.png", carved);
    for (const float x : {-330.0f, 330.0f}) {
        // Set again for the second pillar, because the capital below returns to Plain.
        m.Use(pillar);
        m.Colour(0xFFFFFF);
        // Centred at 130 and 300 high, the pillar stands on the ground at -20 and ends at 280,
        // where its capital begins.
        m.Box(x, 130, 240, 56, 300, 56);
        m.Plain();
        m.Colour(0xC89858);
        m.Block(x - 36, 280, 204, x + 36, 296, 276);
    }
    for (const float x : {-230.0f, 230.0f}) {
        m.Colour(0x402010);
        m.Cylinder(x, 280, s.look.groundY, 120, 3, 3, 8);
        m.Colour(0xC8A040);
        m.Cylinder(x, 280, 120, 130, 5, 9, 10);
        m.Glow(true);
        m.Colour(0xFFB030);
        m.Sphere(x, 140, 280, 9, 14, 9, 10, 6);
        m.Colour(0xFFF080);
        m.Sphere(x, 136, 280, 5, 8, 5, 8, 4);
        m.Glow(false);
    }
    bool ok = s.scene.Write();
    // The pyramid in the desert with a glowing eye that pulses up and down.
    Model pyramid(ObjectFolder(datas, "jinzita"), "jinzita");
    pyramid.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 330, 1150}});
    // The stone belongs to the root and stays still; only the eye is on the moving bone.
    pyramid.m.Bone(0);
    for (int step = 0; step < 10; ++step) {
        // Ten steps of height 36 rise from -20 to 340, and the half width shrinks from 400 to 58.
        // They are centred on z = 1150, which is why the depth runs from 1150 - half to 1150 +
        // half.
        const float half = 400 - 38 * float(step), y0 = -20 + 36 * float(step);
        pyramid.m.Colour(Mix(0x8A6438, 0xB08850, float(step % 2)));
        pyramid.m.Block(-half, y0, 1150 - half, half, y0 + 36, 1150 + half);
    }
    pyramid.m.Bone(1);
    pyramid.m.Glow(true);
    pyramid.m.Colour(0x60FFFF);
    pyramid.m.Sphere(0, 350, 1150 - 40, 16, 16, 16, 10, 6);
    pyramid.m.Glow(false);
    pyramid.seconds = 3;
    pyramid.tracks = {Bob(pyramid.bones, 1, 3, 14)};
    ok = ok && pyramid.Write();
    // Letters over the pyramid, turning to and fro.
    Model letters(ObjectFolder(datas, "zimu"), "zimu");
    // The bone stands at z = 700 like the letters, so the word turns about its own middle. From
    // the origin it would sweep in a wide arc across the stage.
    letters.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 700}});
    letters.m.Bone(1);
    letters.m.Glow(true);
    const std::string word = "DANCE";
    const float width = Mesh::TextWidth(word, 56);
    for (std::size_t i = 0; i < word.size(); ++i) {
        letters.m.Colour(i % 2 ? 0xFFD040 : 0xFF8040);
        // Letters are placed one by one to give them their colours. The step of 48 is 6 / 7 of the
        // height 56, the advance of a letter, and has to change with the height.
        letters.m.Text(std::string(1, word[i]), -width / 2 + 48 * float(i), 262, 700, 56, 8);
    }
    letters.m.Glow(false);
    letters.seconds = 6;
    letters.tracks = {Swing(letters.bones, 1, {0, 1, 0}, 6, 20)};
    return ok && letters.Write();
}

// ---- Type 9: the black-and-white ball ---------------------------------------

// A ballroom all in black and white: a chequered floor, black walls between
// white pilasters with tall mirrors, white columns before them and four
// crystal chandeliers swinging gently overhead.
bool Type9(const fs::path& datas)
{
    Stage s(datas, 9);
    // Both switches leave the rig out of the ballroom and have to come before Build reads the
    // look.
    s.look.trusses = false;
    s.look.speakers = false;
    s.look.strip = 0xFFFFFF;
    s.look.edge = 0x101010;
    s.look.ground = 0x0E0E0E;
    Picture wall(512, 128, 0xFF121212);
    for (int x = 0; x < 512; x += 64) {
        // A mirror in an arched white frame between two pilasters.
        for (int y = 22; y < 110; ++y)
            for (int dx = -20; dx <= 20; ++dx) {
                const float top = 40;
                const auto inside = [&](float half) {
                    // The same arch test as on Type1's gates, with other measures: the arch of
                    // half width 20 rises 20 / 1.2, about 17 rows above row 40, so it just fits in
                    // the loop that starts at row 22.
                    return std::abs(dx) <= half &&
                           (float(y) >= top || std::hypot(float(dx), (float(y) - top) * 1.2f) <= half);
                };
                if (inside(20))
                    wall.Set(x + 32 + dx, y,
                             inside(17) ? Opaque(Mix(0x505050, 0x202020, float(y - 22) / 88)) : 0xFFF0F0F0);
            }
        wall.Rect(x - 5, 0, x + 5, 128, 0xFFF4F4F4);
        wall.Rect(x - 7, 12, x + 7, 16, 0xFFD8D8D8);
    }
    // The cornice and the wainscot are painted after the pilasters and cover their ends.
    wall.Rect(0, 0, 512, 10, 0xFFF4F4F4); // the cornice
    wall.Rect(0, 112, 512, 128, 0xFFE8E8E8); // the wainscot
    wall.Rect(0, 114, 512, 115, 0xFF909090);
    s.Build(Tiles(0xF2F2F2, 0x141414, 0x707070), 64, &wall);
    Mesh& m = s.scene.m;
    // White columns before the wall.
    for (const float x : {-330.0f, -170.0f, 170.0f, 330.0f}) {
        m.Colour(0xF4F4F4);
        m.Cylinder(x, s.look.wallZ - 30, s.look.groundY, 300, 14, 12, 14);
        m.Colour(0xE0E0E0);
        m.Block(x - 20, s.look.groundY, s.look.wallZ - 50, x + 20, s.look.groundY + 14, s.look.wallZ - 10);
        m.Block(x - 20, 296, s.look.wallZ - 50, x + 20, 308, s.look.wallZ - 10);
    }
    bool ok = s.scene.Write();
    // A chandelier high over the floor, swinging on its chain: a silver
    // frame of two rings with candles and crystal drops.
    Model chandelier(ObjectFolder(datas, "guatan"), "guatan");
    // The bone is at the upper end of the chain, at 320 over z = 260, so the whole lamp swings
    // from its hook. The parts below are all laid round z = 260 for the same reason.
    chandelier.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 320, 260}});
    Mesh& c = chandelier.m;
    c.Bone(1);
    c.Colour(0xB8B8C0);
    c.Rod({0, 320, 260}, {0, 258, 260}, 1, 4);
    c.Cylinder(0, 260, 238, 258, 6, 3, 10);
    c.Sphere(0, 232, 260, 11, 10, 11, 10, 6);
    for (const float r : {50.0f, 30.0f}) {
        // The wide ring hangs lower, at 222 with 12 candles, and the narrow one at 240 with 8.
        // Both cases are told apart by the radius alone.
        const float y = r > 40 ? 222.0f : 240.0f;
        c.Colour(0xD0D0D8);
        c.Cylinder(0, 260, y - 2, y + 2, r, r, 20, false);
        const int candles = r > 40 ? 12 : 8;
        for (int k = 0; k < candles; ++k) {
            const float a = 2 * kPi * float(k) / float(candles);
            // Candle 0 of the wide ring stands at x = 0 and z = 210, the point nearest the viewer,
            // and the others follow round the circle.
            const float x = r * std::sin(a), z = 260 - r * std::cos(a);
            c.Colour(0xD0D0D8);
            // The arm starts at the middle 12 above the ring and slopes down to the candle's foot.
            c.Rod({0, y + 12, 260}, {x, y, z}, 0.9f, 3);
            c.Colour(0xFFFFFF);
            c.Cylinder(x, z, y, y + 11, 2.2f, 2.2f, 6);
            c.Glow(true);
            c.Colour(0xFFF8E0);
            c.Sphere(x, y + 14.5f, z, 2.6f, 4, 2.6f, 6, 3);
            c.Colour(0xF0F8FF);
            c.Sphere(x, y - 8, z, 2.4f, 5, 2.4f, 4, 2);
            c.Glow(false);
        }
    }
    c.Glow(true);
    c.Colour(0xFFFFFF);
    c.Sphere(0, 208, 260, 4, 10, 4, 6, 3);
    c.Glow(false);
    chandelier.seconds = 3;
    chandelier.tracks = {Swing(chandelier.bones, 1, {0, 0, 1}, 3, 4)};
    return ok && chandelier.Write();
}

// ---- Type 10: the flower float ----------------------------------------------

// The stage is a float of flowers driving down a street: a pink deck edged
// with blossoms, the houses going by, spinning top hats and balloons.
bool Type10(const fs::path& datas)
{
    Stage s(datas, 10);
    s.look.beamStrength = 0.6f;
    s.look.wall = false;
    s.look.ground = 0x505058;
    s.look.edge = 0xC03078;
    s.look.strip = 0xFFFFFF;
    s.look.beams[0] = 0xFFF0C0;
    s.look.beams[1] = 0xFFB0D0;
    s.Build(Tiles(0xF880B8, 0xFFB8D8, 0xD05090), 64, nullptr);
    // Blossoms all along the deck's edge.
    const std::vector<V3> outline = PlatformOutline();
    const std::uint32_t petals[5] = {0xFF4080, 0xFFD030, 0xFF8030, 0xC060F0, 0xFFFFFF};
    // Counts on across the edges, so the order of colours does not start again at each corner.
    int bloom = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const V3 a = outline[i], b = outline[(i + 1) % outline.size()];
        // The cross product with the upright axis gives the direction at right angles to the edge.
        // Its sign depends on the order in which PlatformOutline lists the corners, and the factor
        // -3 is chosen to fit that order and set the distance.
        const V3 out = meshkit::Normalised(meshkit::Cross(V3{0, 1, 0}, b - a)) * -3.0f;
        // One blossom for every 16 units of edge. An edge 100 long has 6, the first 8.3 from the
        // corner. An edge under 16 has none, and the loop is then skipped before anything is
        // divided by count.
        const int count = int(std::sqrt(meshkit::Dot(b - a, b - a)) / 16);
        for (int k = 0; k < count; ++k, ++bloom) {
            const V3 at = a + (b - a) * ((float(k) + 0.5f) / float(count)) + out + V3{0, -6, 0};
            s.scene.m.Colour(petals[bloom % 5]);
            s.scene.m.Sphere(at.x, at.y, at.z, 8, 7, 8, 8, 4);
            s.scene.m.Colour(0xFFF080);
            s.scene.m.Sphere(at.x + out.x, at.y, at.z + out.z, 3, 3, 3, 6, 3);
        }
    }
    Picture day(256, 128);
    day.Gradient(0, 128, 0xFF3070D0, 0xFFB0D8F0);
    for (int c = 0; c < 6; ++c)
        day.Disc(float(20 + c * 45), float(30 + 10 * (c % 3)), 12, 0xE0FFFFFF, 5);
    s.Backdrop("day.png", day, 2400, -40, 1800);
    bool ok = s.scene.Write();
    // One stretch of the street, 2168 wide, that the stage moves with its
    // copy beside it; the two tile seamlessly.
    Model street(ObjectFolder(datas, "house"), "house");
    // The plaster is left white so that one picture can serve for all houses; the colour set on
    // the mesh gives each wall its tint.
    Picture windows(32, 32, 0xFFFFFFFF);
    for (const int wx : {6, 19})
        for (const int wy : {5, 19}) {
            windows.Rect(wx - 1, wy - 1, wx + 9, wy + 10, 0xFF806850);
            windows.Rect(wx, wy, wx + 8, wy + 9, 0xFF304860);
            windows.Rect(wx + 1, wy + 1, wx + 4, wy + 4, 0xFF6090B0);
        }
    const int facade = street.Tex("windows.png", windows);
    const std::uint32_t walls[6] = {0xE07060, 0xF0C060, 0x70B0E0, 0xA0D080, 0xE090C0, 0xF0F0E0};
    float x = -1084;
    int k = 0;
    // The margin of 1 stops the loop when rounding leaves a tiny rest of the 2168 units, which
    // would otherwise become a sliver of a house.
    while (x < 1084 - 1) {
        // Widths go 90, 120, 150 and are cut to what is left. Six rounds of 360 make 2160, so the
        // nineteenth house is only 8 wide and closes the stretch exactly. The full length is what
        // allows a copy to stand beside it without a gap.
        const float w = std::min(90.0f + 30.0f * float(k % 3), 1084 - x), h = 140 + 50 * float((k * 7) % 4);
        street.m.Use(facade);
        street.m.Colour(walls[k % 6]);
        street.m.Push();
        street.m.Translate(x + w / 2, 0, 500);
        // The painted front is 0.6 before the solid house behind it. Texture coordinates are
        // lengths divided by 45, so windows keep their size on houses of any width and height.
        street.m.Quad({-w / 2, h, -0.6f}, {w / 2, h, -0.6f}, {w / 2, -20, -0.6f}, {-w / 2, -20, -0.6f},
                      {0, 0, w / 45, 0, w / 45, (h + 20) / 45, 0, (h + 20) / 45});
        street.m.Plain();
        street.m.Box(0, (h - 20) / 2, 40, w, h + 20, 80);
        street.m.Colour(meshkit::Scale(walls[(k + 3) % 6], 0.6f));
        // The roof slopes back from 4 units in front of the wall and borrows the wall colour three
        // places on, darkened.
        street.m.Quad({-w / 2 - 4, h, -4}, {w / 2 + 4, h, -4}, {w / 2 + 4, h + 30, 40}, {-w / 2 - 4, h + 30, 40});
        street.m.Colour(0x503020);
        street.m.Box(0, 12, -1, 22, 44, 2);
        street.m.Pop();
        x += w;
        ++k;
    }
    street.m.Colour(0x383840);
    street.m.Ground(-1084, 380, 1084, 500, -19.5f);
    ok = ok && street.Write();
    // Top hats spinning on their columns at both sides of the stage.
    for (const char* name : {"mao", "mao1"}) {
        Model hat(ObjectFolder(datas, name), name);
        // The column stays on the root bone; the hat itself begins with bone 1 at height 0.
        hat.m.Bone(0);
        hat.m.Colour(0xF0F0F0);
        hat.m.Cylinder(0, 0, -90, -4, 7, 7, 10);
        hat.m.Colour(0xD0B060);
        hat.m.Cylinder(0, 0, -6, 0, 12, 12, 12);
        hat.m.Bone(1);
        hat.m.Colour(0x202020);
        hat.m.Cylinder(0, 0, 0, 3, 26, 26, 16);
        hat.m.Cylinder(0, 0, 3, 34, 15, 16, 16);
        // The name is a plain character pointer, so it is made into a string first; comparing the
        // pointer itself would compare addresses and not the text.
        hat.m.Colour(std::string(name) == "mao" ? 0xE03040 : 0x3060E0);
        hat.m.Cylinder(0, 0, 6, 11, 15.6f, 15.6f, 16, false);
        hat.seconds = 4;
        hat.tracks = {Spin(hat.bones, 1, {0, 1, 0}, 4)};
        ok = ok && hat.Write();
    }
    // Balloons floating up and down beside the stage.
    Model balloons(ObjectFolder(datas, "qiqiu"), "qiqiu");
    balloons.SetBones({{"Bip01", -1, 0, 0, 0},
                       {"Bip01_Body", 0, -300, 0, 150},
                       {"Bip01_L", 0, 300, 0, 120},
                       {"Bip01_R", 0, 0, 0, 330}});
    const std::uint32_t colours[5] = {0xF03040, 0xF0D030, 0x30A0F0, 0x40D060, 0xF060C0};
    for (int group = 0; group < 3; ++group) {
        // Group 0, 1 and 2 take bones 1, 2 and 3, since bone 0 is the root. The base on the next
        // line repeats the x and z of that bone.
        balloons.m.Bone(group + 1);
        const V3 base = group == 0 ? V3{-300, 0, 150} : group == 1 ? V3{300, 0, 120} : V3{0, 0, 330};
        for (int i = 0; i < 5; ++i) {
            const V3 at = base + V3{float(i % 3) * 18 - 18, 180 + 22 * float(i % 2) + 6 * float(i), float(i / 3) * 16};
            balloons.m.Colour(colours[(i + group) % 5]);
            balloons.m.Sphere(at.x, at.y, at.z, 12, 15, 12, 10, 6);
            balloons.m.Colour(0xE0E0E0);
            // The strings start at the balloon's lower end, 15 under its centre, and meet in one
            // knot at height 110.
            balloons.m.Rod(at + V3{0, -15, 0}, base + V3{0, 110, 0}, 0.4f, 3);
        }
    }
    balloons.seconds = 4;
    // The phases 0, 0.33 and 0.66 spread the three groups over the cycle, so they do not rise
    // together.
    balloons.tracks = {Bob(balloons.bones, 1, 4, 10), Bob(balloons.bones, 2, 4, 10, 0.33f),
                       Bob(balloons.bones, 3, 4, 8, 0.66f)};
    return ok && balloons.Write();
}

// ---- Type 11: the dance contest ------------------------------------------------

bool Type11(const fs::path& datas)
{
    Stage s(datas, 11);
    s.look.trusses = false;
    s.look.edge = 0x181820;
    s.look.strip = 0xFF40FF;
    Picture wall(256, 128, 0xFF0C0818);
    for (int y = 0; y < 128; y += 8)
        for (int x = 0; x < 256; x += 8)
            wall.Rect(x + 1, y + 1, x + 7, y + 7, Opaque(((x + y) / 8) % 3 ? 0x18122A : 0x2A1A40));
    s.Build(Tiles(0x181828, 0x0C0C18, 0x602080), 48, &wall);
    bool ok = s.scene.Write();

    // Folder and model carry the same name for this type's objects. Types 14 to 18 have similar
    // helpers that put their own parent folder in front.
    const auto object = [&](const char* name) { return Model(ObjectFolder(datas, name), name); };
    // The big screen on the back wall.
    Model screen = object("screen");
    Picture show(128, 64);
    show.Gradient(0, 64, 0xFF200840, 0xFF802080);
    // The contest's gold cup and its title.
    for (const int side : {-1, 1}) {
        // The handles are rings made of a gold disc with a dark one inside. They are drawn first,
        // so that the bowl covers their inner halves.
        show.Disc(64 + 15 * float(side), 14, 6, 0xFFE0A020, 1);
        show.Disc(64 + 15 * float(side), 14, 3.5f, 0xFF501060, 1);
    }
    for (int y = 6; y < 38; ++y) {
        const float f = float(y - 6) / 16;
        // Three parts by row. Down to row 21 the bowl follows an ellipse: 14 to each side at row
        // 6, 12 at row 14. Rows 22 to 31 are the stem with 2, and the rest is the foot with 9. The
        // maximum keeps the root from a negative argument.
        const int half = y < 22 ? int(14 * std::sqrt(std::max(0.0f, 1 - f * f)) + 0.5f) : y < 32 ? 2 : 9;
        show.Rect(64 - half, y, 64 + half, y + 1, Opaque(Mix(0xFFF0A0, 0xD09010, float(y - 6) / 32)));
    }
    show.TextCentred("DANCE", 64, 44, 2, 0xFFFFFFFF);
    TexturedPanel(screen, "screen.png", show, -170, 70, 170, 240, s.look.wallZ - 6);
    screen.m.Colour(0xC0C0D0);
    // The frame is 10 larger all round and one unit further back than the picture, so it shows
    // only as a border.
    screen.m.Block(-180, 60, s.look.wallZ - 5, 180, 250, s.look.wallZ - 2);
    ok = ok && screen.Write();
    // Ribbons hanging from the ceiling, their stripes running down.
    Model ribbons = object("caidai");
    Picture stripes(16, 64, 0);
    // A pair of stripes is 16 rows high and goes four times into the picture, so the pattern can
    // scroll without a jump at the edge.
    for (int y = 0; y < 64; ++y)
        stripes.Rect(0, y, 16, y + 1, y % 16 < 8 ? 0xFFFF40A0 : 0xFF40E0FF);
    ribbons.m.Use(ribbons.Tex("caidai.png", stripes, 0x10));
    ribbons.m.Glow(true);
    for (int i = 0; i < 10; ++i) {
        const float x = -270 + 60 * float(i), z = 120 + 40 * float(i % 3);
        ribbons.m.Quad({x, 330, z}, {x + 7, 330, z}, {x + 7, 200 + 15 * float(i % 4), z}, {x, 200 + 15 * float(i % 4), z},
                       {0, 0, 1, 0, 1, 2, 0, 2});
    }
    ribbons.m.Glow(false);
    ok = ok && ribbons.Write();
    // Spotlights over the stage: beams in two pictures that alternate.
    Model spots = object("dengguang");
    Picture beamA = BeamPicture(), beamB = BeamPicture();
    // Halves the alpha and makes the colour white: a pixel with alpha 200 gets 100. The result is
    // the weaker of the two pictures between which the lights alternate.
    for (auto& p : beamB.pixels)
        p = (std::uint32_t((p >> 24) * 0.5f) << 24) | 0xFFFFFF;
    // The returned number is not kept. This is the model's first material, and the 0 given to Beam
    // below refers to it.
    spots.Tex("guangx1_.dds", beamA, kLightVolume);
    spots.Extra("guangx11.dds", beamB);
    for (int i = 0; i < 4; ++i) {
        const float x = -240 + 160 * float(i);
        const std::uint32_t colours[4] = {0xFF40C0, 0x40C0FF, 0xFFE040, 0x60FF60};
        // The beams start 160 apart under the ceiling and end at 0.3 of that distance on the
        // floor: the one from x = -240 lands at -72.
        Beam(spots.m, 0, {x, 320, 150}, {x * 0.3f, 0, 30}, 5, 45, colours[i]);
    }
    ok = ok && spots.Write();
    // Lights set into the floor around the platform, in four patterns.
    Model floorLights = object("dideng");
    for (int f = 0; f < 4; ++f) {
        Picture p(32, 8, 0xFF101018);
        // The pattern moves one lamp for each picture, and after four pictures it is back at the
        // start. Names run from 343.dds to 346.dds, with the first one in the mesh.
        for (int k = 0; k < 8; ++k)
            p.Rect(k * 4 + 1, 1, k * 4 + 3, 7, Opaque((k + f) % 4 == 0 ? 0xFF40FF : (k + f) % 4 == 2 ? 0x40E0FF : 0x301030));
        if (f == 0)
            floorLights.m.Use(floorLights.Tex("343.dds", p));
        else
            floorLights.Extra(std::to_string(343 + f) + ".dds", p);
    }
    floorLights.m.Glow(true);
    const std::vector<V3> outline = PlatformOutline();
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const V3 a = outline[i], b = outline[(i + 1) % outline.size()];
        const V3 out = meshkit::Normalised(meshkit::Cross(V3{0, 1, 0}, b - a)) * -1.0f;
        const float len = std::sqrt(meshkit::Dot(b - a, b - a));
        // The strip lies one unit outside the platform's edge. Its horizontal coordinate is the
        // edge's length divided by 64, so the lamps have the same size on short and long sides.
        floorLights.m.Quad(b + out + V3{0, -7, 0}, a + out + V3{0, -7, 0}, a + out + V3{0, -15, 0},
                           b + out + V3{0, -15, 0}, {0, 0, len / 64, 0, len / 64, 1, 0, 1});
    }
    floorLights.m.Glow(false);
    ok = ok && floorLights.Write();
    // The ceiling over the floor and its ring of lamps, both turning.
    Model ceilingLamps = object("dingdeng");
    for (int i = 0; i < 8; ++i) {
        const float a = 2 * kPi * float(i) / 8;
        const V3 at{120 * std::sin(a), 300, 80 + 120 * std::cos(a)};
        ceilingLamps.m.Bone(1);
        // The aim point is pulled towards the middle, to 0.4 of the lamp's x.
        Lamp(ceilingLamps.m, at, {at.x * 0.4f, 0, 60}, i % 2 ? 0xFF40C0 : 0x40C0FF);
    }
    ceilingLamps.seconds = 10;
    ceilingLamps.tracks = {Spin(ceilingLamps.bones, 1, {0, 1, 0}, 10)};
    ok = ok && ceilingLamps.Write();
    Model ceiling = object("ding");
    ceiling.m.Bone(1);
    ceiling.m.Colour(0x707080);
    ceiling.m.Push();
    ceiling.m.Translate(0, 318, 80);
    // Ring is built upright, and the quarter turn about x lays it flat under the ceiling.
    ceiling.m.RotateX(90);
    ceiling.m.Ring(0, 0, 110, 150, 8, 32);
    ceiling.m.Pop();
    ceiling.m.Glow(true);
    for (int i = 0; i < 16; ++i) {
        const float a = 2 * kPi * float(i) / 16;
        ceiling.m.Colour(i % 2 ? 0xFFFFFF : 0xFFD040);
        ceiling.m.Sphere(130 * std::sin(a), 312, 80 + 130 * std::cos(a), 3, 3, 3, 6, 4);
    }
    ceiling.m.Glow(false);
    ceiling.seconds = 16;
    // Turns against the lamps, by the -1, and at another speed, 16 seconds against 10.
    ceiling.tracks = {Spin(ceiling.bones, 1, {0, 1, 0}, 16, -1)};
    ok = ok && ceiling.Write();
    // Laser fans from the back wall, nine pictures cycled.
    Model lasers = object("jiguang");
    for (int f = 1; f <= 9; ++f) {
        // The gaps move by one beam from picture to picture and come round after three. Nine
        // pictures are three full rounds, so the ninth leads on to the first.
        Picture p(64, 8, 0);
        for (int k = 0; k < 8; ++k)
            if ((k + f) % 3 != 0)
                p.Rect(k * 8 + 3, 0, k * 8 + 5, 8, 0xFF30FF50);
        if (f == 1)
            lasers.m.Use(lasers.Tex("01_.dds", p, kLightLines));
        else
            lasers.Extra(Numbered("", f, 2, "_.dds"), p);
    }
    lasers.m.Glow(true);
    for (const float side : {-1.0f, 1.0f})
        lasers.m.Tri({side * 260, 240, s.look.wallZ - 10}, {side * -40, 0, -60}, {side * 220, 0, -80});
    lasers.m.Glow(false);
    ok = ok && lasers.Write();
    // Speakers at both sides, pumping.
    Model speakers = object("laba");
    speakers.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 0}});
    speakers.m.Bone(1);
    for (const float side : {-1.0f, 1.0f}) {
        // The second box starts at 70, which is the first one's foot at -20 plus its height of 90.
        // Both share a bone and pump together.
        Speaker(speakers.m, side * 320, -20, 60, 60, 90, 50);
        Speaker(speakers.m, side * 320, 70, 60, 60, 60, 50);
    }
    speakers.seconds = 0.5f;
    speakers.tracks = {Swing(speakers.bones, 1, {1, 0, 0}, 0.5f, 0.6f)};
    return ok && speakers.Write();
}

// ---- Type 13: the stadium at night ------------------------------------------

bool Type13(const fs::path& datas)
{
    Stage s(datas, 13);
    s.look.wall = false;
    s.look.ground = 0x2A6A30;
    s.look.edge = 0x202030;
    s.look.strip = 0xFFFFFF;
    s.Build(Tiles(0x3A8A40, 0x327A38, 0x4A9A50), 64, nullptr);
    Picture night = Sky(0x040818, 0x102040, 80);
    s.Backdrop("night.png", night, 2200, 200, 1600);
    // Floodlight masts at the stands' corners.
    for (const float side : {-1.0f, 1.0f}) {
        s.scene.m.Colour(0x808090);
        s.scene.m.Rod({side * 520, -20, 520}, {side * 520, 520, 520}, 6, 8);
        s.scene.m.Glow(true);
        s.scene.m.Colour(0xFFFFF0);
        s.scene.m.Block(side * 520 - 40, 500, 510, side * 520 + 40, 540, 516);
        s.scene.m.Glow(false);
    }
    // The pitch's lines.
    s.scene.m.Colour(0xE0F0E0);
    s.scene.m.Glow(true);
    s.scene.m.Ground(-700, 280, 700, 284, -19.8f);
    s.scene.m.Glow(false);
    bool ok = s.scene.Write();

    // The advertising boards round the pitch; both halves of their picture
    // scroll up, pausing on each.
    Model boards(ObjectFolder(datas, "fifanight_guanggao"), "fifa_guanggao");
    // The picture is two messages one above the other, each half of the height.
    Picture ads(64, 64);
    ads.Rect(0, 0, 64, 32, 0xFF2040C0);
    ads.TextCentred("GOAL", 32, 9, 2, 0xFFFFFFFF);
    ads.Rect(0, 32, 64, 64, 0xFFE03030);
    ads.TextCentred("DANCE", 32, 41, 2, 0xFFFFF040);
    // The same picture is added under two names to give two materials, one for the boards at the
    // back and one for those at the sides.
    const int front = boards.Tex("ads_a.png", ads), side = boards.Tex("ads_b.png", ads);
    boards.m.Glow(true);
    boards.m.Use(front);
    for (int i = 0; i < 6; ++i) {
        const float x0 = -600 + 200 * float(i);
        // The coordinates cover only half of the picture's height, so a board shows one message.
        // Moving the picture by 0.5 brings in the other one. The boards are 196 wide at a spacing
        // of 200, which leaves a gap of 4.
        boards.m.Quad({x0, 18, 300}, {x0 + 196, 18, 300}, {x0 + 196, -20, 300}, {x0, -20, 300}, {0, 0, 3, 0, 3, 0.5f, 0, 0.5f});
    }
    boards.m.Use(side);
    for (const float sx : {-1.0f, 1.0f})
        for (int i = 0; i < 2; ++i) {
            const float z0 = 280 - 200 * float(i + 1);
            boards.m.Push();
            boards.m.Translate(sx * 620, 0, z0 + 100);
            // The sign of the side decides the direction of the quarter turn, so the boards on
            // both sides face the pitch.
            boards.m.RotateY(sx * -90);
            boards.m.Quad({-98, 18, 0}, {98, 18, 0}, {98, -20, 0}, {-98, -20, 0}, {0, 0, 3, 0, 3, 0.5f, 0, 0.5f});
            boards.m.Pop();
        }
    boards.m.Glow(false);
    ok = ok && boards.Write();
    // The crowd in the stands, nine pictures of them cheering.
    Model crowd(ObjectFolder(datas, "fifanight_renqun"), "fifa_renqun");
    for (int f = 1; f <= 9; ++f) {
        Picture p(64, 32, 0xFF202028);
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 16; ++k) {
                const std::uint32_t shirt = (k + row) % 3 == 0 ? 0xFFE03030 : (k + row) % 3 == 1 ? 0xFF3050E0 : 0xFFF0F0F0;
                // A spectator jumps in one of four pictures, and the place in the row shifts which
                // one: the first in row 0 jumps in pictures 4 and 8. The two pixels raise body and
                // head alike, and the arm is drawn only during the jump.
                const int up = ((k * 5 + row * 3 + f) % 4 == 0) ? 2 : 0;
                const int x = k * 4 + (row % 2) * 2, y = row * 8 + 3 - up;
                p.Rect(x, y + 2, x + 3, y + 6, shirt);
                p.Rect(x + 1, y, x + 2, y + 2, 0xFFE0B090);
                if (up)
                    p.Rect(x, y - 2, x + 1, y, 0xFFE0B090);
            }
        const std::string file = Numbered("", f, 3, ".dds");
        if (f == 1)
            crowd.m.Use(crowd.Tex(file, p));
        else
            crowd.Extra(file, p);
    }
    crowd.m.Glow(true);
    for (int tier = 0; tier < 4; ++tier) {
        // Each tier rises 60 and goes back 60, ending where the next one begins: tier 0 runs from
        // (10, 340) to (70, 400) in height and depth. The stand is thus one unbroken slope.
        const float y0 = 10 + 60 * float(tier), z = 340 + 60 * float(tier);
        crowd.m.Quad({-1100, y0 + 60, z + 60}, {1100, y0 + 60, z + 60}, {1100, y0, z}, {-1100, y0, z},
                     {0, 0, 20, 0, 20, 1, 0, 1});
    }
    crowd.m.Glow(false);
    crowd.m.Plain();
    crowd.m.Colour(0x303038);
    crowd.m.Block(-1100, -20, 320, 1100, 10, 340);
    crowd.m.Block(-1100, 250, 580, 1100, 300, 600);
    ok = ok && crowd.Write();
    // Camera flashes sparkling over the stands.
    Model flashes(ObjectFolder(datas, "fifanight_shanguang"), "fifa_shanguang");
    for (int f = 1; f <= 4; ++f) {
        Picture p(64, 32, 0);
        // A seed of its own for each picture scatters the flashes differently from frame to frame,
        // yet alike in every build.
        std::uint32_t seed = std::uint32_t(f * 31);
        for (int k = 0; k < 10; ++k) {
            NextSeed(seed);
            p.Disc(float((seed >> 8) % 64), float((seed >> 16) % 32), 1.5f, 0xFFFFFFFF, 1.5f);
        }
        const std::string file = Numbered("s", f, 3, "_.dds");
        if (f == 1)
            flashes.m.Use(flashes.Tex(file, p, 0x08));
        else
            flashes.Extra(file, p);
    }
    flashes.m.Glow(true);
    for (int tier = 0; tier < 4; ++tier) {
        // The same slope as the crowd's, 2 units higher and 2 nearer, so the flashes lie in front
        // of it.
        const float y0 = 12 + 60 * float(tier), z = 338 + 60 * float(tier);
        flashes.m.Quad({-1100, y0 + 60, z + 60}, {1100, y0 + 60, z + 60}, {1100, y0, z}, {-1100, y0, z},
                       {0, 0, 12, 0, 12, 1, 0, 1});
    }
    flashes.m.Glow(false);
    ok = ok && flashes.Write();
    // The trophy turning on its stand behind the stage.
    Model trophy(ObjectFolder(datas, "fifa_qiubei"), "fifa_qiubei");
    // The bone is set at z = 230 under the cup's middle, so the cup turns in place on its stand.
    trophy.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 230}});
    trophy.m.Bone(0);
    trophy.m.Colour(0x404050);
    trophy.m.Cylinder(0, 230, -20, 40, 30, 26, 12);
    trophy.m.Bone(1);
    trophy.m.Colour(0xF0C030);
    trophy.m.Cylinder(0, 230, 40, 56, 16, 12, 12);
    trophy.m.Cylinder(0, 230, 56, 100, 6, 6, 10);
    trophy.m.Cylinder(0, 230, 100, 140, 10, 28, 14);
    trophy.m.Push();
    trophy.m.Translate(0, 128, 230);
    // The handles are half rings, and the two angle ranges choose opposite halves.
    trophy.m.Ring(-30, 0, 6, 11, 3, 12, 180, 360);
    trophy.m.Ring(30, 0, 6, 11, 3, 12, 0, 180);
    trophy.m.Pop();
    trophy.seconds = 6;
    trophy.tracks = {Spin(trophy.bones, 1, {0, 1, 0}, 6)};
    return ok && trophy.Write();
}

// ---- Type 14: under the sea -------------------------------------------------

bool Type14(const fs::path& datas)
{
    Stage s(datas, 14);
    s.look.ground = 0xC0B080;
    s.look.edge = 0x205060;
    s.look.strip = 0x60FFE0;
    s.look.trusses = false;
    Picture wall(256, 128);
    wall.Gradient(0, 128, 0xFF0A4070, 0xFF04182C);
    for (int k = 0; k < 12; ++k)
        wall.Disc(float(k * 23 % 256), float(20 + (k * 37) % 90), 2, 0x80C0F0FF, 1);
    s.Build(Tiles(0x1E6A80, 0x18586C, 0x60D0E0), 64, &wall);
    bool ok = s.scene.Write();

    const auto object = [&](const std::string& name) { return Model(ObjectFolder(datas, "14_haidi\\" + name), name); };
    // Rays of light from the surface, drifting sideways.
    Model rays = object("guang");
    Picture ray(32, 16, 0);
    // The alpha waves between 0 and 120 across the picture and fades downwards: at x = 4 it is 120
    // in the top row and 120 * 8 / 16 = 60 in row 8. The product is worked out before the shift,
    // which puts it into the top byte above the colour.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 16; ++y)
            ray.Set(x, y, std::uint32_t(60 + 60 * std::sin(float(x) * kPi / 8)) * std::uint32_t(16 - y) / 16 << 24 | 0xC0F0FF);
    rays.m.Use(rays.Tex("guang.png", ray, kLightVolume));
    rays.m.Glow(true);
    for (int i = 0; i < 5; ++i) {
        const float x = -300 + 150 * float(i);
        // The upper edge is at z = 300 and the lower one at z = 0 and 60 further left, so the rays
        // slant towards the viewer.
        rays.m.Quad({x, 420, 300}, {x + 90, 420, 300}, {x + 30, -20, 0}, {x - 60, -20, 0}, {0, 0, 1, 0, 1, 1, 0, 1});
    }
    rays.m.Glow(false);
    rays.seconds = 8;
    rays.tracks = {Swing(rays.bones, 1, {0, 0, 1}, 8, 2)};
    ok = ok && rays.Write();
    // Corals in three colours, their texture shimmering down; the branched
    // kind twice as fast.
    const std::pair<const char*, std::uint32_t> corals[3] = {{"bai", 0xF0E8E0}, {"hong", 0xF05060}, {"lv", 0x40D090}};
    for (int kind = 0; kind < 2; ++kind)
        for (int c = 0; c < 3; ++c) {
            Model coral = object(std::string(kind ? "shanhuzhi-" : "shanhu-") + corals[c].first);
            // Light and dark repeat every 16 rows in a picture of 32, so it can run down the coral
            // without a seam.
            Picture p(16, 32);
            for (int y = 0; y < 32; ++y)
                p.Rect(0, y, 16, y + 1, Opaque(meshkit::Scale(corals[c].second, 0.7f + 0.3f * std::sin(float(y) * kPi / 8))));
            coral.m.Use(coral.Tex("coral.png", p));
            coral.m.Colour(0xFFFFFF);
            const float side = c == 1 ? 1.0f : -1.0f;
            // The second colour stands on the right and the other two on the left, at 110, 185 and
            // 260 from the middle. The branched kind is 40 further out and 20 nearer than the
            // round kind of its colour.
            const float x0 = side * (110 + 75 * float(c) + (kind ? 40 : 0)), z0 = 285 + 12 * float(c) - 20 * float(kind);
            if (kind == 0) {
                for (int k = 0; k < 4; ++k)
                    coral.m.Sphere(x0 + 14 * float(k % 2), -20 + 14 + 10 * float(k), z0 + 10 * float(k / 2), 22 - 3 * float(k),
                                   16, 22 - 3 * float(k), 10, 6);
            } else {
                for (int k = 0; k < 6; ++k) {
                    const float a = float(k) * 1.1f;
                    coral.m.Rod({x0, -20, z0}, {x0 + 40 * std::sin(a), 70 + 30 * std::cos(a * 2), z0 + 20 * std::cos(a)}, 3.5f, 6);
                }
            }
            ok = ok && coral.Write();
        }
    // The round screen of the sea's life on the back wall.
    Model screen = object("sea_screen");
    for (int f = 1; f <= 28; ++f) {
        Picture p(64, 32);
        p.Gradient(0, 32, 0xFF1060A0, 0xFF083050);
        // The large fish swims to the right, 2.4 pixels per picture, and comes in from 8 pixels
        // outside the left edge. The smaller one goes the other way.
        const float fx = std::fmod(float(f) * 2.4f, 80.0f) - 8;
        p.Disc(fx, 14, 5, 0xFFFFA030, 1);
        p.Rect(int(fx) - 9, 11, int(fx) - 4, 17, 0xFFFF8020);
        p.Disc(std::fmod(70 - float(f) * 1.7f + 80, 80.0f) - 8, 24, 3, 0xFFFFF060, 1);
        const std::string file = Numbered("sea_screen", f, 3, ".dds");
        if (f == 1)
            screen.m.Use(screen.Tex(file, p));
        else
            screen.Extra(file, p);
    }
    screen.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 160, 330}});
    // Picture, frame and studs are all on this bone and move as one.
    screen.m.Bone(1);
    screen.m.Glow(true);
    screen.m.Panel(-150, 90, 150, 240, 328);
    screen.m.Glow(false);
    screen.m.Plain();
    screen.m.Colour(0xB08040);
    // Four blocks surround the picture. They begin half a unit behind it, at 328.5, so they do not
    // cover its surface.
    screen.m.Block(-160, 80, 328.5f, 160, 90, 334);
    screen.m.Block(-160, 240, 328.5f, 160, 250, 334);
    screen.m.Block(-160, 90, 328.5f, -150, 240, 334);
    screen.m.Block(150, 90, 328.5f, 160, 240, 334);
    for (int k = 0; k < 8; ++k)
        screen.m.Sphere(-135 + 38.5f * float(k), 245, 327, 4, 4, 4, 6, 4);
    screen.seconds = 6;
    screen.tracks = {Bob(screen.bones, 1, 6, 3)};
    ok = ok && screen.Write();
    // An old television drifting by.
    Model tv = object("tv");
    // The bone is in the middle of the set, so it tilts about itself while it floats.
    tv.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 230, 180, 250}});
    tv.m.Bone(1);
    tv.m.Colour(0x806040);
    tv.m.Box(230, 180, 250, 60, 46, 40);
    tv.m.Glow(true);
    tv.m.Colour(0x80E0FF);
    tv.m.Panel(208, 164, 244, 196, 229.5f);
    tv.m.Glow(false);
    tv.seconds = 5;
    tv.tracks = {Bob(tv.bones, 1, 5, 12), Swing(tv.bones, 1, {0, 0, 1}, 5, 10)};
    // Two motions for one bone have to share one track. The rotations of the swing are copied into
    // the track that holds the movement up and down, and the second track is then dropped. Both
    // were made for 5 seconds, so their keys fit together.
    tv.tracks[0].rotations = tv.tracks[1].rotations;
    tv.tracks.pop_back();
    return ok && tv.Write();
}

// ---- Type 15: the magic house -------------------------------------------------

// The magician's house: violet walls lined with shelves of books round an
// arched window with the moon, a crystal ball on its table, a glittering
// stream of magic behind the stage, glowing flowers and four giant spell
// books opening and closing.
bool Type15(const fs::path& datas)
{
    Stage s(datas, 15);
    s.look.beamStrength = 0.5f;
    s.look.wall = true;
    s.look.ground = 0x24142E;
    s.look.edge = 0x4A2A5A;
    s.look.strip = 0xC080FF;
    s.look.beams[0] = 0xC080FF;
    s.look.beams[1] = 0x60D0FF;
    s.look.beams[2] = 0xFFE0A0;
    // This wall is set before Build, so that the panel and its top edge follow.
    s.look.wallZ = 520;
    s.look.wallTop = 420;
    Picture wall(512, 128);
    wall.Gradient(0, 128, 0xFF3A1A5A, 0xFF241040);
    const std::uint32_t spines[5] = {0xFFD03040, 0xFF3070D0, 0xFF40A050, 0xFFE0B030, 0xFF9040C0};
    for (const int x0 : {16, 112, 336, 432})
        for (int shelf = 0; shelf < 5; ++shelf) {
            // Shelves are 20 rows apart and each backing is 20 rows high, so they join into one
            // bookcase. The books are 4 wide at a spacing of 5, and their tops vary by up to three
            // pixels.
            const int y = 20 + shelf * 20;
            wall.Rect(x0 - 4, y - 18, x0 + 68, y + 2, 0xFF5A3018);
            for (int b = 0; b < 12; ++b)
                wall.Rect(x0 + b * 5 + 1, y - 14 + (b * 7 + shelf) % 4, x0 + b * 5 + 5, y, spines[(b + shelf * 2) % 5]);
        }
    // The window is 60 wide, between the second bookcase, which ends at 180, and the third at 332.
    // Above row 44 the distance test rounds it to an arch.
    for (int y = 14; y < 100; ++y)
        for (int x = 226; x < 286; ++x)
            if (y > 44 || std::hypot(float(x - 256), float(y - 44) * 1.2f) < 30)
                wall.Set(x, y, Opaque(Mix(0x101838, 0x283878, float(y - 14) / 86)));
    wall.Disc(256, 40, 12, 0xFFFFF0B0, 1);
    // A second disc in the colour of the night is laid over the moon, 5 to the right and 3 up, and
    // leaves a crescent.
    wall.Disc(261, 37, 11, 0xFF141C40, 1);
    std::uint32_t seed = 3;
    for (int k = 0; k < 40; ++k) {
        NextSeed(seed);
        const int x = int((seed >> 8) % 512);
        NextSeed(seed);
        wall.Put(x, int((seed >> 8) % 110), 0xC0FFF0A0);
    }
    s.Build(Planks(0x6A4A7A), 48, &wall);
    // The crystal ball on its table behind the stage's left.
    Mesh& m = s.scene.m;
    m.Plain();
    m.Colour(0x6A3A20);
    m.Cylinder(-200, 330, s.look.groundY, 40, 5, 5, 8);
    m.Cylinder(-200, 330, 40, 44, 26, 26, 12);
    m.Colour(0xC09040);
    m.Cylinder(-200, 330, 44, 50, 10, 7, 10);
    m.Glow(true);
    m.Colour(0xB0E8FF);
    // The ball's lowest point is at 49, one unit inside its stand, which ends at 50.
    m.Sphere(-200, 66, 330, 17, 17, 17, 12, 8);
    m.Glow(false);
    bool ok = s.scene.Write();

    // Folder and model names differ here, so both are passed in.
    const auto object = [&](const std::string& folder, const std::string& name) {
        return Model(ObjectFolder(datas, "15_donghua\\" + folder), name);
    };
    // A stream of magic running behind the books, glittering.
    Model stream = object("UV", "15_UV");
    Picture water(16, 32);
    // The share of the pale colour stays between 0 and one half. The waves repeat every 8 rows,
    // which fits the height of 32 and lets the stream run without a seam.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            water.Set(x, y, Opaque(Mix(0x5028B0, 0xE0C8FF, (std::sin(float(y) * kPi / 4 + float(x) * 0.6f) + 1) / 4)));
    for (int k = 0; k < 6; ++k)
        water.Put((k * 5) % 16, (k * 11) % 32, 0xFFFFFFFF);
    stream.m.Use(stream.Tex("stream.png", water));
    stream.m.Glow(true);
    stream.m.Quad({-900, -19.5f, 380}, {900, -19.5f, 380}, {900, -19.5f, 280}, {-900, -19.5f, 280},
                  {0, 0, 12, 0, 12, 2, 0, 2});
    stream.m.Glow(false);
    ok = ok && stream.Write();
    // Glowing magic flowers round the stage, swaying.
    Model flowers = object("hua", "15_hua");
    flowers.m.Bone(1);
    const std::uint32_t petals[4] = {0xE060F0, 0x60E0FF, 0xFFFFFF, 0xB060F0};
    for (int i = 0; i < 24; ++i) {
        // Odd and even flowers go to opposite sides, from 270 to 350 out, and z runs from -80 to
        // 311.
        const float side = i % 2 ? 1.0f : -1.0f;
        const float x = side * (270 + 20 * float(i % 5)), z = -80 + 17 * float(i), y = -20;
        flowers.m.Colour(0x3A9A3A);
        flowers.m.Rod({x, y, z}, {x, y + 30 + 6 * float(i % 3), z}, 1, 4);
        flowers.m.Glow(true);
        flowers.m.Colour(petals[i % 4]);
        flowers.m.Sphere(x, y + 32 + 6 * float(i % 3), z, 7, 4, 7, 8, 4);
        flowers.m.Colour(0xFFF0A0);
        flowers.m.Sphere(x, y + 35 + 6 * float(i % 3), z, 2.5f, 2, 2.5f, 6, 3);
        flowers.m.Glow(false);
    }
    // The 24 flowers share one bone and lean together, which is why the swing is kept small: those
    // far from the bone's origin move most.
    flowers.seconds = 3;
    flowers.tracks = {Swing(flowers.bones, 1, {0, 0, 1}, 3, 1.2f)};
    ok = ok && flowers.Write();
    // Four giant books whose covers open and close; the book lights ride
    // on their named bones.
    const char* const bones[4] = {"Plane29", "Plane66", "Plane33", "Plane31"};
    const std::uint32_t covers[4] = {0xC03030, 0x3050C0, 0x30A060, 0xE0A030};
    for (int i = 0; i < 4; ++i) {
        Model book = object("shu" + std::to_string(i + 1), "15_shu" + std::to_string(i + 1));
        // The third bone is the cover's hinge. It is a child of the book's bone, so the cover
        // rises and falls with the book while it opens about the spine at x = 0. Its name differs
        // from book to book, as the stage finds it by that name.
        book.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 0}, {bones[i], 1, 0, 90, -6}});
        book.m.Bone(1);
        book.m.Colour(covers[i]);
        book.m.Block(-3, -58, -6, 60, 90, 6);
        book.m.Colour(0xF8F0E0);
        book.m.Block(0, -54, -14, 56, 86, -6);
        book.m.Bone(2);
        book.m.Colour(meshkit::Scale(covers[i], 0.8f));
        book.m.Block(-60, -58, -12, 3, 90, -6);
        book.m.Colour(0xF0D060);
        book.m.Block(-52, 14, -12.8f, -10, 24, -12);
        // The four books take 4, 4.5, 5 and 5.5 seconds, and both tracks use the same value, so
        // each book loops cleanly on its own.
        book.seconds = 4 + float(i) * 0.5f;
        book.tracks = {Bob(book.bones, 1, book.seconds, 6, 0.25f * float(i)),
                       Swing(book.bones, 2, {0, 1, 0}, book.seconds, 35)};
        ok = ok && book.Write();
    }
    return ok;
}

// ---- Type 16: the city ------------------------------------------------------

bool Type16(const fs::path& datas)
{
    Stage s(datas, 16);
    s.look.wall = false;
    s.look.ground = 0x202028;
    s.look.edge = 0x303040;
    s.look.strip = 0x40FFFF;
    s.look.trusses = false;
    s.Build(LedFloor(0x181820, 0x40A0C0), 40, nullptr);
    bool ok = s.scene.Write();
    const auto object = [&](const std::string& folder, const std::string& name) {
        return Model(ObjectFolder(datas, "16\\" + folder), name);
    };
    // Twenty-one floor tiles round the platform rising and sinking in turn.
    for (int i = 1; i <= 21; ++i) {
        Model tile = object("di\\" + std::to_string(i), "di" + std::to_string(i));
        // The numbers start at 1, so one is taken off to get three rows of seven. Tile 10 is in
        // row 1, column 2, at x = -120 and z = 410.
        const int row = (i - 1) / 7, col = (i - 1) % 7;
        const float x = -360 + 120 * float(col), z = 320 + 90 * float(row);
        tile.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, x, -20, z}});
        tile.m.Bone(1);
        tile.Paint(Mix(0x2060A0, 0x40E0F0, float(i % 4) / 3));
        tile.m.Glow(true);
        tile.m.Block(x - 50, -20, z - 36, x + 50, -14, z + 36);
        tile.m.Glow(false);
        tile.Paint(0x303040);
        // The dark body reaches 40 below the lit plate. The tile moves by 12, so no gap opens
        // under it at its highest point.
        tile.m.Block(x - 48, -60, z - 34, x + 48, -20, z + 34);
        tile.seconds = 3;
        // The phase depends on the column only, since i, i + 7 and i + 14 leave the same
        // remainder. The movement therefore runs across as a wave.
        tile.tracks = {Bob(tile.bones, 1, 3, 12, float(i % 7) / 7)};
        ok = ok && tile.Write();
    }
    // The skyline: nine buildings with lit windows.
    Picture windows(16, 16, 0xFF282C40);
    // Four windows fit the picture, and the one at (9, 9) is blue, as 18 divides by 3; the other
    // three are warm.
    for (int y = 2; y < 16; y += 7)
        for (int x = 2; x < 16; x += 7)
            windows.Rect(x, y, x + 4, y + 5, (x + y) % 3 ? 0xFFFFE090 : 0xFF80C0FF);
    // A tower of w by w and h high standing on the ground at (x, z), lit
    // windows on its front and sides.
    const auto tower = [&](Model& building, int texture, float x, float z, float w, float h) {
        // Expects the picture's material number from the same model. It ends in the plain state,
        // so each tower selects the picture anew.
        building.m.Use(texture);
        building.m.Push();
        building.m.Translate(x, -20, z);
        // Front, left and right sides only; nothing looks at the towers from behind. One repeat of
        // the windows covers 40 units.
        building.m.Quad({-w / 2, h, -w / 2}, {w / 2, h, -w / 2}, {w / 2, 0, -w / 2}, {-w / 2, 0, -w / 2},
                        {0, 0, w / 40, 0, w / 40, h / 40, 0, h / 40});
        building.m.Quad({-w / 2, h, w / 2}, {-w / 2, h, -w / 2}, {-w / 2, 0, -w / 2}, {-w / 2, 0, w / 2},
                        {0, 0, w / 40, 0, w / 40, h / 40, 0, h / 40});
        building.m.Quad({w / 2, h, -w / 2}, {w / 2, h, w / 2}, {w / 2, 0, w / 2}, {w / 2, 0, -w / 2},
                        {0, 0, w / 40, 0, w / 40, h / 40, 0, h / 40});
        building.m.Plain();
        building.Paint(0x282C38);
        // A flat piece at height h closes the tower, so that one cannot look into it from above.
        building.m.Ground(-w / 2, -w / 2, w / 2, w / 2, h);
        building.m.Pop();
    };
    int k = 0;
    for (int i : {1, 2, 3, 4, 5, 7, 8, 9, 10}) {
        // The name uses i, which leaves out 6, while the place uses k, which counts without a gap.
        // Mixing them up would leave a hole in the skyline.
        Model building = object("fangzi\\" + std::to_string(i), "fangzi" + std::to_string(i));
        const int texture = building.Tex("windows.png", windows);
        // Towers go from x = -900 to 780. The factor 5 orders the heights 300, 440, 580 and 720 in
        // turn.
        tower(building, texture, -900 + 210 * float(k), 700 + 140 * float(k % 3), 130, 300 + 140 * float((k * 5) % 4));
        // The skyline's two ends go on along the square's sides towards the
        // front: the song's cameras that look across the stage from low at
        // one side found nothing but the night past the last building.
        if (k == 0 || k == 8) {
            const float side = k == 0 ? -1.0f : 1.0f;
            // Five towers on each side lead from z = 520 to -240 at about 700 from the middle.
            // They belong to the model of the building at that end and are written with it.
            for (int j = 0; j < 5; ++j)
                tower(building, texture, side * (700 + 30 * float(j % 2)), 520 - 190 * float(j), 150,
                      260 + 80 * float((j * 3 + k) % 4));
        }
        ok = ok && building.Write();
        ++k;
    }
    // The city's glow over the skyline (drawn additively by the stage).
    Model glow = object("fangzi\\chengshi", "chengshi");
    Picture haze(8, 32, 0);
    // Clear at the top and strongest at the bottom, so the glow seems to rise from the ground
    // behind the houses.
    haze.Gradient(0, 32, 0x00000000, 0xA0FF8040);
    glow.m.Use(glow.Tex("haze.png", haze, 0x01));
    glow.m.Glow(true);
    glow.m.Panel(-2000, -20, 2000, 500, 1200);
    glow.m.Glow(false);
    ok = ok && glow.Write();
    // Street lamps along the front.
    Model lamps = object("fangzi\\deng2", "deng2");
    for (const float side : {-1.0f, 1.0f})
        for (int i = 0; i < 3; ++i) {
            const float x = side * (320 + 10 * float(i)), z = -60 + 140 * float(i);
            lamps.Paint(0x404048);
            lamps.m.Rod({x, -20, z}, {x, 130, z}, 2.5f, 6);
            lamps.m.Glow(true);
            lamps.Paint(0xFFF0B0);
            lamps.m.Sphere(x, 136, z, 9, 9, 9, 8, 5);
            lamps.m.Glow(false);
        }
    ok = ok && lamps.Write();
    // Billboards on the buildings.
    Model boards = object("fangzi\\paizi", "paizi");
    TexturedPanel(boards, "paizi.png", Screen(0xFFFF3080, 0xFF8020C0, "CITY", 0xFFFFFFFF), -500, 300, -260, 420, 600);
    ok = ok && boards.Write();
    // The gate of the square before the skyline.
    Model gate = object("fangzi\\xintiandi", "xintiandi");
    gate.Paint(0x806050);
    gate.m.Block(360, -20, 560, 390, 200, 590);
    gate.m.Block(560, -20, 560, 590, 200, 590);
    gate.m.Block(350, 200, 555, 600, 230, 595);
    gate.m.Glow(true);
    gate.Paint(0xFFD060);
    // The letters are at z = 554, one unit before the beam that carries them.
    gate.m.Text("PLAZA", 398, 206, 554, 18, 2);
    gate.m.Glow(false);
    ok = ok && gate.Write();
    // The night sky, turning.
    Model sky = object("sky", "sky");
    Picture stars = Sky(0x040612, 0x402850, 200, 128, 64);
    sky.m.Bone(1);
    sky.m.Use(sky.Tex("sky.png", stars));
    sky.m.Glow(true);
    sky.m.Inside(true);
    sky.m.Sphere(0, 0, 0, 2500, 1800, 2500, 24, 10);
    sky.m.Inside(false);
    sky.m.Glow(false);
    sky.seconds = 200;
    sky.tracks = {Spin(sky.bones, 1, {0, 1, 0}, 200)};
    ok = ok && sky.Write();
    // Three lasers sweeping the sky from behind the skyline.
    const std::uint32_t colours[3] = {0x40FF60, 0xFF4080, 0x40A0FF};
    for (int i = 1; i <= 3; ++i) {
        Model laser = object("jiguang" + std::to_string(i), "jiguang" + std::to_string(i));
        const float x = -400 + 400 * float(i - 1);
        // The bone is at the laser's foot, so the beam sweeps its upper end and stays fixed below.
        laser.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, x, 0, 800}});
        Picture beam = BeamPicture();
        // Keeps the alpha, which holds the beam's soft shape, and replaces the colour.
        for (auto& p : beam.pixels)
            p = (p & 0xFF000000u) | colours[i - 1];
        laser.m.Use(laser.Tex("laser.png", beam, 0x08 | 0x10));
        laser.m.Bone(1);
        Beam(laser.m, 0, {x, 0, 800}, {x, 1400, 900}, 3, 14, colours[i - 1]);
        // Lengths of 5, 6 and 7 seconds keep the three lasers out of step.
        laser.seconds = 4 + float(i);
        laser.tracks = {Swing(laser.bones, 1, {0, 0, 1}, laser.seconds, 25)};
        ok = ok && laser.Write();
    }
    return ok;
}

// ---- Type 17: the subway ----------------------------------------------------

bool Type17(const fs::path& datas)
{
    Stage s(datas, 17);
    s.look.trusses = false;
    s.look.speakers = false;
    s.look.groundY = -20;
    s.look.edge = 0x404850;
    s.look.strip = 0xFFE020;
    s.look.wall = false;
    // This picture is not handed to Build. It belongs to the far wall behind the trains and is
    // used near the end by the station model.
    Picture wall(256, 128, 0xFFD8D8D0);
    for (int y = 0; y < 128; y += 8)
        for (int x = 0; x < 256; x += 16)
            wall.Frame(x + ((y / 8) % 2) * 8, y, x + ((y / 8) % 2) * 8 + 16, y + 8, 1, 0xFFA0A098);
    wall.Rect(0, 60, 256, 70, 0xFF2060C0);
    wall.TextCentred("METRO", 128, 20, 3, 0xFF2060C0);
    s.Build(Tiles(0x9090A0, 0x808090, 0x606070), 48, nullptr);
    bool ok = s.scene.Write();
    const auto object = [&](const std::string& name) { return Model(ObjectFolder(datas, "17_ditie\\" + name), name); };
    // Screens on the wall showing thirty frames of a clip.
    Model tv = object("dianshi");
    for (int f = 1; f <= 30; ++f) {
        Picture p(64, 32);
        p.Gradient(0, 32, 0xFF202060, 0xFF6020A0);
        // The disc goes from 8 to 56 and back in one sine of 30 frames, so the clip closes on
        // itself.
        const float x = 8 + 48 * (0.5f + 0.5f * std::sin(float(f) * kPi / 15));
        p.Disc(x, 16, 7, 0xFFFFE040, 1);
        p.TextCentred("LIVE", 32, 2, 1, 0xFFFFFFFF);
        const std::string file = Numbered("dianshi", f, 3, ".dds");
        if (f == 1)
            tv.m.Use(tv.Tex(file, p));
        else
            tv.Extra(file, p);
    }
    tv.m.Glow(true);
    for (const float x : {-230.0f, 130.0f})
        tv.m.Panel(x, 190, x + 100, 240, 297);
    tv.m.Glow(false);
    tv.m.Plain();
    tv.m.Colour(0x202020);
    // The cases follow in a loop of their own, because they are plain while the pictures need the
    // material and the glow. Their fronts are half a unit behind the pictures.
    for (const float x : {-230.0f, 130.0f}) {
        tv.m.Block(x - 4, 186, 297.5f, x + 104, 244, 306);
        tv.m.Rod({x + 20, 244, 300}, {x + 20, 320, 300}, 1, 4);
        tv.m.Rod({x + 80, 244, 300}, {x + 80, 320, 300}, 1, 4);
    }
    ok = ok && tv.Write();
    // Two trains gliding past on the tracks behind the platform's sides.
    for (int i = 1; i <= 2; ++i) {
        Model train = object("die" + std::to_string(i));
        const float z = i == 1 ? 400 : 450;
        train.m.Bone(1);
        for (int car = 0; car < 4; ++car) {
            // Four cars of 290 at a spacing of 300 leave gaps of 10 between them. The coloured
            // band is half a unit larger than the car, so it shows on its surface.
            const float x0 = -600 + 300 * float(car);
            train.m.Colour(0xC0C8D0);
            train.m.Block(x0, -20, z, x0 + 290, 80, z + 40);
            train.m.Colour(i == 1 ? 0x2060C0 : 0xC03030);
            train.m.Block(x0 - 0.5f, 30, z - 0.5f, x0 + 290.5f, 40, z + 40.5f);
            train.m.Glow(true);
            train.m.Colour(0xFFF0C0);
            for (int w = 0; w < 6; ++w)
                train.m.Panel(x0 + 12 + 46 * float(w), 45, x0 + 44 + 46 * float(w), 70, z - 0.6f);
            train.m.Glow(false);
        }
        train.seconds = 8;
        // Spin, Swing and Bob have no straight run, so this track is made by hand. It starts with
        // one fixed key at time 0, and the positions are filled in by the loop.
        mg::TrackDesc slide{1, {{0, {}}}, {}};
        for (int k = 0; k <= 4; ++k)
            slide.positions.push_back({float(k) * 2 * kUnitsPerSecond, (i == 1 ? -1.0f : 1.0f) * (float(k) * 500 - 1000), 0, 0});
        train.tracks = {slide};
        ok = ok && train.Write();
    }
    // The lit strip along the platform edge.
    Model edge = object("diguang");
    edge.m.Bone(1);
    edge.m.Glow(true);
    edge.m.Colour(0xFFE040);
    edge.m.Ground(-520, 360, 520, 372, -19.4f);
    edge.m.Colour(0x80E0FF);
    edge.m.Ground(-520, 340, 520, 344, -19.4f);
    edge.m.Glow(false);
    edge.seconds = 1;
    // A movement of 0.01 cannot be seen. The model has an animation like the others and yet
    // appears to stand still; the ceiling, the station and the pillars do the same.
    edge.tracks = {Bob(edge.bones, 1, 1, 0.01f)};
    ok = ok && edge.Write();
    // Hand straps hanging from rails over both sides, swaying.
    for (int i = 1; i <= 2; ++i) {
        Model straps = object("fushou" + std::to_string(i));
        const float x = i == 1 ? -180 : 180;
        // The bone is at the height of the rail, so the straps swing from it, while the rail
        // itself is on the root and stays still.
        straps.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, x, 200, 100}});
        straps.m.Bone(0);
        straps.m.Colour(0xB0B0B8);
        straps.m.Rod({x, 200, -100}, {x, 200, 300}, 1.5f, 6);
        straps.m.Bone(1);
        for (int k = 0; k < 8; ++k) {
            const float z = -80 + 50 * float(k);
            straps.m.Colour(0x404040);
            straps.m.Rod({x, 200, z}, {x, 178, z}, 0.6f, 4);
            straps.m.Colour(0xF0F0F0);
            straps.m.Push();
            straps.m.Translate(x, 172, z);
            straps.m.RotateY(90);
            // The handle's outer radius is 6 and its centre is at 172, so its top meets the
            // strap's lower end at 178.
            straps.m.Ring(0, 0, 4, 6, 1.5f, 10);
            straps.m.Pop();
        }
        straps.seconds = 3;
        straps.tracks = {Swing(straps.bones, 1, {1, 0, 0}, 3, 3)};
        ok = ok && straps.Write();
    }
    // Light rings turning on the ceiling.
    Model rings = object("guangquan");
    // The bone sits at the rings' common centre, so they turn in place.
    rings.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 300, 80}});
    rings.m.Bone(1);
    rings.m.Glow(true);
    rings.m.Colour(0xA0E0FF);
    rings.m.Push();
    rings.m.Translate(0, 300, 80);
    rings.m.RotateX(90);
    rings.m.Ring(0, 0, 90, 96, 2, 32);
    rings.m.Ring(0, 0, 50, 54, 2, 24);
    rings.m.Pop();
    rings.m.Glow(false);
    rings.seconds = 8;
    rings.tracks = {Spin(rings.bones, 1, {0, 1, 0}, 8)};
    ok = ok && rings.Write();
    // Speakers at both sides, pumping.
    for (int i = 1; i <= 2; ++i) {
        Model speaker = object("laba" + std::to_string(i));
        const float x = i == 1 ? -290 : 290;
        // The bone is at the foot of the speaker, so the small tilt leaves it standing on the
        // ground.
        speaker.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, x, -20, 0}});
        speaker.m.Bone(1);
        Speaker(speaker.m, x, -20, 0, 50, 80, 40);
        speaker.seconds = 0.5f;
        speaker.tracks = {Swing(speaker.bones, 1, {1, 0, 0}, 0.5f, 0.8f)};
        ok = ok && speaker.Write();
    }
    // The ceiling with its strip lights, drifting slowly.
    Model ceiling = object("sky");
    ceiling.m.Bone(1);
    ceiling.m.Colour(0x707478);
    ceiling.m.Quad({-520, 320, -200}, {520, 320, -200}, {520, 320, 345}, {-520, 320, 345});
    ceiling.m.Glow(true);
    ceiling.m.Colour(0xF0F8FF);
    for (int k = 0; k < 6; ++k) {
        const float z = -160 + 90 * float(k);
        // The lights are one unit under the ceiling, which would hide them at the same height.
        ceiling.m.Quad({-300, 319, z}, {300, 319, z}, {300, 319, z + 8}, {-300, 319, z + 8});
    }
    ceiling.m.Glow(false);
    ceiling.seconds = 2;
    ceiling.tracks = {Bob(ceiling.bones, 1, 2, 0.01f)};
    ok = ok && ceiling.Write();
    // The station: the track bed and the far wall beyond the trains.
    Model station = object("zhan");
    station.m.Bone(1);
    station.m.Colour(0x303030);
    station.m.Ground(-900, 360, 900, 560, -19.8f);
    station.m.Colour(0x8A8070);
    for (const float z : {408.0f, 432.0f, 458.0f, 482.0f})
        station.m.Block(-900, -19.8f, z, 900, -17, z + 3);
    station.m.Use(station.Tex("wall.png", wall));
    station.m.Glow(true);
    // The picture is repeated five times along the 1800 units, 360 for each, so the tiles and the
    // name keep a fitting size.
    station.m.Panel(-900, -20, 900, 320, 560, 5, 1);
    station.m.Glow(false);
    station.m.Plain();
    station.seconds = 2;
    station.tracks = {Bob(station.bones, 1, 2, 0.01f)};
    ok = ok && station.Write();
    // Pillars along the platform.
    Model pillars = object("zhuzi");
    pillars.m.Bone(1);
    for (const float x : {-420.0f, -250.0f, 250.0f, 420.0f}) {
        pillars.m.Colour(0xE0E0D8);
        pillars.m.Block(x - 14, -20, 300, x + 14, 320, 328);
        pillars.m.Colour(0x2060C0);
        pillars.m.Block(x - 14.5f, 120, 299.5f, x + 14.5f, 132, 328.5f);
    }
    pillars.seconds = 2;
    pillars.tracks = {Bob(pillars.bones, 1, 2, 0.01f)};
    return ok && pillars.Write();
}

// ---- Type 18: the boat ------------------------------------------------------

bool Type18(const fs::path& datas)
{
    Stage s(datas, 18);
    s.look.wall = false;
    s.look.trusses = false;
    s.look.groundY = -15;
    s.look.ground = 0x7A5030;
    s.look.edge = 0x5A3018;
    s.look.strip = 0xFFD060;
    s.Build(Planks(0xA07040), 48, nullptr);
    Mesh& m = s.scene.m;
    // The lower deck round the platform, its rails, and the upper deck
    // with stairs at the back.
    m.Colour(0x8A5A30);
    // The deck's top at -15 is the ground height set in the look above, so the two have to change
    // together.
    m.Block(-330, -35, -180, 330, -15, 440);
    m.Colour(0xF0F0F0);
    m.Block(-340, -60, -190, 340, -35, 450);
    m.Colour(0xC03020);
    m.Block(-341, -50, -191, 341, -42, 451);
    for (const float side : {-1.0f, 1.0f}) {
        m.Colour(0xE0D0B0);
        m.Rod({side * 325, 10, -170}, {side * 325, 10, 430}, 1.5f, 6);
        // Thirteen posts at a spacing of 50 run from -170 to 430, exactly the rail's ends.
        for (int k = 0; k < 13; ++k)
            m.Rod({side * 325, -15, -170 + 50 * float(k)}, {side * 325, 10, -170 + 50 * float(k)}, 1.2f, 5);
    }
    // The upper deck in two steps: the front at 120, the back at 115.
    m.Colour(0xF0EEE8);
    m.Block(-260, -15, 300, 260, 120, 370);
    m.Block(-260, -15, 370, 260, 115, 430);
    const int deck = s.scene.Tex("deck.png", Planks(0xA07040));
    m.Use(deck);
    m.Glow(true);
    // The planks lie 0.01 above the blocks, just enough to keep the two surfaces from flickering.
    m.Ground(-260, 300, 260, 370, 120.01f, 48);
    m.Ground(-260, 370, 260, 430, 115.01f, 48);
    m.Glow(false);
    m.Plain();
    m.Colour(0xE0D0B0);
    m.Rod({-260, 145, 300}, {260, 145, 300}, 1.5f, 6);
    for (int k = 0; k <= 10; ++k)
        m.Rod({-260 + 52 * float(k), 120, 300}, {-260 + 52 * float(k), 145, 300}, 1.2f, 5);
    m.Glow(true);
    m.Colour(0xFFE8A0);
    // The cabin windows are 0.6 before the wall at z = 300.
    for (int k = 0; k < 8; ++k)
        m.Panel(-230 + 60 * float(k), 30, -200 + 60 * float(k), 70, 299.4f);
    m.Glow(false);
    for (int step = 0; step < 8; ++step) {
        m.Colour(step % 2 ? 0x8A5A30 : 0x9A6A40);
        // Eight steps of 17 climb from the lower deck. The last one ends at 121, about level with
        // the front of the upper deck at 120. Each block is 17 high and set back by 16.
        m.Block(270, -15 + 17 * float(step), 300 + 16 * float(step), 320, 2 + 17 * float(step), 316 + 16 * float(step));
    }
    bool ok = s.scene.Write();

    const auto object = [&](const std::string& name) { return Model(ObjectFolder(datas, "18_Boat\\" + name), name); };
    // The river bank behind, its lights twinkling slowly.
    Model shore = object("beijing");
    Picture town = Sky(0x081028, 0x283060, 60);
    // The base of 128 is the picture's full height, so the houses stand on its lower edge. They
    // are painted over the stars of the sky below.
    Skyline(town, 0x101420, 0xFFD080, 128, 41);
    shore.m.Bone(1);
    TexturedPanel(shore, "town.png", town, -3600, -60, 3600, 1500, 2200);
    shore.m.Bone(1);
    shore.seconds = 30;
    shore.tracks = {Swing(shore.bones, 1, {0, 1, 0}, 30, 0.5f)};
    ok = ok && shore.Write();
    // Paper lanterns strung over the decks, swaying.
    for (int i = 1; i <= 2; ++i) {
        Model lanterns = object("guajian" + std::to_string(i));
        // Both the bone and the cord use this depth, so each row swings about its own line.
        const float z = i == 1 ? 20 : 200;
        lanterns.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 260, z}});
        lanterns.m.Bone(1);
        lanterns.m.Colour(0x202020);
        lanterns.m.Rod({-330, 280, z}, {330, 280, z}, 0.6f, 4);
        for (int k = 0; k < 9; ++k) {
            const float x = -280 + 70 * float(k);
            lanterns.m.Glow(true);
            lanterns.m.Colour(k % 2 ? 0xFF4030 : 0xFFC040);
            lanterns.m.Sphere(x, 262 - 6 * float(k % 3), z, 9, 11, 9, 10, 6);
            lanterns.m.Glow(false);
        }
        lanterns.seconds = 3;
        lanterns.tracks = {Swing(lanterns.bones, 1, {1, 0, 0}, 3, 4)};
        ok = ok && lanterns.Write();
    }
    // The neon sign over the upper deck, twelve frames of it.
    Model neon = object("nihong");
    const std::string word = "CRUISE";
    for (int f = 1; f <= 12; ++f) {
        Picture p(64, 16, 0xFF100818);
        // The letters light up one after another and go out again: frames 1 to 6 show 1 to 6
        // letters, frames 7 to 12 show 5 down to 0. Frame 3 has CRU lit. The 6 stands for the
        // length of the word and must follow it.
        const int lit = f <= 6 ? f : 12 - f;
        for (int k = 0; k < int(word.size()); ++k)
            p.Text(std::string(1, word[std::size_t(k)]), 2 + k * 10, 4, 1, k < lit ? 0xFFFF40C0 : 0xFF401830);
        p.Frame(0, 0, 64, 16, 1, f % 2 ? 0xFF40E0FF : 0xFF205060);
        const std::string file = Numbered("nihong", f, 3, ".dds");
        if (f == 1)
            TexturedPanel(neon, file, p, -130, 165, 130, 230, 430);
        else
            neon.Extra(file, p);
    }
    ok = ok && neon.Write();
    // A footbridge arching over the river far behind, its lamps bobbing.
    Model bridge = object("qiao");
    bridge.m.Bone(1);
    for (int k = 0; k < 24; ++k) {
        // The arch is half a sine wave cut into 24 blocks. A block takes its bottom from its left
        // end and its top from its right end, 30 higher. The curve changes by at most about 26
        // within a block, so the top stays above the bottom on the falling side too.
        const float a0 = kPi * float(k) / 24, a1 = kPi * float(k + 1) / 24;
        bridge.m.Colour(0x806050);
        bridge.m.Block(-1000 + 2000 * float(k) / 24, 200 * std::sin(a0) - 40, 1300, -1000 + 2000 * float(k + 1) / 24,
                       200 * std::sin(a1) - 10, 1340);
    }
    bridge.seconds = 10;
    bridge.tracks = {Bob(bridge.bones, 1, 10, 2)};
    ok = ok && bridge.Write();
    // A screen beside the stairs.
    Model screen = object("boat_screen");
    for (int f = 1; f <= 4; ++f) {
        // Odd frames show the first word and even ones the second. The picture is small, so the
        // longer word is set at scale 1.
        Picture p = Screen(0xFF204080, 0xFF102040, f % 2 ? "BON" : "VOYAGE", 0xFFFFE080, 64, 32);
        const std::string file = Numbered("boat_screen", f, 3, ".dds");
        if (f == 1)
            TexturedPanel(screen, file, p, -250, 140, -140, 200, 305);
        else
            screen.Extra(file, p);
    }
    ok = ok && screen.Write();
    // An ink painting on the upper deck's wall, brushed stroke by stroke.
    Model ink = object("shuimo");
    for (int f = 1; f <= 5; ++f) {
        Picture p(64, 32, 0xFFF0E8D8);
        // A frame repeats the strokes of the earlier ones and adds one, so frame 5 is the finished
        // painting.
        for (int k = 0; k < f; ++k)
            p.Disc(float(8 + k * 12), float(24 - (k % 2) * 8), 7, 0xC0202020, 4);
        p.Frame(0, 0, 64, 32, 2, 0xFF603020);
        const std::string file = Numbered("shuimo", f, 3, ".dds");
        if (f == 1)
            TexturedPanel(ink, file, p, 140, 140, 250, 200, 305);
        else
            ink.Extra(file, p);
    }
    ok = ok && ink.Write();
    // The river round the boat.
    Model water = object("water");
    for (int f = 1; f <= 10; ++f) {
        Picture p(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                p.Set(x, y, Opaque(Mix(0x102840, 0x306890, 0.5f + 0.5f * std::sin(float(x + y * 2 + f * 3) * kPi / 8))));
        const std::string file = Numbered("water", f, 3, ".dds");
        if (f == 1) {
            water.m.Use(water.Tex(file, p));
            water.m.Glow(true);
            // The river's surface at -55 lies above the hull's lower edge at -60, so the boat sits
            // in the water and shows no gap under it.
            water.m.Ground(-3000, -600, 3000, 2200, -55, 120);
            water.m.Glow(false);
        } else
            water.Extra(file, p);
    }
    ok = ok && water.Write();
    // A turning lamp on the upper deck: its stripes run round it.
    Model lamp = object("zhuandeng");
    Picture stripes(32, 8, 0);
    // Four pairs of stripes, each 8 columns wide, fill the picture exactly, so they meet where the
    // cylinder closes.
    for (int x = 0; x < 32; ++x)
        stripes.Rect(x, 0, x + 1, 8, x % 8 < 4 ? 0xFFFF4040 : 0xFFFFF0F0);
    lamp.m.Use(lamp.Tex("zhuandeng.png", stripes));
    lamp.m.Glow(true);
    lamp.m.Cylinder(0, 380, 140, 175, 16, 16, 16, false);
    lamp.m.Glow(false);
    lamp.m.Plain();
    lamp.m.Colour(0x404040);
    // The post begins at 105, ten units inside the back part of the upper deck, whose top is at
    // 115.
    lamp.m.Cylinder(0, 380, 105, 140, 4, 4, 8);
    lamp.m.Cylinder(0, 380, 175, 180, 18, 10, 16);
    return ok && lamp.Write();
}

} // namespace

bool WriteDanceStages(const fs::path& datas)
{
    // The writers in order of their type numbers. The position in the table is not the type number
    // after Type11, so nothing may index it by type.
    const std::function<bool(const fs::path&)> types[] = {Type0, Type1, Type2,  Type3,  Type4,  Type5,  Type6,
                                                          Type7, Type8, Type9,  Type10, Type11, Type13, Type14,
                                                          Type15, Type16, Type17, Type18};
    // Stops at the first stage that cannot be written. Stages already written stay in place, and
    // the caller only learns that one of them failed.
    for (const auto& write : types)
        if (!write(datas))
            return false;
    // Type 12 is never loaded (a request builds 13), but its folder keeps a
    // scene like every other type's.
    Stage twelve(datas, 12);
    // A bare platform with the default look and no wall, so nothing needs to be set before Build.
    twelve.Build(Tiles(0x303040, 0x282838, 0x404050), 64, nullptr);
    return twelve.scene.Write();
}

} // namespace stagegen
