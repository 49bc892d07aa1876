// Writes the sample installation's stages into STAGE_DIR/Datas: the scene
// of every stage type under Datas/Scene with the map objects the types load
// under Datas/scene/Mapobj, the rooms' walk masks made from their floors,
// and the background dancers of the subway and the boat, dressed from the
// sample figures' own skeletons, garments and dances, which the sample
// generator writes into the same folder before this runs.
#include "platform/ByteIO.h"
#include "tools/stagegen/StageKit.h"
#include "world/DressTable.h"
#include "world/Stage.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace stagegen;

namespace {

using meshkit::Mix;

// ---- The rooms ----------------------------------------------------------------

// The room's floor, its top at y = 0: the walk mask is made from it.
constexpr float kRoomLeft = -260, kRoomRight = 260, kRoomFront = -120, kRoomBack = 360;

// Colours are plain 0xRRGGBB with no alpha. Room passes them to the mesh as they are and wraps
// them in Opaque for pictures. The table in WriteRooms fills this by position, so the field order
// must match it.
struct RoomLook {
    std::uint32_t wall, trim, floor, rug;
    // Drawn over the television. The pointer is kept as it is, so the text must live as long as
    // the look; the table in WriteRooms uses string literals.
    const char* words;
};

// The room's walls, floor and furniture; the television and speakers are
// map objects of their own.
void Room(Model& scene, const RoomLook& look, bool night)
{
    // Everything goes into the mesh of the caller's model, and nothing is written here. The caller
    // can therefore add to the room, as the wedding room does, before it writes the model and its
    // pictures.
    Mesh& m = scene.m;
    Picture planks(64, 64);
    // The picture holds eight planks, each eight pixels wide and running along y. End joints shift
    // by 21 pixels from plank to plank so that they do not line up: plank 0 has its joint at y =
    // 0, plank 1 at 43 (43 + 21 = 64) and plank 2 at 22 (22 + 42 = 64).
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int row = x / 8;
            // The factor runs from 0.76 to 1.0, so the grain only darkens the floor colour. The
            // row term shifts the wave so that neighbouring planks differ.
            std::uint32_t c = meshkit::Scale(look.floor, 0.88f + 0.12f * std::sin(float(y) * 0.4f + float(row) * 2.1f));
            if (x % 8 == 0 || (y + row * 21) % 64 == 0)
                c = meshkit::Scale(look.floor, 0.55f);
            planks.Set(x, y, Opaque(c));
        }
    m.Use(scene.Tex("floor.png", planks));
    m.Glow(true);
    m.Colour(0xFFFFFF);
    // The height must stay 0, because the walk mask counts only floor faces at that level. Moving
    // or splitting this rectangle changes where figures can stand.
    m.Ground(kRoomLeft, kRoomFront, kRoomRight, kRoomBack, 0, 64);
    m.Glow(false);
    // Walls with a skirting board and a picture rail.
    Picture paper(32, 32, Opaque(look.wall));
    for (int x = 0; x < 32; x += 8)
        paper.Rect(x, 0, x + 2, 32, Opaque(meshkit::Scale(look.wall, 0.92f)));
    const int wall = scene.Tex("wall.png", paper);
    m.Use(wall);
    m.Colour(0xFFFFFF);
    m.Panel(kRoomLeft, 0, kRoomRight, 260, kRoomBack, 16, 8);
    // The side walls run 200 units further forward than the floor, to z = -320, so a view from the
    // front does not see them end at the floor's edge. The two quads list their corners in
    // mirrored order, so seen from inside the room both go round the same way.
    m.Quad({kRoomLeft, 260, kRoomFront - 200}, {kRoomLeft, 260, kRoomBack}, {kRoomLeft, 0, kRoomBack},
           {kRoomLeft, 0, kRoomFront - 200}, {0, 0, 18, 0, 18, 8, 0, 8});
    m.Quad({kRoomRight, 260, kRoomBack}, {kRoomRight, 260, kRoomFront - 200}, {kRoomRight, 0, kRoomFront - 200},
           {kRoomRight, 0, kRoomBack}, {0, 0, 18, 0, 18, 8, 0, 8});
    m.Plain();
    m.Colour(look.trim);
    // Skirting and rail stand 3 units out from the walls. Anything hung on the back wall at the
    // same height has to come further forward than that, as the room's name does at kRoomBack - 4.
    m.Block(kRoomLeft, 0, kRoomBack - 3, kRoomRight, 10, kRoomBack);
    m.Block(kRoomLeft, 0, kRoomFront - 200, kRoomLeft + 3, 10, kRoomBack);
    m.Block(kRoomRight - 3, 0, kRoomFront - 200, kRoomRight, 10, kRoomBack);
    m.Block(kRoomLeft, 196, kRoomBack - 3, kRoomRight, 200, kRoomBack);
    // In front of the floor the ground falls away into the dark.
    m.Colour(meshkit::Scale(look.floor, 0.4f));
    m.Quad({kRoomLeft, 0, kRoomFront}, {kRoomRight, 0, kRoomFront}, {kRoomRight, -30, kRoomFront},
           {kRoomLeft, -30, kRoomFront});
    // A rug in the middle, lying just above the boards.
    Picture rug(64, 64, Opaque(look.rug));
    rug.Frame(0, 0, 64, 64, 5, Opaque(meshkit::Scale(look.rug, 0.6f)));
    rug.Frame(8, 8, 56, 56, 2, Opaque(Mix(look.rug, 0xFFFFFF, 0.5f)));
    rug.Disc(32, 32, 12, Opaque(Mix(look.rug, 0xFFFFFF, 0.3f)), 1);
    m.Use(scene.Tex("rug.png", rug));
    m.Glow(true);
    // The boards run on underneath, so the rug leaves no hole in the walk mask although its own
    // face is not at y = 0.
    m.Ground(-150, -40, 150, 200, 0.3f);
    m.Glow(false);
    m.Plain();
    // Windows on the side walls.
    for (const float side : {-1.0f, 1.0f})
        for (const float z : {20.0f, 200.0f}) {
            // Each window is modelled upright round its own origin with the wall at z = 0 and the
            // room towards negative z, then turned and moved onto its wall. The depths are
            // staggered: frame to -2, glass at -2.2, bars to -3. Equal depths would make the
            // surfaces flicker against each other.
            m.Colour(look.trim);
            m.Push();
            m.Translate(side * (kRoomRight - 1), 0, z);
            m.RotateY(side * 90);
            m.Block(-46, 90, -2, 46, 190, 1);
            m.Glow(true);
            m.Colour(night ? 0x182448 : 0xA8D8F8);
            m.Panel(-40, 96, 40, 184, -2.2f);
            m.Glow(false);
            m.Colour(look.trim);
            m.Block(-41, 138, -3, 41, 142, -2);
            m.Block(-2, 96, -3, 2, 184, -2);
            m.Pop();
        }
    // A sofa against the left wall and a low table before it.
    m.Colour(Mix(look.rug, 0x202020, 0.3f));
    // Furniture takes nothing out of the walk mask, since WalkMask asks only whether there is
    // floor at a point.
    m.Block(-255, 0, 80, -215, 22, 200);
    m.Block(-258, 22, 80, -240, 52, 200);
    m.Block(-255, 22, 74, -215, 36, 86);
    m.Block(-255, 22, 194, -215, 36, 206);
    m.Colour(look.trim);
    // The table top ends at y = 26 between x = -200 and -160. The night room's candles are placed
    // on exactly these numbers, so the two must move together.
    m.Block(-200, 22, 110, -160, 26, 170);
    for (const float x : {-196.0f, -164.0f})
        for (const float z : {114.0f, 166.0f})
            m.Block(x - 1.5f, 0, z - 1.5f, x + 1.5f, 22, z + 1.5f);
    // A plant in the right corner and a floor lamp in the left.
    m.Colour(0x904830);
    m.Cylinder(225, 330, 0, 28, 12, 15, 10);
    m.Colour(0x308040);
    // The leaves are six overlapping balls a radian apart on a circle of radius 8, at heights 44,
    // 54 and 64 in turn.
    for (int k = 0; k < 6; ++k)
        m.Sphere(225 + 8 * std::sin(float(k)), 44 + 10 * float(k % 3), 330 + 8 * std::cos(float(k)), 13, 11, 13, 6, 4);
    m.Colour(0x303030);
    m.Cylinder(-225, 330, 0, 150, 2, 2, 6);
    m.Cylinder(-225, 330, 0, 3, 14, 14, 12);
    m.Glow(true);
    m.Colour(night ? 0xFFD080 : 0xFFF0C8);
    m.Cylinder(-225, 330, 145, 172, 18, 11, 12);
    m.Glow(false);
    // The room's name over the television.
    m.Glow(true);
    m.Colour(look.trim);
    // Text starts at the given x, so half the width is taken off to centre it. The size passed to
    // TextWidth has to be the size drawn, here 16.
    m.Text(look.words, -Mesh::TextWidth(look.words, 16) / 2, 205, kRoomBack - 4, 16, 2);
    m.Glow(false);
}

// The walk mask: a cell is walkable when its whole square lies on the
// floor (the up-facing faces of the scene at y = 0), so no point a figure
// can stand on is off it.
std::vector<std::uint8_t> WalkMask(const Mesh& scene)
{
    // Only a reference to the mesh's floor list is held, so the scene must be fully built before
    // this call. The result is the finished content of a mask file, header included.
    const std::vector<Mesh::FloorQuad>& quads = scene.GetFloor();
    // Each value tells on which side of one edge the point lies. All three agreeing in sign means
    // inside, and accepting either sign makes the winding irrelevant. The small tolerance counts
    // points on an edge as inside, so the diagonal shared by a quad's two triangles leaves no gap
    // and the floor's rim belongs to the floor.
    const auto inTriangle = [](float x, float z, V3 a, V3 b, V3 c) {
        const auto side = [&](V3 p, V3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        const float e = 1e-3f;
        return (s0 >= -e && s1 >= -e && s2 >= -e) || (s0 <= e && s1 <= e && s2 <= e);
    };
    const auto onFloor = [&](float x, float z) {
        // Each quad is tested as the triangles abc and acd, which covers it correctly as long as
        // its corners are in order and it is convex.
        for (const Mesh::FloorQuad& q : quads)
            if (inTriangle(x, z, q.a, q.b, q.c) || inTriangle(x, z, q.a, q.c, q.d))
                return true;
        return false;
    };
    // The grid's size and origin come from CStage rather than from the room, so a mask has the
    // same number of bits whatever the floor's shape. Cells beyond the floor simply stay 0.
    const std::uint32_t width = CStage::kMaskWidth, depth = CStage::kMaskDepth, bits = width * depth;
    const std::uint32_t words = (bits + 31) / 32;
    std::vector<std::uint32_t> mask(words, 0);
    // Corner (c, r) of the grid lies at x = left + c, z = back - r.
    std::vector<std::uint8_t> corner(std::size_t(width + 1) * (depth + 1));
    // There is one more corner than cells in each direction. Testing the corners once and sharing
    // them between neighbouring cells avoids four floor tests per cell.
    for (std::uint32_t r = 0; r <= depth; ++r)
        for (std::uint32_t c = 0; c <= width; ++c)
            corner[std::size_t(r) * (width + 1) + c] =
                onFloor(float(double(CStage::kMaskLeft) + c), float(double(CStage::kMaskBack) - r)) ? 1 : 0;
    // Takes corner coordinates, so c may go up to width and r up to depth; the cell loop below
    // relies on that when it asks for column + 1 and row + 1.
    const auto at = [&](std::uint32_t c, std::uint32_t r) { return corner[std::size_t(r) * (width + 1) + c] != 0; };
    for (std::uint32_t row = 0; row < depth; ++row)
        for (std::uint32_t column = 0; column < width; ++column)
            if (at(column, row) && at(column + 1, row) && at(column, row + 1) && at(column + 1, row + 1)) {
                // Cells are numbered row by row starting at the back of the room, lowest bit first
                // within each word. Bit 37, for example, is bit 5 of word 1.
                const std::uint32_t bit = row * width + column;
                mask[bit / 32] |= 1u << (bit % 32);
            }
    ByteWriter w;
    // The header is three 32-bit values: the number of cells, the number of words that follow, and
    // a zero. The counts must agree with the words written after them.
    w.WriteU32(bits);
    w.WriteU32(words);
    w.WriteU32(0);
    for (std::uint32_t v : mask)
        w.WriteU32(v);
    return w.Take();
}

// Writes types 20 and 21 with their walk masks, then the objects of Room_obj, then type 22 with
// the objects of Room_night_obj. The first failed write makes the result false, and later writes
// are skipped. Mask files are written only for types 20 and 21.
bool WriteRooms(const fs::path& datas)
{
    bool ok = true;
    // The index matters: looks 0 and 1 go to types 20 and 21 in the loop, and look 2 is kept for
    // the night room further down.
    const RoomLook looks[3] = {{0xE8DCC0, 0x8A5A38, 0xB07A48, 0x4060A0, "DANCE ROOM"},
                               {0xFFE8F0, 0xE0B0C0, 0xE8D8C8, 0xE06088, "WEDDING"},
                               {0x283050, 0x506080, 0x5A4030, 0x303870, "GOOD NIGHT"}};
    for (int i = 0; i < 2 && ok; ++i) {
        Model scene(TypeFolder(datas, 20 + i), "scene");
        Room(scene, looks[i], false);
        if (i == 1) {
            // The wedding room: an arch of flowers over the floor's back and
            // hearts on the walls.
            Mesh& m = scene.m;
            for (int k = 0; k <= 16; ++k) {
                // The angle goes from 0 to pi over seventeen balls, tracing half an ellipse: k = 0
                // stands on the floor at x = -120, k = 8 is the top at y = 150, and k = 16 is back
                // on the floor at x = 120.
                const float a = 3.14159265f * float(k) / 16;
                m.Colour(k % 2 ? 0xFFFFFF : 0xF07090);
                m.Sphere(-120 * std::cos(a), 150 * std::sin(a), 300, 10, 10, 10, 6, 4);
            }
            m.Glow(true);
            for (int k = 0; k < 4; ++k) {
                m.Colour(0xF05080);
                m.Text("*", -240 + 150 * float(k), 150, kRoomBack - 4, 20, 2);
            }
            m.Glow(false);
        }
        // The mask is made from the very mesh just written, after all additions, so scene and mask
        // cannot disagree.
        ok = WriteModel(scene.folder, "scene", scene.m, scene.bones) && WriteFile(scene.folder / "mask.msk", WalkMask(scene.m));
        for (const auto& [file, picture] : scene.pictures)
            ok = ok && WritePicture(scene.folder / file, picture);
    }

    // One name serves as both the object's folder and its model. The night objects need the two
    // apart, because the sea's model Room_scene lives in the folder lang.
    const auto object = [&](const std::string& name) { return Model(ObjectFolder(datas, "Room_obj\\" + name), name); };
    // The television on the back wall, eleven frames of a clip.
    Model tv = object("dianshi");
    std::vector<std::pair<std::string, Picture>> frames;
    for (int f = 1; f <= 11; ++f) {
        Picture p(64, 32);
        p.Gradient(0, 32, 0xFF1030A0, 0xFF8030C0);
        // The ball crosses the screen evenly: x is 6 in frame 1, 32 in frame 6 and 58 in frame 11,
        // which keeps its radius of 6 inside the 64 pixels.
        const float x = 6 + 52 * float(f - 1) / 10;
        p.Disc(x, 20, 6, 0xFFFFE040, 1);
        p.Rect(int(x) - 1, 8, int(x) + 2, 14, 0xFFFFE040);
        p.TextCentred("MUSIC", 32, 2, 1, 0xFFFFFFFF);
        frames.emplace_back(Numbered("RoomObj_dianshi", f, 3, ".dds"), p);
    }
    // The screen is drawn straight after Frames without a Use of its own, so it takes the pictures
    // just set. The casing must come after Plain, or it would be textured too. The other objects
    // with frames follow the same order.
    tv.Frames(frames);
    tv.m.Glow(true);
    tv.m.Colour(0xFFFFFF);
    // The screen sits half a unit in front of the casing, which shows as a border 6 units wide on
    // all four sides.
    tv.m.Panel(-62, 62, 62, 132, kRoomBack - 7);
    tv.m.Glow(false);
    tv.m.Plain();
    tv.m.Colour(0x141418);
    tv.m.Block(-68, 56, kRoomBack - 6.5f, 68, 138, kRoomBack - 1);
    ok = ok && tv.Write();
    // Speakers either side, their cones in and out between two pictures,
    // and a bass box under the television with four.
    const float xs[3] = {-125, 125, 0};
    for (int s = 1; s <= 3 && ok; ++s) {
        Model speaker = object("laba" + std::to_string(s));
        frames.clear();
        for (int f = 1; f <= (s == 3 ? 4 : 2); ++f) {
            Picture p(32, 48, 0xFF18181C);
            // Even frames push the cone out by 2, and the bass box adds its frame number less one,
            // giving 0, 3, 2, 5 over its four frames. The outer radius is then 11, 12.8, 12.2 and
            // 14, still within the 32 by 48 picture; a plain speaker goes between 11 and 12.2.
            const float pump = float(f % 2 ? 0 : 2) + (s == 3 ? float(f - 1) : 0);
            p.Disc(16, 32, 11 + pump * 0.6f, 0xFF505058, 1);
            p.Disc(16, 32, 5 + pump * 0.4f, 0xFF202024, 1);
            p.Disc(16, 11, 6, 0xFF505058, 1);
            p.Disc(16, 11, 2.5f, 0xFF202024, 1);
            frames.emplace_back("RoomObj_laba" + std::to_string(s) + "_" + Numbered("", f, 3, ".dds"), p);
        }
        speaker.Frames(frames);
        // xs is indexed from 0 while the speakers are numbered from 1. The box is 24 deep and
        // centred on z, so its front is at z - 12 and the picture goes 0.2 before it.
        const float w = s == 3 ? 80 : 36, h = s == 3 ? 40 : 76, z = kRoomBack - 24, x = xs[s - 1];
        speaker.m.Glow(true);
        speaker.m.Colour(0xFFFFFF);
        speaker.m.Panel(x - w / 2, 0, x + w / 2, h, z - 12.2f);
        speaker.m.Glow(false);
        speaker.m.Plain();
        speaker.m.Colour(0x202024);
        speaker.m.Box(x, h / 2, z, w, h, 24);
        if (s == 2) {
            speaker.m.Bone(0);
            speaker.seconds = 1;
            speaker.tracks = {Swing(speaker.bones, 1, {1, 0, 0}, 1, 0.5f)};
        }
        ok = speaker.Write();
    }
    if (!ok)
        return false;

    // The room at night: the same floor in the dark, a window onto the sea
    // whose waves roll, candles, a heart that beats and fairy lights.
    Model night(TypeFolder(datas, 22), "scene");
    // The lambda and models above belong to the lit rooms; from here on the objects go under
    // Room_night_obj.
    Room(night, looks[2], true);
    ok = WriteModel(night.folder, "scene", night.m, night.bones);
    for (const auto& [file, picture] : night.pictures)
        ok = ok && WritePicture(night.folder / file, picture);
    const auto nightObject = [&](const std::string& folder, const std::string& name) {
        return Model(ObjectFolder(datas, "Room_night_obj\\" + folder), name);
    };
    Model sea = nightObject("lang", "Room_scene");
    Picture waves(32, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            // The crests repeat every 16 rows, so four fit the 64 rows exactly and the picture
            // meets itself from top to bottom. The inner sine bends the crests sideways. Squaring
            // f below narrows the bright bands and widens the dark water between them.
            const float f = 0.5f + 0.5f * std::sin(float(y) * 3.14159265f / 8 + std::sin(float(x) * 0.4f));
            waves.Set(x, y, Opaque(Mix(0x0A1838, 0x4070B0, f * f)));
        }
    sea.m.Use(sea.Tex("lang.png", waves));
    sea.m.Glow(true);
    sea.m.Panel(-110, 80, 110, 180, kRoomBack - 1.5f, 2, 1);
    sea.m.Glow(false);
    sea.m.Plain();
    sea.m.Colour(0x506080);
    sea.m.Block(-118, 72, kRoomBack - 1.4f, 118, 80, kRoomBack);
    sea.m.Block(-118, 180, kRoomBack - 1.4f, 118, 188, kRoomBack);
    sea.m.Block(-118, 80, kRoomBack - 1.4f, -110, 180, kRoomBack);
    sea.m.Block(110, 80, kRoomBack - 1.4f, 118, 180, kRoomBack);
    sea.m.Block(-2, 80, kRoomBack - 1.4f, 2, 180, kRoomBack);
    sea.m.Glow(true);
    sea.m.Colour(0xF0F0D0);
    // Flattened to a tenth of a unit in depth, the ball looks like a disc. Its centre is a tenth
    // in front of the water, so it is not hidden by it.
    sea.m.Sphere(70, 160, kRoomBack - 1.6f, 9, 9, 0.1f, 10, 5);
    sea.m.Glow(false);
    ok = ok && sea.Write();
    const auto flames = [](int count, int frame, std::uint32_t colour) {
        Picture p(32, 32, 0);
        for (int k = 0; k < count; ++k) {
            // Flames are spread evenly from x = 4 to 28: three stand at 4, 16 and 28, five at 4,
            // 10, 16, 22 and 28. The max keeps a single flame from dividing by zero.
            const float x = 4 + 24 * float(k) / float(std::max(1, count - 1));
            // The height swings between 5 and 11 pixels. The k term puts the flames out of step
            // with each other, and the frame term changes them from picture to picture.
            const float h = 8 + 3 * std::sin(float(frame * 3 + k * 5));
            // The centre rises with half the height, so the foot stays at row 24 while only the
            // tip moves. The small pale disc is the flame's hot core near the foot.
            p.Disc(x, 24 - h / 2, h / 2, colour, 2);
            p.Disc(x, 26 - h / 3, h / 4, 0xFFFFFFE0, 1);
        }
        return p;
    };
    // Candles on the low table.
    Model candles = nightObject("tang1", "tang1");
    frames.clear();
    for (int f = 1; f <= 4; ++f)
        frames.emplace_back(Numbered("tang1", f, 3, ".dds"), flames(3, f, 0xFFFFA030));
    candles.Frames(frames, 0x02);
    candles.m.Glow(true);
    candles.m.Colour(0xFFFFFF);
    // The picture is stretched over the table's width so that the flames meet the candles. Pixels
    // 4, 16 and 28 of 32 fall at x = -195, -180 and -165, beside candles at -196, -180 and -164,
    // and the foot at row 24 falls at y = 31, just inside candle tops that end at 32.
    candles.m.Panel(-200, 26, -160, 46, 139.8f);
    candles.m.Glow(false);
    candles.m.Plain();
    candles.m.Colour(0xF0E8D0);
    for (const float x : {-196.0f, -180.0f, -164.0f})
        candles.m.Cylinder(x, 140, 26, 32, 2, 2, 6);
    ok = ok && candles.Write();
    // A fireplace in the right wall's corner, its fire in eighteen frames.
    Model fire = nightObject("tang2", "tang2");
    frames.clear();
    for (int f = 1; f <= 18; ++f)
        frames.emplace_back(Numbered("tang2", f, 3, ".dds"), flames(5, f, 0xFFFF6020));
    fire.Frames(frames, 0x02);
    fire.m.Glow(true);
    fire.m.Colour(0xFFFFFF);
    fire.m.Push();
    // The same placing as a right-hand window in Room, modelled with the wall at z = 0. The mantel
    // ends at y = 80, below the windows that begin at 90, because the two overlap along the wall.
    fire.m.Translate(kRoomRight - 1, 0, 120);
    fire.m.RotateY(90);
    // The fire hangs between the dark hearth, whose front is at -6, and the front of the pillars
    // at -14, so it appears to burn inside the opening.
    fire.m.Panel(-30, 6, 30, 46, -12);
    fire.m.Glow(false);
    fire.m.Plain();
    fire.m.Colour(0x704838);
    fire.m.Block(-50, 0, -14, -30, 70, 0);
    fire.m.Block(30, 0, -14, 50, 70, 0);
    fire.m.Block(-54, 70, -18, 54, 80, 0);
    fire.m.Colour(0x181010);
    fire.m.Block(-30, 0, -6, 30, 52, 0);
    fire.m.Pop();
    ok = ok && fire.Write();
    // A heart sign that beats.
    Model heart = nightObject("xin", "xin");
    frames.clear();
    for (int f = 1; f <= 3; ++f) {
        Picture p(32, 32, 0);
        // The radius jumps from 7 to 8.5 and falls back part of the way to 7.8, so the beat is
        // quick out and slower in when the frames repeat.
        const float r = f == 1 ? 7 : f == 2 ? 8.5f : 7.8f;
        const std::uint32_t c = f == 1 ? 0xFFE03060 : 0xFFFF5080;
        p.Disc(11, 12, r, c, 1.5f);
        p.Disc(21, 12, r, c, 1.5f);
        for (int y = 12; y < 28; ++y) {
            // Each row of the lower half narrows towards the tip. With r = 7, row 12 gives half =
            // 11 and fills columns 4 to 27, exactly as wide as the two discs above it; row 27
            // gives half = 2 and fills 13 to 18. Tying the width to r keeps the halves joined at
            // all three sizes.
            const int half = int(float(28 - y) * (r + 3) / 16 + 0.5f) + 1;
            p.Rect(16 - half - 1, y, 16 + half + 1, y + 1, c);
        }
        frames.emplace_back(Numbered("xin", f, 3, ".dds"), p);
    }
    heart.Frames(frames, 0x02);
    heart.m.Glow(true);
    heart.m.Colour(0xFFFFFF);
    heart.m.Quad({-180, 180, kRoomBack - 2}, {-130, 180, kRoomBack - 2}, {-130, 130, kRoomBack - 2},
                 {-180, 130, kRoomBack - 2});
    heart.m.Glow(false);
    ok = ok && heart.Write();
    // Fairy lights along the top of the back wall.
    Model lights = nightObject("deng", "deng");
    frames.clear();
    for (int f = 1; f <= 6; ++f) {
        Picture p(64, 8, 0);
        const std::uint32_t colours[3] = {0xFFFF4040, 0xFF40FF60, 0xFFFFE040};
        // Every third bulb is large, and that one is red since both choices use (k + f) % 3. It
        // moves one bulb to the left per frame: bulbs 2 and 5 in frame 1, then 1, 4 and 7. The
        // pattern repeats after three frames, so six frames loop without a jump.
        for (int k = 0; k < 8; ++k)
            p.Disc(float(k * 8 + 4), 4, (k + f) % 3 == 0 ? 3.5f : 2, colours[(k + f) % 3], 1);
        frames.emplace_back(Numbered("deng", f, 3, ".dds"), p);
    }
    lights.Frames(frames, 0x02);
    lights.m.Glow(true);
    lights.m.Colour(0xFFFFFF);
    lights.m.Panel(-250, 222, 250, 236, kRoomBack - 2, 6, 1);
    lights.m.Glow(false);
    return ok && lights.Write();
}

// ---- The community hub --------------------------------------------------------

// The family hall beside the gate, built into the second row of lamps,
// whose lights it shares: its windows step through the lamps' frames while
// the family's building is pointed at. A pale stone house with a blue roof,
// pillars at its door and a sign over it.
void FamilyHall(Model& lamps)
{
    // The pillars, door, porch and sign below use literal x values centred on -580, the middle of
    // x0 and x1. Moving the hall means changing those as well; only the z values follow z0.
    constexpr float x0 = -640, x1 = -520, z0 = 320, z1 = 420, h = 110;
    lamps.m.Plain();
    lamps.m.Colour(0xE4E8EE);
    lamps.m.Block(x0, 0, z0, x1, h, z1);
    lamps.m.Colour(0x3058A8);
    // Both slopes overhang the walls by 6 and meet in a ridge 36 above them, halfway between z0
    // and z1. The triangle after them closes the gable on the side towards the square.
    lamps.m.Quad({x0 - 6, h, z0 - 6}, {x1 + 6, h, z0 - 6}, {x1 + 6, h + 36, (z0 + z1) / 2}, {x0 - 6, h + 36, (z0 + z1) / 2});
    lamps.m.Quad({x1 + 6, h, z1 + 6}, {x0 - 6, h, z1 + 6}, {x0 - 6, h + 36, (z0 + z1) / 2}, {x1 + 6, h + 36, (z0 + z1) / 2});
    lamps.m.Tri({x1 + 6, h, z0 - 6}, {x1 + 6, h, z1 + 6}, {x1 + 6, h + 36, (z0 + z1) / 2});
    lamps.m.Colour(0xC8CCD4);
    for (const float x : {-600.0f, -560.0f})
        lamps.m.Cylinder(x, z0 - 10, 0, 70, 4, 4, 8);
    lamps.m.Block(-612, 70, z0 - 18, -548, 78, z0);
    lamps.m.Colour(0x503020);
    lamps.m.Block(-592, 0, z0 - 1, -568, 52, z0);
    // Picture 0 is the lamps' own frame picture, so the caller must have called Frames on this
    // model already. This is what makes the windows change together with the lamps.
    lamps.m.Use(0);
    lamps.m.Glow(true);
    lamps.m.Colour(0xFFFFFF);
    for (const float x : {-630.0f, -540.0f})
        lamps.m.Panel(x - 8, 60, x + 8, 84, z0 - 0.5f);
    lamps.m.Glow(false);
    Picture sign(64, 16, 0xFF203870u);
    sign.TextCentred("FAMILY", 32, 4, 1, 0xFFFFE080u);
    sign.Frame(0, 0, 64, 16, 1, 0xFFFFE080u);
    lamps.m.Use(lamps.Tex("familysign.png", sign));
    lamps.m.Glow(true);
    lamps.m.Colour(0xFFFFFF);
    lamps.m.Panel(-620, 86, -540, 102, z0 - 18.5f);
    lamps.m.Glow(false);
    lamps.m.Plain();
}

// Builds type 19 and then its objects one by one. After a failure the remaining objects are still
// built in memory, but nothing more is written, because every write stands behind the running ok.
bool WriteCommunity(const fs::path& datas)
{
    Model scene(TypeFolder(datas, 19), "scene");
    Mesh& m = scene.m;
    Picture paving(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Slabs are 16 pixels square, and every second column is shifted by half a slab:
            // column 0 has cross joints at y = 0, 16, 32 and column 1 at 8, 24, 40. The mix factor
            // is exactly 0 or 1, so each slab gets one of the two stone colours unblended.
            const bool joint = x % 16 == 0 || (y + (x / 16) * 8) % 16 == 0;
            paving.Set(x, y, Opaque(joint ? 0x807060 : Mix(0xD8C8A8, 0xC0B090, float((x / 16 + y / 16) % 2))));
        }
    m.Use(scene.Tex("paving.png", paving));
    m.Glow(true);
    m.Colour(0xFFFFFF);
    m.Ground(-900, -600, 900, 900, 0, 96);
    m.Glow(false);
    m.Plain();
    // Lawns and a ring of hedges round the square, a sky far behind. The
    // lawns reach the sky and lie under the paving's sides too, so that the
    // square's wide camera sees no gap under the horizon on either side.
    m.Colour(0x3A8A3A);
    // This lawn overlaps the paving between z = 500 and 900, so it is raised by 0.2 to cover it.
    // The side lawns only touch the paving's edges and can share its height.
    m.Ground(-7000, 500, 7000, 1800, 0.2f);
    m.Ground(-7000, -2000, -900, 500, 0);
    m.Ground(900, -2000, 7000, 500, 0);
    for (int k = 0; k < 10; ++k) {
        m.Colour(0x2A7030);
        // The box is given by its centre, so y = 12 with a height of 24 stands on the ground.
        // Hedges 150 wide at steps of 180 leave gaps of 30.
        m.Box(-810 + 180 * float(k), 12, 480, 150, 24, 20);
    }
    Picture sky(128, 64);
    sky.Gradient(0, 64, 0xFF3878D0, 0xFFC8E8F8);
    for (int c = 0; c < 5; ++c)
        sky.Disc(float(12 + c * 26), float(14 + 6 * (c % 2)), 8, 0xE0FFFFFF, 4);
    m.Use(scene.Tex("sky.png", sky));
    m.Glow(true);
    // The sky stands where the back lawn ends, at z = 1800, and starts 10 below the ground so that
    // no slit shows along the horizon.
    m.Panel(-7000, -10, 7000, 3000, 1800);
    m.Glow(false);
    bool ok = WriteModel(scene.folder, "scene", scene.m, scene.bones);
    for (const auto& [file, picture] : scene.pictures)
        ok = ok && WritePicture(scene.folder / file, picture);

    const auto object = [&](const std::string& name) { return Model(ObjectFolder(datas, "Community\\" + name), name); };
    const auto signFrames = [](const std::string& prefix, int count, const std::string& word, std::uint32_t a,
                               std::uint32_t b) {
        std::vector<std::pair<std::string, Picture>> frames;
        for (int f = 1; f <= count; ++f) {
            Picture p(64, 16, Opaque(meshkit::Scale(a, 0.35f)));
            // Frame 1 shows the whole word; after it the word is spelled out from the left. EXIT
            // in four frames has all letters lit, then two, three and four. With MY HOME in eleven
            // frames, frame 2 lights 7 * 2 / 11 = 1 letter. Letters are drawn singly because each
            // may have a different colour.
            const int lit = int(word.size()) * f / count;
            for (int k = 0; k < int(word.size()); ++k)
                p.Text(std::string(1, word[std::size_t(k)]), 32 - int(word.size()) * 3 + k * 6, 4, 1,
                       k < lit || f == 1 ? Opaque(f % 2 ? a : b) : Opaque(meshkit::Scale(a, 0.6f)));
            p.Frame(0, 0, 64, 16, 1, Opaque(b));
            frames.emplace_back(Numbered(prefix, f, 3, ".dds"), p);
        }
        return frames;
    };
    // A house with its sign: the player's own.
    const auto house = [](Mesh& h, float x, float z, float w, float ht, std::uint32_t wall, std::uint32_t roof) {
        // Drops any picture still in use, so the sign has to be drawn before this is called. The
        // footprint is a square of side w round (x, z), with door and windows on the side of
        // smaller z.
        h.Plain();
        h.Colour(wall);
        h.Block(x - w / 2, 0, z - w / 2, x + w / 2, ht, z + w / 2);
        h.Colour(roof);
        h.Quad({x - w / 2 - 6, ht, z - w / 2 - 6}, {x + w / 2 + 6, ht, z - w / 2 - 6}, {x + w / 2 + 6, ht + 40, z},
               {x - w / 2 - 6, ht + 40, z});
        h.Quad({x + w / 2 + 6, ht, z + w / 2 + 6}, {x - w / 2 - 6, ht, z + w / 2 + 6}, {x - w / 2 - 6, ht + 40, z},
               {x + w / 2 + 6, ht + 40, z});
        h.Colour(0x603820);
        h.Block(x - 14, 0, z - w / 2 - 1, x + 14, 46, z - w / 2);
        h.Glow(true);
        h.Colour(0xFFF0B0);
        h.Panel(x - w / 2 + 10, ht - 40, x - w / 2 + 34, ht - 16, z - w / 2 - 0.5f);
        h.Panel(x + w / 2 - 34, ht - 40, x + w / 2 - 10, ht - 16, z - w / 2 - 0.5f);
        h.Glow(false);
    };
    Model home = object("myhome");
    home.Frames(signFrames("myhome", 11, "MY HOME", 0xFFD040, 0xFF6030));
    home.m.Glow(true);
    home.m.Colour(0xFFFFFF);
    home.m.Panel(-380, 150, -260, 180, 258);
    home.m.Glow(false);
    house(home.m, -320, 320, 120, 120, 0xF0E0C0, 0xC04030);
    ok = ok && home.Write();
    // A turning advert cube on a pole, and a billboard of five pictures.
    Model cube = object("guanggao1");
    // A bone is listed with its parent's index, -1 for the root, and its place. Bone 1 is put at
    // the cube's centre because that is the point it turns about. The shapes are still given in
    // scene coordinates, so this point and the Translate below must stay the same.
    cube.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 120, 200, 380}});
    cube.m.Colour(0x808088);
    // Drawn before Bone(1), so the pole stays still while the cube turns on it.
    cube.m.Cylinder(120, 380, 0, 170, 3, 3, 8);
    cube.m.Bone(1);
    cube.m.Use(cube.Tex("cube.png", Picture(8, 8, 0xFFFFFFFF)));
    const std::uint32_t faces[4] = {0xE04040, 0x40A0E0, 0xF0C030, 0x50C060};
    for (int k = 0; k < 4; ++k) {
        cube.m.Push();
        cube.m.Translate(120, 200, 380);
        // The turn comes after the Translate, so each face is swung round the cube's own centre
        // and not round the scene's origin.
        cube.m.RotateY(90.0f * float(k));
        cube.m.Glow(true);
        cube.m.Colour(faces[k]);
        cube.m.Panel(-30, -30, 30, 30, -30);
        cube.m.Glow(false);
        cube.m.Pop();
    }
    // The clip's length and the time of one turn are the same number, so the last moment joins the
    // first. The other moving objects keep their two times equal too.
    cube.seconds = 8;
    cube.tracks = {Spin(cube.bones, 1, {0, 1, 0}, 8)};
    ok = ok && cube.Write();
    Model billboard = object("guanggao2");
    std::vector<std::pair<std::string, Picture>> ads;
    const char* const words[5] = {"NEW", "SALE", "SHOP", "HOT", "FUN"};
    for (int f = 1; f <= 5; ++f) {
        Picture p(64, 32);
        p.Gradient(0, 32, Opaque(Mix(0xE04080, 0x4080E0, float(f) / 5)), 0xFF201830);
        p.TextCentred(words[f - 1], 32, 9, 2, 0xFFFFFFFF);
        ads.emplace_back(Numbered("guanggao2", f, 3, ".dds"), p);
    }
    billboard.Frames(ads);
    billboard.m.Glow(true);
    billboard.m.Colour(0xFFFFFF);
    billboard.m.Panel(220, 130, 380, 210, 420);
    billboard.m.Glow(false);
    billboard.m.Plain();
    billboard.m.Colour(0x404048);
    billboard.m.Block(224, 126, 420.5f, 376, 214, 426);
    billboard.m.Block(290, 0, 421, 310, 126, 425);
    ok = ok && billboard.Write();
    // The two merry-go-rounds: one in the square, one at the fountain.
    const auto roundabout = [&](Model& r, float x, float z, float size, std::uint32_t canopy) {
        // Sets the bones itself, so callers must create their Spin track afterwards, as that is
        // built from r.bones. Everything here hangs on bone 1, so platform, canopy, poles and
        // riders turn as one.
        r.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, x, 0, z}});
        r.m.Bone(1);
        r.m.Colour(0xF0F0F0);
        r.m.Cylinder(x, z, 0, 8, size, size, 16);
        r.m.Colour(canopy);
        // Cylinder takes x and z first, then the lower and upper height, then the radius at each.
        // A wide lower and small upper radius make the canopy a cone.
        r.m.Cylinder(x, z, 80, 110, size + 6, 4, 16);
        r.m.Colour(0xE0C060);
        r.m.Cylinder(x, z, 8, 80, 3, 3, 8);
        for (int k = 0; k < 6; ++k) {
            const float a = 6.2831853f * float(k) / 6;
            const float px = x + (size - 10) * std::sin(a), pz = z + (size - 10) * std::cos(a);
            r.m.Colour(0xE0C060);
            r.m.Rod({px, 8, pz}, {px, 80, pz}, 1, 5);
            r.m.Colour(k % 2 ? 0xF0F0F0 : 0x804020);
            r.m.Box(px, 30, pz, 8, 12, 18);
        }
    };
    Model turn1 = object("zhuan1");
    roundabout(turn1, 330, 120, 45, 0xE04060);
    turn1.seconds = 8;
    turn1.tracks = {Spin(turn1.bones, 1, {0, 1, 0}, 8)};
    ok = ok && turn1.Write();
    Model turn2 = object("zhuan2");
    turn2.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 200}});
    // The basin and water stay on the root and do not move; only the column, bowl and jets drawn
    // after Bone(1) turn.
    turn2.m.Bone(0);
    turn2.m.Colour(0xC8C8D0);
    turn2.m.Cylinder(0, 200, 0, 14, 60, 60, 20);
    turn2.m.Glow(true);
    turn2.m.Colour(0x60B0F0);
    turn2.m.Ground(-52, 148, 52, 252, 14.1f);
    turn2.m.Glow(false);
    turn2.m.Bone(1);
    turn2.m.Colour(0xE0E0E8);
    turn2.m.Cylinder(0, 200, 14, 60, 6, 4, 8);
    turn2.m.Cylinder(0, 200, 60, 64, 20, 20, 12);
    turn2.m.Glow(true);
    turn2.m.Colour(0xA0D8FF);
    for (int k = 0; k < 6; ++k) {
        const float a = 6.2831853f * float(k) / 6;
        // Six jets, 60 degrees apart, fall from the bowl's rim area at radius 16 and height 64
        // outwards to radius 40 at height 16, just above the water.
        turn2.m.Rod({16 * std::sin(a), 64, 200 + 16 * std::cos(a)}, {40 * std::sin(a), 16, 200 + 40 * std::cos(a)}, 1.5f, 4);
    }
    turn2.m.Glow(false);
    turn2.seconds = 6;
    turn2.tracks = {Spin(turn2.bones, 1, {0, 1, 0}, 6)};
    ok = ok && turn2.Write();
    // A heart balloon floating over the wedding chapel, a heart sign on it.
    const auto heartShape = [](Mesh& h, float x, float y, float z, float size) {
        // Two balls form the lobes, and a cone with its tip down forms the point. At size 26 the
        // lobes reach 26 to either side and the tip lies 26 below y.
        h.Sphere(x - size * 0.45f, y + size * 0.2f, z, size * 0.55f, size * 0.55f, size * 0.4f, 10, 6);
        h.Sphere(x + size * 0.45f, y + size * 0.2f, z, size * 0.55f, size * 0.55f, size * 0.4f, 10, 6);
        h.Cylinder(x, z, y - size, y + size * 0.2f, 0, size * 0.95f, 12);
    };
    Model heart = object("xin");
    heart.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, -120, 260, 520}});
    heart.m.Bone(1);
    heart.m.Colour(0xF03060);
    heartShape(heart.m, -120, 260, 520, 26);
    heart.seconds = 3;
    heart.tracks = {Bob(heart.bones, 1, 3, 10)};
    ok = ok && heart.Write();
    Model heart2 = object("xin2");
    heart2.m.Glow(true);
    heart2.m.Colour(0xFF7090);
    heartShape(heart2.m, 0, 180, 545, 14);
    heart2.m.Glow(false);
    ok = ok && heart2.Write();
    // The wedding chapel with its bell swinging.
    Model chapel = object("wedding");
    // Bone 1 sits at y = 200, just above the bell that spans 174 to 196, so the bell swings from
    // its top like a hanging one. The chapel itself is drawn before Bone(1) and stays still.
    chapel.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 200, 530}});
    chapel.m.Colour(0xF8F4F0);
    chapel.m.Block(-80, 0, 530, 80, 130, 640);
    chapel.m.Block(-20, 130, 530, 20, 200, 570);
    chapel.m.Colour(0xF0A0B0);
    chapel.m.Quad({-90, 130, 525}, {90, 130, 525}, {90, 170, 585}, {-90, 170, 585});
    chapel.m.Cylinder(0, 550, 200, 250, 26, 0, 4);
    chapel.m.Colour(0xE0C0A0);
    chapel.m.Block(-22, 0, 529, 22, 70, 530);
    chapel.m.Bone(1);
    chapel.m.Colour(0xF0C030);
    chapel.m.Cylinder(0, 529, 174, 196, 10, 5, 10);
    chapel.seconds = 2;
    chapel.tracks = {Swing(chapel.bones, 1, {1, 0, 0}, 2, 20)};
    ok = ok && chapel.Write();
    // Street lamps along the square, their lights stepping through frames.
    for (int i = 1; i <= 2; ++i) {
        Model lamps = object("deng" + std::to_string(i));
        std::vector<std::pair<std::string, Picture>> frames;
        for (int f = 1; f <= 5; ++f) {
            Picture p(16, 16, 0);
            // Frame 1 is the plain pale light. Frames 2 to 5 go from yellow to pink in thirds,
            // since (f - 2) / 3 runs from 0 to 1.
            p.Disc(8, 8, 7.5f, f == 1 ? 0xFFE8E0C0 : Opaque(Mix(0xFFE080, 0xFF60A0, float(f - 2) / 3)), 2);
            frames.emplace_back(Numbered("deng" + std::to_string(i), f, 3, ".dds"), p);
        }
        lamps.Frames(frames);
        const float side = i == 1 ? -1.0f : 1.0f;
        for (int k = 0; k < 3; ++k) {
            const float x = side * 170, z = -80 + 160 * float(k);
            // Must be repeated for every lamp, because the Plain before the previous post dropped
            // the picture. The globe of radius 10 at 118 rests on a post that ends at 108.
            lamps.m.Use(0);
            lamps.m.Glow(true);
            lamps.m.Colour(0xFFFFFF);
            lamps.m.Sphere(x, 118, z, 10, 10, 10, 10, 6);
            lamps.m.Glow(false);
            lamps.m.Plain();
            lamps.m.Colour(0x303038);
            lamps.m.Cylinder(x, z, 0, 108, 2.5f, 2, 8);
            lamps.m.Cylinder(x, z, 0, 6, 8, 7, 8);
        }
        if (i == 2) {
            lamps.seconds = 2;
            // Track and hall are added between Frames and Write: the hall draws with the lamps'
            // picture, and what is added after Write would not reach the file.
            lamps.tracks = {Bob(lamps.bones, 1, 2, 0.01f)};
            FamilyHall(lamps);
        }
        ok = ok && lamps.Write();
    }
    // The way out: a gate with its sign.
    Model exitGate = object("exit");
    exitGate.Frames(signFrames("exit", 4, "EXIT", 0x40FF60, 0xFFFFFF));
    exitGate.m.Glow(true);
    exitGate.m.Colour(0xFFFFFF);
    exitGate.m.Panel(-420, 130, -340, 150, -120);
    exitGate.m.Glow(false);
    exitGate.m.Plain();
    exitGate.m.Colour(0x606070);
    exitGate.m.Block(-430, 0, -118, -420, 160, -110);
    exitGate.m.Block(-340, 0, -118, -330, 160, -110);
    exitGate.m.Block(-430, 126, -119.5f, -330, 154, -118);
    ok = ok && exitGate.Write();
    // A windmill turning on the lawn.
    Model mill = object("fengche");
    mill.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 520, 190, 600}});
    mill.m.Colour(0xE0D0B0);
    mill.m.Cylinder(520, 620, 0, 190, 40, 24, 10);
    mill.m.Colour(0xA04030);
    mill.m.Cylinder(520, 620, 190, 230, 28, 0, 10);
    mill.m.Bone(1);
    mill.m.Colour(0xF0F0F0);
    for (int k = 0; k < 4; ++k) {
        mill.m.Push();
        // The tower's radius at y = 190 is 24, so its front there is z = 620 - 24 = 596 and the
        // sails turn against it. They share x and y with bone 1; the 4 units between them in z do
        // not matter, since the turn is about the z axis.
        mill.m.Translate(520, 190, 596);
        mill.m.RotateZ(90.0f * float(k));
        mill.m.Block(-7, 8, -1, 7, 120, 1);
        mill.m.Pop();
    }
    mill.seconds = 6;
    mill.tracks = {Spin(mill.bones, 1, {0, 0, 1}, 6)};
    ok = ok && mill.Write();
    // Two mascots bouncing by the play zone.
    for (int i = 1; i <= 2; ++i) {
        Model mascot = object("mk" + std::to_string(i));
        const float x = i == 1 ? 180 : 260, z = -40;
        mascot.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, x, 0, z}});
        mascot.m.Bone(1);
        mascot.m.Colour(i == 1 ? 0xF0C040 : 0x60B0F0);
        mascot.m.Sphere(x, 22, z, 18, 22, 16, 12, 8);
        mascot.m.Sphere(x, 52, z, 14, 13, 13, 12, 8);
        mascot.m.Colour(0x202020);
        mascot.m.Sphere(x - 5, 55, z - 12, 2, 2.5f, 1.5f, 6, 4);
        mascot.m.Sphere(x + 5, 55, z - 12, 2, 2.5f, 1.5f, 6, 4);
        mascot.seconds = 1;
        mascot.tracks = {Bob(mascot.bones, 1, 1, 6, float(i) * 0.5f)};
        ok = ok && mascot.Write();
    }
    // The play zone's arch.
    Model play = object("playzone");
    play.Frames(signFrames("playzone", 4, "PLAY", 0xFF60C0, 0xFFFF60));
    play.m.Glow(true);
    play.m.Colour(0xFFFFFF);
    play.m.Panel(170, 110, 290, 140, -60);
    play.m.Glow(false);
    play.m.Plain();
    play.m.Colour(0xF06090);
    play.m.Block(160, 0, -58, 172, 146, -50);
    play.m.Block(288, 0, -58, 300, 146, -50);
    ok = ok && play.Write();
    // A little car driving round the square.
    Model car = object("che");
    // Bone 1 is at the centre of the fountain, not in the car. The car is drawn about 196 units
    // away from it, so turning the bone drives it round in a circle, once in 16 seconds. Its
    // length lies along x, which is the direction of travel at that spot.
    car.SetBones({{"Bip01", -1, 0, 0, 0}, {"Bip01_Body", 0, 0, 0, 200}});
    car.m.Bone(1);
    car.m.Push();
    car.m.Translate(0, 0, 200);
    car.m.Colour(0xE03030);
    car.m.Block(-26, 6, -220, 26, 24, -172);
    car.m.Colour(0xF0F0F0);
    car.m.Block(-20, 24, -210, 20, 38, -184);
    car.m.Colour(0x202020);
    for (const float x : {-24.0f, 20.0f})
        for (const float z : {-214.0f, -180.0f})
            car.m.Block(x, 0, z - 6, x + 4, 12, z + 6);
    car.m.Pop();
    car.seconds = 16;
    car.tracks = {Spin(car.bones, 1, {0, 1, 0}, 16)};
    return ok && car.Write();
}

// ---- The background dancers ------------------------------------------------

std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    // A file that is missing or cannot be opened gives an empty result and no error. The callers
    // below treat empty as absent.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One mesh of several: the parts of each after the first's header.
std::vector<std::uint8_t> MergeMeshes(const std::vector<std::vector<std::uint8_t>>& meshes)
{
    // A mesh starts with 16 bytes of header whose last four are the number of parts, low byte
    // first. Joining meshes of 100 and 200 bytes with 2 and 3 parts gives 16 + 84 + 184 = 284
    // bytes and a count of 5. This depends on parts not referring to their place in the file.
    std::vector<std::uint8_t> out;
    std::uint32_t parts = 0;
    for (const auto& mesh : meshes) {
        // Anything shorter than a header, such as an unreadable file, is passed over. If that
        // leaves nothing, the result is empty and the size test below keeps the count from being
        // written into it.
        if (mesh.size() < 16)
            continue;
        if (out.empty())
            out.assign(mesh.begin(), mesh.begin() + 16);
        parts += std::uint32_t(mesh[12]) | std::uint32_t(mesh[13]) << 8 | std::uint32_t(mesh[14]) << 16 |
                 std::uint32_t(mesh[15]) << 24;
        out.insert(out.end(), mesh.begin() + 16, mesh.end());
    }
    for (int i = 0; i < 4 && out.size() >= 16; ++i)
        out[std::size_t(12 + i)] = std::uint8_t(parts >> (8 * i));
    return out;
}

// The dancers wear the sample figures' garments merged into one mesh each
// (the stage gives a background dancer one part), on copies of the
// figures' skeletons, dancing the figures' dances. The figures are read from
// `figures` (the sample's own "Datas" folder), the dancers written to `datas`.
bool WriteDancers(const fs::path& datas, const fs::path& figures)
{
    const fs::path avatar = datas / "Avatar", motion = datas / "Motion";
    const fs::path figureAvatar = figures / "Avatar", figureMotion = figures / "Motion";
    // Garment number to mesh file name. Should a number appear twice in the table, the later line
    // wins.
    std::map<std::int32_t, std::string> items;
    {
        const std::vector<std::uint8_t> table = ReadAll(figures / "dress.txt");
        std::string line;
        // Runs one step past the end, which stands in for a final newline so that a last line
        // without one is still parsed. The size is tested first, so the byte beyond the end is not
        // read. Carriage returns are dropped, so both kinds of line ending work.
        for (std::size_t i = 0; i <= table.size(); ++i) {
            if (i == table.size() || table[i] == '\n') {
                std::int32_t id = 0;
                DressEntry entry;
                if (CDressTable::ParseLine(line.c_str(), id, entry))
                    items[id] = entry.modelFile;
                line.clear();
            } else if (table[i] != '\r')
                line += char(table[i]);
        }
    }
    const struct {
        const char* name;
        const char* skeleton;
        // Numbers from dress.txt, merged in this order. The first readable mesh also supplies the
        // header of the whole.
        std::vector<std::int32_t> worn;
    } kinds[] = {
        {"changjingnan1", "male.hrc", {900001, 959, 960, 900004, 961, 962}},
        {"changjingnan2", "male.hrc", {900001, 1449, 1450, 1451, 900005, 1452}},
        {"changjingnv1", "female.hrc", {900007, 963, 964, 900010, 965, 966}},
        {"changjingnv2", "female.hrc", {900007, 1454, 1455, 1456, 900011, 1457}},
        {"changjingdj", "male.hrc", {900001, 1459, 1460, 900004, 1462, 1461, 7001}},
    };
    for (const auto& kind : kinds) {
        std::vector<std::vector<std::uint8_t>> meshes;
        for (const std::int32_t id : kind.worn) {
            // A garment missing from the table or the folder is left out and the dancer goes
            // without it. Only a dancer with no garment at all is an error, which is also how a
            // missing dress.txt shows up.
            const auto it = items.find(id);
            if (it != items.end() && fs::exists(figureAvatar / it->second))
                meshes.push_back(ReadAll(figureAvatar / it->second));
        }
        if (meshes.empty()) {
            std::fprintf(stderr, "mkstages: no garments of the sample figures for %s\n", kind.name);
            return false;
        }
        if (!WriteFile(avatar / (std::string(kind.name) + ".msh"), MergeMeshes(meshes)))
            return false;
    }
    const std::pair<const char*, const char*> copies[] = {
        {"male.hrc", "mdance0001_changjing.hrc"},
        {"female.hrc", "wdance0001_changjing.hrc"},
    };
    for (const auto& [from, to] : copies) {
        // Skeletons are copied byte for byte under the dancers' names. Nothing can stand in for
        // them, so a missing one ends the run, unlike a missing dance.
        const std::vector<std::uint8_t> bytes = ReadAll(figureAvatar / from);
        if (bytes.empty()) {
            std::fprintf(stderr, "mkstages: no skeleton %s of the sample figures\n", from);
            return false;
        }
        if (!WriteFile(avatar / to, bytes))
            return false;
    }
    const std::pair<const char*, const char*> dances[] = {
        {"mdance0002.mot", "mdance0002_changjing.mot"},
        {"wdance0001.mot", "wdance0001_changjing.mot"},
        {"mdance0001.mot", "mdance0001_changjing.mot"},
    };
    // Paired with the table above by position: the first entry, mdance0002.mot, falls back to
    // fallback[0], and so on. Reordering either list would give a dancer the wrong dance.
    const auto fallback = mg::SampleDances();
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<std::uint8_t> bytes = ReadAll(figureMotion / dances[i].first);
        if (bytes.empty())
            bytes = mg::WriteMot(fallback[i]);
        if (!WriteFile(motion / dances[i].second, bytes))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program's own name, so one or two arguments are accepted. Wrong usage
    // returns 2, a failed write 1.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: mkstages STAGE_DIR [FIGURES_DIR]\n");
        return 2;
    }
    // The sample figures come from FIGURES_DIR when it is given, so that the
    // stages can be written into a folder of their own.
    const fs::path datas = fs::path(argv[1]) / "Datas";
    // With one argument both paths are the same folder. That works because the dancers' files have
    // names of their own and do not overwrite the figures' files they are made from.
    const fs::path figures = fs::path(argc == 3 ? argv[2] : argv[1]) / "Datas";
    // The steps run left to right and stop at the first failure, leaving whatever was already
    // written in place.
    const bool ok = WriteDanceStages(datas) && WriteRooms(datas) && WriteCommunity(datas) && WriteDancers(datas, figures);
    return ok ? 0 : 1;
}
