// Writes the look of the note field into STAGE_DIR/Datas: in "NoteImage" the
// note skins (a ".dgn" of three picture animations each: targets, notes,
// target presses), each also in the "_down" form of the slant field, the
// two ShowTime sets and the lane boards; in "Effect" the hit-effect sets
// (".dge" files of 21 picture animations) and the ShowTime hit.
#include "platform/Image.h"
#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

using namespace paint;

namespace {

constexpr float kPi = 3.14159265f;

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mknoteskins", path, bytes);
}

// Every line, the last one too, ends in carriage return and line feed. The lists depend on line
// positions, so an empty string still gives its own line, and an empty list gives an empty file.
std::vector<std::uint8_t> Lines(const std::vector<std::string>& lines)
{
    std::vector<std::uint8_t> bytes;
    for (const std::string& line : lines) {
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

// One folder of pictures and the animations that list them. Equal pictures
// are stored once and named by every animation that shows them.
class PictureFolder {
public:
    // Nothing is written until the first Animation call. One object should serve for all
    // animations of a folder: a second one on the same name would start again at p0.png and
    // overwrite the first one's pictures.
    PictureFolder(std::filesystem::path root, std::string name) : m_root(std::move(root)), m_name(std::move(name)) {}

    // Writes the frames and "<name>\<animation>.an"; the animation's path
    // as the lists name it.
    std::string Animation(const std::string& animation, const std::vector<platform::Image>& frames)
    {
        // One line per frame in the order given, so line n of the animation is frame n even when
        // several lines name the same picture.
        std::vector<std::string> lines;
        for (const platform::Image& frame : frames) {
            // The encoded bytes serve both as the file's content and as the key that finds equal
            // pictures, so two frames share a file only when their encodings match byte for byte.
            std::vector<std::uint8_t> png = platform::EncodePng(frame);
            auto it = m_stored.find(png);
            if (it == m_stored.end()) {
                // The map's size before the insert is the next unused number: with p0.png and
                // p1.png stored, a new picture becomes p2.png.
                const std::string file = "p" + std::to_string(m_stored.size()) + ".png";
                // After a failed write m_ok stays false and the && skips all later writes of this
                // folder, while names are still handed out as if all were well.
                m_ok = m_ok && WriteFile(m_root / m_name / file, png);
                // The bytes are moved into the map, so this has to come after the write that uses
                // them.
                it = m_stored.emplace(std::move(png), file).first;
            }
            lines.push_back(it->second);
        }
        m_ok = m_ok && WriteFile(m_root / m_name / (animation + ".an"), Lines(lines));
        // The path is returned even after a failed write; callers learn of the failure from Ok().
        // The backslash is part of the text format, so it is not built with std::filesystem.
        return m_name + "\\" + animation + ".an";
    }
    // Meant to be asked after the last Animation call, since it sums up all writes made so far.
    bool Ok() const { return m_ok; }

private:
    std::filesystem::path m_root;
    std::string m_name;
    // Picture bytes to file name, shared by all animations of this folder but not between folders.
    std::map<std::vector<std::uint8_t>, std::string> m_stored;
    bool m_ok = true;
};

// ---------------------------------------------------------------- notes

constexpr int kNoteSize = 64;
// Height of both the body tile and the end cap. It holds two whole periods of BodyShader's 16-row
// bands; a height that is no multiple of 16 would show a seam between stacked tiles.
constexpr int kCapHeight = 32;

// Key lanes 0..3 are left, down, up and right; the arrow is drawn pointing
// up and turned clockwise by this much.
constexpr float kLaneAngle[4] = {-kPi / 2, kPi, 0, kPi / 2};

// Picks both the outline in LaneShape and the way DrawNote and DrawTarget paint it. Arrow, Neon
// and Crystal share one outline; Orb and Neon have painting branches of their own.
enum class Style { Arrow, Chunky, Orb, Neon, Crystal };

// One look of the note field. The name becomes the folder and the ".dgn" file, so it must be
// unique among all skins, which are written at the same time.
struct Skin {
    const char* name;
    Style style;
    // Colours as 0xRRGGBB, one for each kind of note. The longNote colour serves the long note's
    // start, its body and its end cap, so the three parts match.
    std::uint32_t beat, eighth, sixteenth, longNote, marked;
    bool sparkles; // the ShowTime sets glitter
};

// Each entry becomes one job in main, which keeps references to these elements while the threads
// run; the array therefore has to live as long as the program.
const Skin kSkins[] = {
    {"note_image5", Style::Arrow, 0xFF3A5A, 0x3A7CFF, 0xFFD23A, 0x3AE07A, 0x9A3AFF, false},
    {"note_image6", Style::Chunky, 0xFF7A2A, 0x2AC8C0, 0xB8F03A, 0xFF5AC8, 0x7A3AFF, false},
    {"note_image8", Style::Orb, 0xE83AC8, 0x3AB4FF, 0xFFC83A, 0x5AE8A0, 0x8A2AE8, false},
    {"note_image9", Style::Neon, 0xFF3A9A, 0x3AD8FF, 0xA0FF3A, 0xFFA03A, 0xC03AFF, false},
    {"note_image10", Style::Crystal, 0x8AD0FF, 0xC08AFF, 0x8AFFD0, 0xFFB0D8, 0x6A3AC8, false},
};
const Skin kShowTime = {"note_image_showtime", Style::Arrow, 0xFFC020, 0xFFD860, 0xFFA818, 0xFF8A20, 0xC05AFF, true};
const Skin kShowTimeEnding = {"note_image_showtime1", Style::Arrow, 0xF4F4FF, 0xE0E8F8, 0xFFF4E0, 0xF0F0F0, 0xD0C0FF,
                              true};

const Vec kCentre{kNoteSize / 2.0f, kNoteSize / 2.0f};

// The note's outline in its lane, used for notes and targets alike so that a note covers its
// target exactly. At size 27 the tip is 27 from the centre, and the widest outline of 3.2 ends at
// 30.2, still inside the 32 to the picture's edge.
Sdf LaneShape(Style style, int lane)
{
    const float angle = kLaneAngle[lane];
    switch (style) {
    case Style::Chunky:
        // A smaller arrow of 21 widened by 4 on all sides: the limbs get thicker while the tip
        // stays at about 25.
        return Grown(Placed(Polygon(ArrowCorners()), kCentre, 21, angle), 4);
    case Style::Orb:
        // The circle is the same in all lanes, so the orb's drawing code has to add an arrow to
        // show the direction.
        return Circle(kCentre, 25);
    default:
        return Placed(Polygon(ArrowCorners()), kCentre, 27, angle);
    }
}

// The light comes from the top left; a raised edge facing it is lit.
float Bevel(const Sdf& shape, Vec p, float d, float width)
{
    // Distances are negative inside the shape. Deeper than `width` there is no bevel, and the
    // slope need not be worked out.
    if (-d >= width)
        return 0;
    const Vec s = Slope(shape, p);
    // At an edge facing the top left the slope is about (-0.7071, -0.7071), which gives 1 at the
    // rim and 0.5 half way in, at d = -2.25 for a width of 4.5. An edge facing the bottom right
    // gives the same values negative, which darkens it.
    return (-s.x - s.y) * 0.7071f * (1 + d / width);
}

// The arrow's own coordinates of a pixel: u across, v along (tip at -1).
Vec Local(Vec p, int lane)
{
    // Turns the pixel back by the lane's angle, so one pattern serves all four lanes. In lane 3,
    // at a quarter turn, the pixel 27 to the right of the centre becomes (0, -1), the tip. The 27
    // has to match the arrow size in LaneShape.
    const float a = kLaneAngle[lane], cs = std::cos(a), sn = std::sin(a);
    const float x = (p.x - kCentre.x) / 27, y = (p.y - kCentre.y) / 27;
    return {x * cs + y * sn, -x * sn + y * cs};
}

void Sparkle(Canvas& c, Vec at, float size, float alpha)
{
    const Sdf star = Star(at, 4, size, size * 0.22f, 0);
    c.Glow(star, Rgb(0xFFFFFF, alpha * 0.6f), size * 0.6f);
    c.Fill(star, Rgb(0xFFFFFF, alpha));
}

// The body of a note: its colour with bevel light, a gloss and bands that
// move with the animation step.
Shader NoteShader(const Sdf& shape, Colour colour, int lane, int step, Style style)
{
    // The shader is returned and outlives this call, so it captures by value; the shape and colour
    // parameters would be gone if it held references.
    return [=](Vec p, float d) {
        const Vec l = Local(p, lane);
        // Light falls from 1.12 at the top row to 0.84 at the bottom, in screen coordinates, so it
        // stays the same in all lanes.
        float shade = 1.12f - 0.28f * (p.y / kNoteSize);
        if (style == Style::Chunky) {
            // Candy stripes across the screen.
            const float band = 0.5f + 0.5f * std::cos(2 * kPi * ((p.x + p.y) / 14.0f - float(step) / 4));
            // The stripes repeat every 14 units of x + y, and each step moves them a quarter of
            // that, so step 3 leads back to step 0 without a jump. The factor runs from 0.86 to
            // 1.08.
            shade *= 0.86f + 0.22f * band;
        } else if (style == Style::Crystal) {
            // Two facets either side of the arrow's spine.
            shade *= l.x < 0 ? 1.12f : 0.86f;
            // The minus before the step makes these faint bands run away from the tip, against the
            // direction of the chevrons below.
            shade *= 0.95f + 0.1f * std::cos(2 * kPi * (l.y * 0.8f - float(step) / 4));
        } else {
            // Chevrons flowing towards the tip.
            const float band = 0.5f + 0.5f * std::cos(2 * kPi * (1.4f * (l.y + 0.6f * std::fabs(l.x)) + float(step) / 4));
            // A growing step has to be made up by a smaller l.y for the same phase, so the bands
            // move towards the tip at -1. Four steps are one full period.
            shade *= 0.88f + 0.2f * band;
        }
        // Added rather than multiplied, so the rim is lit or darkened by the same amount on a
        // bright band as on a dark one.
        shade += 0.45f * Bevel(shape, p, d, 4.5f);
        Colour c = Bright(colour, shade);
        // The gloss sits at about (23, 19) on the screen whatever the lane, to agree with the
        // light from the top left. It mixes in at most 45 percent white.
        const float gx = p.x - kNoteSize * 0.36f, gy = p.y - kNoteSize * 0.30f;
        const float gloss = std::exp(-(gx * gx + gy * gy) / (2 * 9.0f * 9.0f));
        return Lerp(c, Rgb(0xFFFFFF), 0.45f * gloss);
    };
}

// One note picture of a skin in a lane.
platform::Image DrawNote(const Skin& skin, std::uint32_t rgb, int lane, int step, bool marked = false)
{
    // The layers are painted from the back: glow, dark outline, body, then marks on top. Changing
    // the order would hide the smaller shapes under the grown ones. `step` runs 0 to 3 and moves
    // the pattern only, never the outline.
    Canvas c(kNoteSize, kNoteSize);
    const Colour colour = Rgb(rgb);
    const Sdf shape = LaneShape(skin.style, lane);
    const Colour dark = Rgb(0x0C0C18);
    switch (skin.style) {
    case Style::Orb: {
        c.Glow(shape, WithAlpha(colour, 0.5f), 6);
        c.Fill(Grown(shape, 2.5f), dark);
        c.Fill(shape, [&](Vec p, float d) {
            // 0 at the centre and 1 at the rim, so the brightness before the bevel falls from 1.25
            // to 0.70 and the disc looks round.
            const float r = std::hypot(p.x - kCentre.x, p.y - kCentre.y) / 25;
            Colour body = Bright(colour, 1.25f - 0.55f * r * r + 0.4f * Bevel(shape, p, d, 4));
            // A highlight that circles the orb step by step.
            const float a = float(step) * kPi / 2 + float(lane);
            // The highlight runs 14 pixels from the centre, a quarter turn each step. Adding the
            // lane number as radians keeps the four lanes from moving in unison.
            const float hx = p.x - (kCentre.x + 14 * std::cos(a)), hy = p.y - (kCentre.y + 14 * std::sin(a));
            return Lerp(body, Rgb(0xFFFFFF), 0.35f * std::exp(-(hx * hx + hy * hy) / 40));
        });
        const Sdf glyph = Placed(Polygon(ArrowCorners()), kCentre, 14, kLaneAngle[lane]);
        c.Fill(Grown(glyph, 2), WithAlpha(dark, 0.8f));
        c.Fill(glyph, Rgb(0xFFFFFF));
        break;
    }
    case Style::Neon: {
        // The pulse over the four steps is 1, 0.7, 0.4, 0.7. It scales the glow alone; the tube
        // itself keeps its brightness, so the note stays readable at the dimmest step.
        const float pulse = 0.7f + 0.3f * std::cos(float(step) * kPi / 2);
        const Sdf stroke = [shape](Vec p) { return std::fabs(shape(p) + 2) - 2.2f; };
        c.Fill(shape, WithAlpha(colour, 0.28f));
        c.Glow(stroke, WithAlpha(colour, 0.85f * pulse), 7);
        c.Fill(stroke, Lerp(colour, Rgb(0xFFFFFF), 0.55f));
        break;
    }
    // Arrow, Chunky and Crystal. The dark shape reaches 3.2 beyond the body and the light one 1.3,
    // so a dark rim of 1.9 stays visible around a light one.
    default:
        c.Glow(shape, WithAlpha(colour, 0.55f), 5);
        c.Fill(Grown(shape, 3.2f), dark);
        c.Fill(Grown(shape, 1.3f), Rgb(0xF8F8FF, 0.95f));
        c.Fill(shape, NoteShader(shape, colour, lane, step, skin.style));
        break;
    }
    if (marked) {
        // Warning stripes over the body: this note is played the other way.
        c.Fill(Grown(shape, -3), [&](Vec p, float) {
            // A band value below 1 paints a dark stripe; the other half has alpha 0, which lets
            // the note's own colour show. The stripes stop 3 pixels inside the edge, so the bevel
            // at the rim remains.
            const float band = std::fmod(std::fabs((p.x - p.y) / 9.0f + float(step) / 2.0f), 2.0f);
            return band < 1 ? Rgb(0x120818, 0.85f) : Rgb(0xFFE040, 0.0f);
        });
        // Painted after the stripes, since otherwise they would run across the dot.
        const Sdf dot = Circle(kCentre, 5);
        c.Fill(Grown(dot, 2), dark);
        c.Fill(dot, Rgb(0xFFFFFF));
    }
    if (skin.sparkles) {
        // The glitter circles at radius 17, a quarter turn each step, and starts 0.9 radians
        // further on for each lane, so the four lanes do not flash at the same place.
        const float a = float(step) * kPi / 2 + float(lane) * 0.9f;
        Sparkle(c, {kCentre.x + 17 * std::cos(a), kCentre.y + 17 * std::sin(a)}, 7, 0.95f);
    }
    return c.ToImage();
}

// The reverse-key overlay: two arrows chasing round the note, turned by the
// step of eight.
platform::Image DrawReverseOverlay(int step)
{
    // The two arrows lie half a turn apart, so step 4 looks like step 0 with the arrows in each
    // other's place.
    Canvas c(kNoteSize, kNoteSize);
    const float turn = float(step) * kPi / 4;
    for (int half = 0; half < 2; ++half) {
        const float a0 = turn + float(half) * kPi;
        const Sdf arc = [=](Vec p) {
            const float dx = p.x - kCentre.x, dy = p.y - kCentre.y;
            float a = std::atan2(dy, dx) - a0;
            // atan2 gives no less than -pi, and a0 reaches 2.75 pi at step 7, so the difference
            // can be -3.75 pi. One added turn would not always be enough, hence the loop.
            while (a < 0)
                a += 2 * kPi;
            const float ring = std::fabs(std::hypot(dx, dy) - 27) - 2.2f;
            // Within 2.2 radians of its start the arc is a plain ring 4.4 wide. Beyond it the
            // distance is forced to at least 3, more than the 1.5 the outline grows by, so the
            // outline cannot run on round the circle.
            return a < 2.2f ? ring : std::max(ring, 3.0f + (a - 2.2f) * 20);
        };
        const float tip = a0 + 2.2f;
        const Vec at{kCentre.x + 27 * std::cos(tip), kCentre.y + 27 * std::sin(tip)};
        // The head is defined pointing up and is turned to the ring's tangent. At tip = 0, the
        // rightmost point, a turn of pi makes it point down, which is clockwise on the screen, the
        // way the arc runs.
        const Sdf head = Placed(Polygon({{0, -1}, {0.9f, 0.6f}, {-0.9f, 0.6f}}), at, 7, tip + kPi);
        const Sdf both = Union(arc, head);
        c.Glow(both, Rgb(0xFF8A20, 0.7f), 5);
        c.Fill(Grown(both, 1.5f), Rgb(0x201000));
        c.Fill(both, Rgb(0xFFE080));
    }
    return c.ToImage();
}

// A target: the lane's shape in grey glass, brighter on the blink step.
platform::Image DrawTarget(const Skin& skin, int lane, bool lit, float flash = 0, float ringGrowth = -1)
{
    // Serves both the resting targets and the press animation. `flash` from 0 to 1 takes the glass
    // from dark blue to nearly white; a negative `ringGrowth` means no ring, while 0 is a ring
    // right on the edge.
    Canvas c(kNoteSize, kNoteSize);
    const Sdf shape = LaneShape(skin.style, lane);
    const Colour edge = lit ? Rgb(0xFFFFFF) : Rgb(0xA8B0C8);
    if (ringGrowth >= 0) {
        const Sdf ring = [shape, ringGrowth](Vec p) { return std::fabs(shape(p) - ringGrowth) - 1.6f; };
        c.Glow(ring, Rgb(0xFFFFFF, 0.7f * (1 - ringGrowth / 9)), 5);
        c.Fill(ring, Rgb(0xFFFFFF, 1 - ringGrowth / 9));
    }
    if (lit)
        c.Glow(shape, Rgb(0xC0E0FF, 0.45f), 5);
    if (skin.style == Style::Neon) {
        // The neon skin's targets are tubes of light too.
        const Sdf stroke = [shape](Vec p) { return std::fabs(shape(p) + 2) - 2.2f; };
        c.Fill(shape, Lerp(Rgb(0x283048, 0.3f), Rgb(0xE8F4FF, 0.9f), flash));
        c.Glow(stroke, Rgb(0x8CC8FF, lit ? 0.7f : 0.35f), 6);
        c.Fill(stroke, edge);
        // Leaves early because the dark backing and solid rim below would cover the see-through
        // tube.
        return c.ToImage();
    }
    // Widest first: the dark backing shows 1.6 pixels outside the edge colour, and the glass then
    // covers the middle.
    c.Fill(Grown(shape, 3), Rgb(0x080810, 0.9f));
    c.Fill(Grown(shape, 1.4f), edge);
    const Colour glass = Lerp(Rgb(0x283048, 0.55f), Rgb(0xE8F4FF, 0.95f), flash);
    c.Fill(shape, [&](Vec p, float d) {
        const float light = 1 + 0.5f * Bevel(shape, p, d, 4);
        return Bright(glass, light * (1.1f - 0.25f * p.y / kNoteSize));
    });
    if (skin.style == Style::Orb) {
        // The orb's circle looks alike in all lanes, so the small arrow alone tells which key the
        // target stands for.
        const Sdf glyph = Placed(Polygon(ArrowCorners()), kCentre, 14, kLaneAngle[lane]);
        c.Fill(Grown(glyph, 1.5f), Rgb(0x080810, 0.8f));
        c.Fill(glyph, WithAlpha(edge, 0.9f));
    }
    return c.ToImage();
}

// A long note's far end: the body's width closed by a round cap below.
constexpr float kBodyHalf = 19;

// A rectangle 38 wide between two rows; either row may lie outside the picture to keep the end
// from being drawn.
Sdf BodyShape(float top, float bottom)
{
    return Box({kNoteSize / 2.0f, (top + bottom) / 2}, {kBodyHalf, (bottom - top) / 2}, 0);
}

Shader BodyShader(Colour colour, int step)
{
    // Copies colour and step, because the shader is used after this function has returned.
    return [=](Vec p, float) {
        // Diagonal bands that repeat every 16 rows, so tiles meet seamlessly.
        const float band = 0.5f + 0.5f * std::cos(2 * kPi * ((p.y - p.x * 0.5f) / 16.0f + float(step) / 4));
        // 0 on the middle line and 1 at the side, so the brightness factor falls from 1.15 to 0.80
        // and the body looks rounded.
        const float across = std::fabs(p.x - kNoteSize / 2.0f) / kBodyHalf;
        return WithAlpha(Bright(colour, (0.78f + 0.22f * band) * (1.15f - 0.35f * across * across)), 0.88f);
    };
}

platform::Image DrawBodyTile(const Skin& skin, int step)
{
    Canvas c(kNoteSize, kCapHeight);
    const Colour colour = Rgb(skin.longNote);
    // The body runs 4 rows past the picture at both ends. The outline of 2.5 would otherwise close
    // the tile at top and bottom and draw a bar across every joint.
    const Sdf body = BodyShape(-4, kCapHeight + 4);
    c.Fill(Grown(body, 2.5f), Rgb(0x0C0C18, 0.9f));
    c.Fill(body, BodyShader(colour, step));
    return c.ToImage();
}

platform::Image DrawEndCap(const Skin& skin, int step)
{
    Canvas c(kNoteSize, kCapHeight);
    const Colour colour = Rgb(skin.longNote);
    // The circle's centre is at row 32 - 19 - 4 = 9 and its lowest point at row 28, which leaves 4
    // rows for the outline. The straight part starts above the picture, so it joins the body tile
    // without an edge.
    const Sdf cap = Union(BodyShape(-4, kCapHeight - kBodyHalf - 4), Circle({kNoteSize / 2.0f, kCapHeight - kBodyHalf - 4}, kBodyHalf));
    c.Glow(cap, WithAlpha(colour, 0.4f), 4);
    c.Fill(Grown(cap, 2.5f), Rgb(0x0C0C18, 0.9f));
    c.Fill(cap, BodyShader(colour, step));
    return c.ToImage();
}

// The position in each vector is the frame number in its animation, so the order in which DrawSkin
// fills them is part of the format.
struct SkinPictures {
    std::vector<platform::Image> targets, notes, presses;
};

SkinPictures DrawSkin(const Skin& skin)
{
    // Targets come as dark and lit pairs by lane: lane 2 lit is frame 2 * 2 + 1 = 5, eight frames
    // in all.
    SkinPictures s;
    for (int lane = 0; lane < 4; ++lane)
        for (int lit = 0; lit < 2; ++lit)
            s.targets.push_back(DrawTarget(skin, lane, lit != 0));
    // Notes by row of 16: beats, end caps, long starts, bodies, eighths,
    // sixteenths, marked notes, then the reverse-key overlay.
    s.notes.resize(132);
    // Seven kinds of 16 pictures fill frames 0 to 111 and the overlay takes the 20 from 112 to
    // 131, which makes up the 132 slots.
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 4; ++step) {
            // The slot within a kind's 16. Lane 2 at step 1 is slot 9, so its eighth note is frame
            // 64 + 9 = 73.
            const int i = 4 * lane + step;
            s.notes[std::size_t(i)] = DrawNote(skin, skin.beat, lane, step);
            // Caps and bodies look the same in all lanes, yet each lane needs its own frames.
            // PictureFolder stores the equal pictures once, so the repeats cost only lines in the
            // list.
            s.notes[std::size_t(16 + i)] = DrawEndCap(skin, step);
            s.notes[std::size_t(32 + i)] = DrawNote(skin, skin.longNote, lane, step);
            s.notes[std::size_t(48 + i)] = DrawBodyTile(skin, step);
            s.notes[std::size_t(64 + i)] = DrawNote(skin, skin.eighth, lane, step);
            s.notes[std::size_t(80 + i)] = DrawNote(skin, skin.sixteenth, lane, step);
            s.notes[std::size_t(96 + i)] = DrawNote(skin, skin.marked, lane, step, true);
        }
    // Twenty frames from eight steps: the sequence 0 to 7 runs twice and then goes on from 0 to 3.
    for (int i = 112; i < 132; ++i)
        s.notes[std::size_t(i)] = DrawReverseOverlay((i - 112) % 8);
    // Five frames a lane: the flash falls 1, 0.8, 0.6, 0.4, 0.2 while the ring moves out 0, 2, 4,
    // 6, 8 pixels. Lane 3 starts at frame 15.
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 5; ++step)
            s.presses.push_back(DrawTarget(skin, lane, true, 1 - float(step) / 5, float(step) * 2));
    return s;
}

std::vector<platform::Image> Flipped(const std::vector<platform::Image>& pictures)
{
    std::vector<platform::Image> out;
    for (const platform::Image& p : pictures)
        out.push_back(FlippedVertically(p));
    return out;
}

// A skin's ".dgn" and its pictures; the "_down" form holds the same
// pictures upside down, because the slant field is seen through a camera
// whose up is the field's downward direction.
bool WriteSkin(const std::filesystem::path& folder, const Skin& skin)
{
    // Drawn once and used for both forms, so the upright and the flipped pictures cannot differ in
    // anything else.
    const SkinPictures pictures = DrawSkin(skin);
    bool ok = true;
    for (bool down : {false, true}) {
        const std::string name = std::string(skin.name) + (down ? "_down" : "");
        // A new folder object for each form, so each starts its numbering at p0.png in a directory
        // of its own.
        PictureFolder files(folder, name);
        const auto form = [&](const std::vector<platform::Image>& p) { return down ? Flipped(p) : p; };
        // The order target, note, press is the order of the lines in the ".dgn". A braced list is
        // evaluated from left to right, so the picture numbers come out the same on every build.
        const std::vector<std::string> lines = {files.Animation("target", form(pictures.targets)),
                                                files.Animation("note", form(pictures.notes)),
                                                files.Animation("press", form(pictures.presses))};
        // The ".dgn" is written last and only if all its pictures were, so a failure does not
        // leave a new list that names absent files.
        ok = ok && files.Ok() && WriteFile(folder / (name + ".dgn"), Lines(lines));
    }
    return ok;
}

// ---------------------------------------------------------------- boards

constexpr int kBoardWidth = 315, kBoardHeight = 600;
// Colours of the four hit beams by lane; WriteBoards numbers their files from 1, so lane 0 is
// "notes_board_click1.png".
constexpr std::uint32_t kLaneLight[4] = {0xFF5AA8, 0x4AC0FF, 0x6AF08A, 0xFFC84A};

// The flat board: four lanes of dark glass under the targets and a rail
// beside them.
platform::Image DrawFlatBoard()
{
    // The width of 315 is four lanes of 69, ending at 276, and a rail of 39. The target row's band
    // reaches from row 44 to 124 and is strongest, at 35 percent, in the middle at row 84.
    Canvas c(kBoardWidth, kBoardHeight);
    c.Fill(Box({kBoardWidth / 2.0f, kBoardHeight / 2.0f}, {kBoardWidth / 2.0f, kBoardHeight / 2.0f}, 0),
           [](Vec p, float) {
               // Integer division gives 0 to 3 for the lanes and 4 for the rail from x = 276 on.
               const int lane = std::min(int(p.x) / 69, 4);
               const float inLane = std::fmod(p.x, 69.0f);
               float shade = 0.9f + 0.1f * std::cos((inLane - 34.5f) / 34.5f * kPi / 2);
               Colour base = lane < 4 ? Lerp(Rgb(0x101838), Rgb(0x080C1C), p.y / kBoardHeight)
                                      : Lerp(Rgb(0x1A1030), Rgb(0x0C0818), p.y / kBoardHeight);
               base = Bright(base, shade);
               // Set after the colours are mixed and brightened, so the whole board has one
               // opacity, apart from the band blended in next.
               base.a = 0.82f;
               // The target row's band.
               if (p.y > 44 && p.y < 124)
                   base = Lerp(base, Rgb(0x304C8C, 0.86f), 0.35f * std::sin((p.y - 44) / 80 * kPi));
               return base;
           });
    for (int k = 0; k <= 4; ++k) {
        // The first line is centred at 1 rather than -0.5, so its full width of 2 lies inside the
        // picture; the others straddle the lane borders, such as 68.5 for the first.
        const float x = float(k * 69) - (k == 0 ? -1.0f : 0.5f);
        c.Fill(Box({x, kBoardHeight / 2.0f}, {1.0f, kBoardHeight / 2.0f}, 0), Rgb(k == 0 || k == 4 ? 0x8CB4FF : 0x4C6CA8, 0.8f));
    }
    // Beat marks on the rail.
    for (int y = 20; y < kBoardHeight; y += 40)
        c.Fill(Box({296, float(y)}, {y % 160 == 20 ? 12.0f : 6.0f, 1.5f}, 1), Rgb(0x8C7CD0, 0.7f));
    c.Fill(Box({kBoardWidth - 1.5f, kBoardHeight / 2.0f}, {1.5f, kBoardHeight / 2.0f}, 0), Rgb(0x6C5CB0, 0.8f));
    return c.ToImage();
}

// The slant boards scroll: the lanes with a beat line every 75 pixels, and
// a layer of light chevrons every 100, both repeating over 600.
platform::Image DrawSlantBoard(bool chevrons)
{
    // Both layers have to wrap at the picture's height: 600 is 8 beat lines of 75 and 6 chevrons
    // of 100. A spacing that does not divide 600 would show a jump at each repeat.
    Canvas c(kBoardWidth, kBoardHeight);
    c.Fill(Box({kBoardWidth / 2.0f, kBoardHeight / 2.0f}, {kBoardWidth / 2.0f, kBoardHeight / 2.0f}, 0),
           [&](Vec p, float) {
               if (chevrons) {
                   // 138 is the middle of the four lanes. Away from it the phase runs ahead, up to
                   // 48 rows at the left edge, so the line lies higher there and the chevron
                   // points down the picture.
                   const float v = std::fmod(p.y + std::fabs(p.x - 138) * 0.35f, 100.0f);
                   const float a = v < 10 ? 0.35f * (1 - std::fabs(v - 5) / 5) : 0;
                   // Alpha 0 past x = 276 keeps the rail free of chevrons, and between the lines
                   // it lets the layer below show.
                   return Rgb(0x9CC8FF, p.x < 276 ? a : 0);
               }
               const float inLane = std::fmod(p.x, 69.0f);
               Colour base = Bright(Rgb(0x0E1634), 0.9f + 0.12f * std::cos((inLane - 34.5f) / 34.5f * kPi / 2));
               base.a = p.x < 276 ? 0.8f : 0.6f;
               // Rows since the last beat line; the first 2.5 rows of each 75 are tinted.
               const float beat = std::fmod(p.y, 75.0f);
               if (beat < 2.5f)
                   base = Lerp(base, Rgb(0x5C7CC8, 0.85f), 0.7f);
               if (inLane < 1.5f || inLane > 67.5f)
                   base = Lerp(base, Rgb(0x6C8CD8, 0.9f), 0.8f);
               return base;
           });
    return c.ToImage();
}

// The single-column board: one arm of the cross, its far end fading.
platform::Image DrawColumnBoard()
{
    constexpr int w = 80, h = 300;
    Canvas c(w, h);
    c.Fill(Box({w / 2.0f, h / 2.0f}, {w / 2.0f - 2, h / 2.0f}, 6), [&](Vec p, float d) {
        Colour base = Lerp(Rgb(0x182450), Rgb(0x0A0E24), p.y / h);
        // Opacity is 0.85 down to the last 80 rows and then falls evenly to 0: 40 rows from the
        // end it is 0.425.
        base.a = 0.85f * std::min(1.0f, (h - p.y) / 80);
        // The rim, the outer 2.5 pixels, takes the same alpha as the glass so that it fades away
        // with it.
        return d > -2.5f ? Rgb(0x8CB4FF, base.a) : base;
    });
    return c.ToImage();
}

// The light of a hit (and, in red, of a miss) rising from the target row.
platform::Image DrawLaneBeam(std::uint32_t rgb)
{
    constexpr int w = 32, h = 540;
    Canvas c(w, h);
    c.Fill(Box({w / 2.0f, h / 2.0f}, {w / 2.0f, h / 2.0f}, 0), [&](Vec p, float) {
        // From -1 at the left side to 1 at the right; with the factor 3 in the exponent the light
        // has dropped to about 5 percent at either side.
        const float across = (p.x - w / 2.0f) / (w / 2.0f);
        // Full strength over the first 80 rows, then a decay by a factor of e every 170 rows, so
        // about 37 percent is left at row 250.
        const float fall = p.y < 80 ? 1.0f : std::exp(-(p.y - 80) / 170);
        return Rgb(rgb, std::exp(-across * across * 3) * fall);
    });
    c.Fill(Box({w / 2.0f, 40}, {w / 2.0f - 4, 36}, 12), Rgb(0xFFFFFF, 0.35f));
    return c.ToImage();
}

bool WriteBoards(const std::filesystem::path& folder)
{
    const auto png = [&](const char* name, const platform::Image& image) {
        return WriteFile(folder / name, platform::EncodePng(image));
    };
    // The && chain stops at the first failure, and the pictures after it are neither drawn nor
    // written.
    bool ok = png("notes_board1.png", DrawFlatBoard()) && png("notes_board2.png", DrawSlantBoard(false)) &&
              png("notes_board3.png", DrawSlantBoard(true)) && png("notes_board.png", DrawColumnBoard()) &&
              png("notes_board_miss.png", DrawLaneBeam(0xFF2A2A));
    for (int k = 0; k < 4 && ok; ++k)
        ok = png(("notes_board_click" + std::to_string(k + 1) + ".png").c_str(), DrawLaneBeam(kLaneLight[k]));
    return ok;
}

// ---------------------------------------------------------------- effects

enum class Particle { Dot, Star, Heart, Petal, Flame, Diamond };

// One hit-effect set. The name is both the folder and the ".dge" file. The lane colours also tint
// the parts that belong to no lane: the first one the glow and the hold end, the second the spark
// and the mark effect, the third the star.
struct Theme {
    const char* name;
    std::uint32_t lanes[4];
    Particle particle;
};

// The eight sets the rooms' note-skin values choose from.
const Theme kThemes[] = {
    {"game_eft_2", {0x4AA8FF, 0x4AA8FF, 0x4AA8FF, 0x4AA8FF}, Particle::Dot},
    {"game_eft_5", {0xFFD84A, 0xFFE88A, 0xFFE88A, 0xFFD84A}, Particle::Star},
    {"game_eft_8", {0xFF6AB0, 0xFF8AC8, 0xFF8AC8, 0xFF6AB0}, Particle::Heart},
    {"game_eft_9", {0x7AE85A, 0xB0F05A, 0xB0F05A, 0x7AE85A}, Particle::Petal},
    {"game_eft_10", {0xFF7A2A, 0xFFA83A, 0xFFA83A, 0xFF7A2A}, Particle::Flame},
    {"game_eft_11", {0x8AE8FF, 0xC0F4FF, 0xC0F4FF, 0x8AE8FF}, Particle::Diamond},
    {"game_eft_12", {0xB06AFF, 0xD08AFF, 0xD08AFF, 0xB06AFF}, Particle::Star},
    {"game_eft_13", {0xFF4A6A, 0xFFD84A, 0x5AE87A, 0x4AA8FF}, Particle::Dot},
};
// Kept out of kThemes because it gets an animation only and no ".dge" list.
const Theme kShowTimeHit = {"Eft_SHOWTIME", {0xFFC830, 0xFFC830, 0xFFC830, 0xFFC830}, Particle::Star};

// The shapes are defined about the origin at a size near 1 and then placed. Not all of them use
// the angle: a flame stays upright, a dot looks the same in any turn, and a heart takes 0.3 of it,
// so it sways instead of tumbling.
Sdf ParticleShape(Particle kind, Vec at, float size, float angle)
{
    switch (kind) {
    case Particle::Star:
        return Star(at, 5, size, size * 0.45f, angle);
    case Particle::Heart:
        return Placed(Union(Union(Circle({-0.48f, -0.25f}, 0.55f), Circle({0.48f, -0.25f}, 0.55f)),
                            Polygon({{-0.98f, -0.05f}, {0.98f, -0.05f}, {0, 1.0f}})),
                      at, size, angle * 0.3f);
    case Particle::Petal:
        // An ellipse 0.45 as wide as it is high. Multiplying by the short half-axis brings the
        // value back to a distance that is never too large, so that outlines and glows do not come
        // out too thick across the narrow side.
        return Placed([](Vec p) { return (std::hypot(p.x / 0.45f, p.y) - 1) * 0.45f; }, at, size, angle);
    case Particle::Flame:
        return Placed(Union(Circle({0, 0.35f}, 0.6f), Polygon({{-0.58f, 0.2f}, {0.58f, 0.2f}, {0, -1.1f}})), at, size, 0);
    case Particle::Diamond:
        return Placed(Polygon({{0, -1}, {0.6f, 0}, {0, 1}, {-0.6f, 0}}), at, size, angle);
    case Particle::Dot:
    default:
        return Circle(at, size * 0.6f);
    }
}

constexpr int kHitSize = 128, kHitFrames = 8;

// One frame of a hit burst: a flash, a widening ring, rays and sparks flying
// out, gone by the last frame.
platform::Image DrawHit(const Theme& theme, int lane, int frame)
{
    Canvas c(kHitSize, kHitSize);
    const Vec centre{kHitSize / 2.0f, kHitSize / 2.0f};
    // Time is taken at the middle of the frame, 0.0625 for frame 0 and 0.9375 for frame 7, so the
    // last frame is nearly but not wholly faded.
    const float t = (float(frame) + 0.5f) / kHitFrames, fade = 1 - t;
    const Colour colour = Rgb(theme.lanes[lane]);
    c.Glow(Circle(centre, 8 + 14 * t), WithAlpha(colour, 0.8f * fade), 18);
    c.Glow(Star(centre, 8, 22 + 36 * t, 3, 0.4f * float(lane) + 0.7f * t), WithAlpha(Lerp(colour, Rgb(0xFFFFFF), 0.5f), fade * fade), 5);
    // The radius grows from about 18 to 52 while the line thins, which keeps the ring and its glow
    // inside the 64 pixels to the edge.
    const Sdf ring = Ring(centre, 16 + 38 * t, 4.5f * fade + 0.7f);
    c.Glow(ring, WithAlpha(colour, 0.6f * fade), 5);
    c.Fill(ring, WithAlpha(Lerp(Rgb(0xFFFFFF), colour, t), fade));
    if (frame < 3)
        c.Fill(Circle(centre, 12 - 3 * float(frame)), Rgb(0xFFFFFF, 0.9f - 0.25f * float(frame)));
    // Seeded by the lane and not by the frame, so every frame draws the same numbers and each
    // spark keeps its direction and speed through the burst. Lane 2 has the seed 2 * 977 + 131 =
    // 2085.
    Scatter random(std::uint32_t(lane * 977 + 131));
    for (int i = 0; i < 10; ++i) {
        // Two draws a spark, the angle first. Adding, removing or swapping a draw changes the path
        // of all the sparks after it.
        const float a = (float(i) + random.Next() * 0.6f) * 2 * kPi / 10, speed = 0.6f + 0.4f * random.Next();
        // The square root makes sparks shoot out and then slow down: at a quarter of the time they
        // have gone half the way.
        const float r = 10 + 48 * speed * std::sqrt(t);
        // Petals also sink, by up to 10 pixels, slowly at first and then faster.
        const Vec at{centre.x + r * std::cos(a), centre.y + r * std::sin(a) + (theme.particle == Particle::Petal ? 10 * t * t : 0)};
        const Sdf spark = ParticleShape(theme.particle, at, 5.5f * (1 - 0.5f * t), a + 3 * t);
        c.Glow(spark, WithAlpha(colour, 0.7f * fade), 4);
        c.Fill(spark, WithAlpha(Lerp(Rgb(0xFFFFFF), colour, 0.4f), fade));
    }
    return c.ToImage();
}

// All frames of lane 0 come first, then lane 1 and so on, eight each: lane 2, frame 3 is frame 19
// of 32.
std::vector<platform::Image> HitRuns(const Theme& theme)
{
    std::vector<platform::Image> frames;
    for (int lane = 0; lane < 4; ++lane)
        for (int f = 0; f < kHitFrames; ++f)
            frames.push_back(DrawHit(theme, lane, f));
    return frames;
}

// The end of a hold: a ring of the set's colour opening wide.
std::vector<platform::Image> HoldEnd(const Theme& theme)
{
    // Eight frames that serve all lanes alike, in the colour of lane 0.
    std::vector<platform::Image> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(kHitSize, kHitSize);
        const Vec centre{kHitSize / 2.0f, kHitSize / 2.0f};
        const float t = (float(f) + 0.5f) / 8, fade = 1 - t;
        const Colour colour = Rgb(theme.lanes[0]);
        for (int k = 0; k < 2; ++k) {
            // The second ring follows 10 pixels inside the first.
            const Sdf ring = Ring(centre, 20 + 40 * t - 10 * float(k), 3 * fade + 0.5f);
            c.Glow(ring, WithAlpha(colour, 0.7f * fade), 7);
            c.Fill(ring, WithAlpha(Lerp(Rgb(0xFFFFFF), colour, 0.5f), fade));
        }
        // A fixed seed, set again for each frame, keeps every glitter on its own ray; a generator
        // shared by the frames would make them jump about.
        Scatter random(17);
        for (int i = 0; i < 12; ++i) {
            const float a = float(i) * kPi / 6 + random.Next(), r = 22 + 40 * t * (0.7f + 0.3f * random.Next());
            Sparkle(c, {centre.x + r * std::cos(a), centre.y + r * std::sin(a)}, 6 * fade + 1, fade);
        }
        frames.push_back(c.ToImage());
    }
    return frames;
}

// A marked note played: a violet spark drawn in to its centre.
std::vector<platform::Image> MarkEffect(const Theme& theme)
{
    std::vector<platform::Image> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(96, 96);
        const Vec centre{48, 48};
        const float t = (float(f) + 0.5f) / 8;
        // The points draw in from about 38 to 16 pixels while the inner radius stays 8, so the
        // star gets stubbier as it turns and closes up.
        const Sdf swirl = Star(centre, 6, 40 - 26 * t, 8, t * 2);
        c.Glow(swirl, Rgb(0xC05AFF, 0.8f * (1 - t * 0.5f)), 8);
        c.Fill(swirl, Lerp(Rgb(0xF0D0FF), Rgb(theme.lanes[1]), 0.3f));
        c.Fill(Ring(centre, 44 - 30 * t, 2), Rgb(0xFFFFFF, 1 - t));
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The circle of 2 is only the seed of the glow and is not filled. The reach is chosen to end at
// the picture's edge: for size 64 it is 30, and 2 + 30 = 32.
platform::Image SoftGlow(int size, std::uint32_t rgb)
{
    Canvas c(size, size);
    c.Glow(Circle({size / 2.0f, size / 2.0f}, 2), Rgb(rgb, 0.9f), float(size) / 2 - 2);
    return c.ToImage();
}

platform::Image Spark(int size, std::uint32_t rgb)
{
    Canvas c(size, size);
    const Sdf star = Star({size / 2.0f, size / 2.0f}, 4, float(size) * 0.45f, float(size) * 0.08f, 0);
    c.Glow(star, Rgb(rgb, 0.8f), 4);
    c.Fill(star, Lerp(Rgb(0xFFFFFF), Rgb(rgb), 0.3f));
    return c.ToImage();
}

// Text pictures: a fill that runs from `top` to `bottom` colour, a dark
// outline, a glow of `glow`, and a sheen crossing it at `sheen` (0..1 of
// the width; outside that range none).
struct TextLook {
    std::uint32_t top, bottom, outline, glow;
};

void DrawText(Canvas& c, const std::string& text, int height, Vec centre, const TextLook& look, float scale = 1,
              float opacity = 1, float sheen = -1, float lean = 0.18f)
{
    // Without set text nothing is painted and the canvas stays as it was, so the caller still gets
    // a frame and the frame count does not change.
    const auto set = SetText(text, height, {0, 0}, lean);
    if (!set)
        return;
    const float w = set->width, h = set->height;
    // The text's box centred on `centre`, drawn `scale` times its size.
    const Sdf raw = set->shape;
    // Goes back from the canvas to the text's own coordinates: at scale 2 a pixel 10 right of the
    // centre reads the text 5 right of its middle. The distance is multiplied by the scale again,
    // since otherwise outlines and bevels would have the wrong width on the canvas.
    const Sdf shape = [=](Vec p) {
        const Vec q{(p.x - centre.x) / scale + w / 2, (p.y - centre.y) / scale + h / 2};
        return raw(q) * scale;
    };
    // Base of all the layers. Painted from the widest in, they leave a dark rim of 2.3 and a white
    // one of 1.2 round the word, both times the scale.
    const Sdf heavy = Grown(shape, 1.0f * scale);
    c.Glow(heavy, Rgb(look.glow, 0.75f * opacity), 9 * scale);
    c.Fill(Grown(heavy, 3.5f * scale), Rgb(look.outline, opacity));
    c.Fill(Grown(heavy, 1.2f * scale), Rgb(0xFFFFFF, opacity));
    c.Fill(heavy, [&](Vec p, float d) {
        // 0 at the top of the text's box and 1 at the bottom. The thickened letters reach past the
        // box, so the value is clamped to keep the colours in range.
        const float v = std::clamp((p.y - (centre.y - h * scale / 2)) / (h * scale), 0.0f, 1.0f);
        Colour fill = Lerp(Rgb(look.top), Rgb(look.bottom), v);
        fill = Bright(fill, 1 + 0.35f * Bevel(heavy, p, d, 3 * scale));
        if (sheen >= 0) {
            // Position across the word, moved back by up to 0.3 towards the bottom, which makes
            // the sheen a slanted stripe.
            const float x = (p.x - (centre.x - w * scale / 2)) / (w * scale) - 0.3f * v;
            fill = Lerp(fill, Rgb(0xFFFFFF), 0.7f * std::exp(-std::pow((x - sheen) / 0.06f, 2.0f)));
        }
        return WithAlpha(fill, opacity);
    });
}

constexpr TextLook kPerfect = {0xFFF8C0, 0xFF9A1A, 0x401000, 0xFFB020};
constexpr TextLook kGreat = {0xD8FFD0, 0x2AC84A, 0x003010, 0x3AE85A};
constexpr TextLook kBad = {0xE0D8FF, 0x6A5AE8, 0x100830, 0x7A6AFF};
constexpr TextLook kMiss = {0xE8E8E8, 0x8A8A9A, 0x300808, 0xE82A2A};
constexpr TextLook kCombo = {0xFFFFFF, 0x8AC8FF, 0x081838, 0x4A9AFF};
constexpr TextLook kDigits = {0xFFFFE0, 0xFFB82A, 0x301800, 0xFF8A1A};
// Used for the words on the round banners as well as for "READY".
constexpr TextLook kReady = {0xFFFFFF, 0x5AD8FF, 0x081838, 0x2A8AFF};
constexpr TextLook kGo = {0xFFFFD0, 0xFF5A2A, 0x380800, 0xFF3A1A};

// The judgement pictures: a sheen crosses the word over the first frames.
std::vector<platform::Image> Judgement(const std::string& word, const TextLook& look)
{
    // Twelve frames. The sheen goes from -0.1 to about 1.07 over the first eight; the negative
    // start means none on frame 0, and the last four frames are plain.
    std::vector<platform::Image> frames;
    for (int f = 0; f < 12; ++f) {
        Canvas c(300, 90);
        DrawText(c, word, 56, {150, 45}, look, 1, 1, f < 8 ? float(f) / 6 - 0.1f : -1);
        frames.push_back(c.ToImage());
    }
    return frames;
}

std::vector<platform::Image> ComboLabel()
{
    // Here the sheen is on in all eight frames, from 0 at the left end to 1 at the right.
    std::vector<platform::Image> frames;
    for (int f = 0; f < 8; ++f) {
        Canvas c(170, 56);
        DrawText(c, "COMBO", 34, {85, 28}, kCombo, 1, 1, float(f) / 7);
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The frame number is the digit. All ten share one canvas size and centre, so a number can be put
// together without measuring its digits.
std::vector<platform::Image> Digits()
{
    std::vector<platform::Image> frames;
    for (int d = 0; d < 10; ++d) {
        Canvas c(56, 72);
        DrawText(c, std::string(1, char('0' + d)), 58, {28, 36}, kDigits, 1, 1, -1, 0.1f);
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The two intros: "READY" settles from large and then pulses, "GO!" bursts
// out and fades.
std::vector<platform::Image> Intro(bool go)
{
    std::vector<platform::Image> frames;
    const int count = go ? 10 : 16;
    for (int f = 0; f < count; ++f) {
        Canvas c(420, 160);
        // Runs from 0 to exactly 1 on the last frame; a count of 1 would divide by zero.
        const float t = float(f) / float(count - 1);
        float scale, opacity;
        if (go) {
            scale = 0.7f + 0.6f * t;
            // Solid for the first 70 percent, then down to 0 on the last frame, while the word
            // keeps growing from 0.7 to 1.3.
            opacity = t < 0.7f ? 1 : 1 - (t - 0.7f) / 0.3f;
        } else {
            // The size falls from 1.6 to 1.0 over frames 0 to 4 and then swings by 4 percent.
            scale = f < 5 ? 1.6f - 0.6f * float(f) / 4 : 1 + 0.04f * std::sin(float(f) * 1.3f);
            // Fades in as 0.4, 0.55, 0.7, 0.85 and then full; frames 14 and 15 drop to 0.7 and
            // 0.4, so the word is still faintly there at the end.
            opacity = f < 4 ? 0.4f + 0.15f * float(f) : f > 13 ? 1 - 0.3f * float(f - 13) : 1;
        }
        DrawText(c, go ? "GO!" : "READY", 80, {210, 80}, go ? kGo : kReady, scale, opacity, go ? -1 : t);
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The round banners that slide across the screen.
std::vector<platform::Image> Banner(const std::string& word, std::uint32_t ribbon)
{
    // The two frames differ only in where the sheen stands, so the banner glints as they
    // alternate.
    std::vector<platform::Image> frames;
    for (int f = 0; f < 2; ++f) {
        Canvas c(440, 120);
        const Sdf band = Box({220, 60}, {210, 34}, 12);
        c.Glow(band, Rgb(ribbon, 0.6f), 8);
        c.Fill(Grown(band, 2.5f), Rgb(0xFFFFFF));
        // 26 is the band's top row and 68 its height, so the light runs from 1.2 at the top to 0.7
        // at the bottom.
        c.Fill(band, [&](Vec p, float) { return Bright(Rgb(ribbon, 0.9f), 1.2f - 0.5f * (p.y - 26) / 68); });
        DrawText(c, word, 58, {220, 60}, kReady, 1, 1, f == 0 ? 0.3f : 0.75f);
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The item casts: an icon over its name, breathing.
std::vector<platform::Image> ItemCast(int item)
{
    // Indexed by the item number without a check, so it has to be 0 to 3; the switch below draws
    // its icons in the same order.
    static const char* const kNames[4] = {"SPEED", "BLINK", "CLOUD", "MARK"};
    static const std::uint32_t kColours[4] = {0x3AD8FF, 0xFFE04A, 0xA0A8C0, 0xC05AFF};
    std::vector<platform::Image> frames;
    for (int f = 0; f < 6; ++f) {
        Canvas c(160, 128);
        // The sine's period is six frames, the length of the animation, so the breathing loops
        // without a jump.
        const float s = 1 + 0.05f * std::sin(float(f) * kPi / 3);
        const Vec at{80, 48};
        Sdf icon;
        switch (item) {
        case 0:
            // Two equal chevrons 26 pixels apart, both pointing right.
            icon = Union(Placed(Polygon({{-1, -0.9f}, {0, 0}, {-1, 0.9f}, {-0.6f, 0.9f}, {0.4f, 0}, {-0.6f, -0.9f}}), {at.x - 8, at.y}, 26 * s, 0),
                         Placed(Polygon({{-1, -0.9f}, {0, 0}, {-1, 0.9f}, {-0.6f, 0.9f}, {0.4f, 0}, {-0.6f, -0.9f}}), {at.x + 18, at.y}, 26 * s, 0));
            break;
        case 1:
            // An eye: a flat ellipse with a round hole, into which the next line puts a smaller
            // pupil.
            icon = Minus(Placed([](Vec p) { return (std::hypot(p.x, p.y / 0.5f) - 1) * 0.5f; }, at, 36 * s, 0), Circle(at, 9 * s));
            icon = Union(icon, Circle(at, 5 * s));
            break;
        case 2:
            // Only the radii breathe; the three centres stay put, so the cloud swells in place.
            icon = Union(Union(Circle({at.x - 20, at.y + 6}, 16 * s), Circle({at.x + 2, at.y - 8}, 22 * s)), Circle({at.x + 24, at.y + 6}, 15 * s));
            break;
        default:
            icon = Minus(Circle(at, 34 * s), Circle(at, 26 * s));
            // The star turns 0.2 a frame, 1.2 over the six. A five-pointed star looks the same
            // after 1.257, so the loop closes almost unseen.
            icon = Union(icon, Star(at, 5, 20 * s, 8 * s, float(f) * 0.2f));
            break;
        }
        c.Glow(icon, Rgb(kColours[item], 0.7f), 10);
        c.Fill(Grown(icon, 3), Rgb(0x101020));
        c.Fill(icon, [&](Vec p, float d) { return Bright(Rgb(kColours[item]), 1.15f - 0.4f * (p.y - 12) / 72 + 0.4f * Bevel(icon, p, d, 4)); });
        DrawText(c, kNames[item], 30, {80, 106}, {0xFFFFFF, kColours[item], 0x101020, kColours[item]}, 1, 1, -1, 0.1f);
        frames.push_back(c.ToImage());
    }
    return frames;
}

// The covering pictures of the cloud item: puffs of dark smoke.
std::vector<platform::Image> Clouds()
{
    std::vector<platform::Image> frames;
    for (int f = 0; f < 3; ++f) {
        Canvas c(160, 120);
        // The seed changes with the frame, unlike in DrawHit, so these are three different clouds
        // and not one in motion.
        Scatter random(std::uint32_t(41 + f));
        Sdf cloud = Circle({80, 62}, 34);
        for (int i = 0; i < 7; ++i) {
            // One draw a statement: the order of a call's arguments is the
            // compiler's, and the puffs must not change with it.
            const float radius = 16 + 14 * random.Next();
            const float x = 30 + 100 * random.Next();
            const float y = 40 + 40 * random.Next();
            cloud = Union(cloud, Circle({x, y}, radius));
        }
        c.Glow(cloud, Rgb(0x282838, 0.6f), 10);
        c.Fill(cloud, [&](Vec p, float d) {
            return Bright(Rgb(0x4A4A5C, 0.96f), 1 + 0.5f * Bevel(cloud, p, d, 10) - 0.3f * (p.y - 20) / 100);
        });
        frames.push_back(c.ToImage());
    }
    return frames;
}

// Where the shared pictures' animations are, as the sets' lines name them.
std::string CommonAnimation(const std::string& animation) { return "game_eft_common\\" + animation + ".an"; }

// The pictures every set shares: the judgements, the combo, the intros,
// the round banners and the items.
bool WriteCommonEffects(const std::filesystem::path& folder)
{
    // The returned paths are dropped: WriteEffectSet builds the same names through
    // CommonAnimation. An animation renamed here has to be renamed there too, as nothing checks
    // that the two agree.
    PictureFolder common(folder, "game_eft_common");
    common.Animation("cloud", Clouds());
    common.Animation("perfect", Judgement("PERFECT", kPerfect));
    common.Animation("great", Judgement("GREAT", kGreat));
    common.Animation("bad", Judgement("BAD", kBad));
    common.Animation("miss", Judgement("MISS", kMiss));
    common.Animation("combo", ComboLabel());
    common.Animation("digits", Digits());
    common.Animation("ready", Intro(false));
    common.Animation("go", Intro(true));
    common.Animation("round", Banner("ROUND", 0xE83A7A));
    common.Animation("match", Banner("MATCH", 0x3A7AE8));
    for (int item = 0; item < 4; ++item)
        common.Animation("item" + std::to_string(item), ItemCast(item));
    return common.Ok();
}

// A set's ".dge": its own hits, hold end and mark effect, the rest shared.
// Lines 0, 1 and 9 belong to the format; nothing in the field draws them.
bool WriteEffectSet(const std::filesystem::path& folder, const Theme& theme)
{
    PictureFolder own(folder, theme.name);
    // The line's position tells what the animation is for, so all 21 must be set and kept in
    // place; an unset one would be written as an empty line.
    std::vector<std::string> lines(21);
    lines[0] = own.Animation("glow", {SoftGlow(64, theme.lanes[0])});
    lines[1] = own.Animation("spark", {Spark(32, theme.lanes[1])});
    lines[2] = own.Animation("hit", HitRuns(theme));
    lines[3] = own.Animation("mark", MarkEffect(theme));
    // Shared animations are only named, not opened, so this set can be written before, after or
    // during WriteCommonEffects.
    lines[4] = CommonAnimation("cloud");
    const char* const judgements[4] = {"perfect", "great", "bad", "miss"};
    for (int i = 0; i < 4; ++i)
        lines[std::size_t(5 + i)] = CommonAnimation(judgements[i]);
    lines[9] = own.Animation("star", {Spark(48, theme.lanes[2])});
    lines[10] = CommonAnimation("combo");
    lines[11] = CommonAnimation("digits");
    lines[12] = own.Animation("holdend", HoldEnd(theme));
    lines[13] = CommonAnimation("ready");
    lines[14] = CommonAnimation("go");
    lines[15] = CommonAnimation("round");
    lines[16] = CommonAnimation("match");
    for (int item = 0; item < 4; ++item)
        lines[std::size_t(17 + item)] = CommonAnimation("item" + std::to_string(item));
    // The list is written only when the set's own pictures were; a failure among the shared ones
    // is reported by their own job.
    return own.Ok() && WriteFile(folder / (std::string(theme.name) + ".dge"), Lines(lines));
}

bool WriteShowTimeHit(const std::filesystem::path& folder)
{
    // Gives "Eft_SHOWTIME\Eft_Hit.an" with the same 32-frame layout as a set's hits.
    PictureFolder showTime(folder, kShowTimeHit.name);
    showTime.Animation("Eft_Hit", HitRuns(kShowTimeHit));
    return showTime.Ok();
}

} // namespace

// The exit code is 0 when all files were written, 1 when any job failed and 2 for a wrong call.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mknoteskins STAGE_DIR\n");
        return 2;
    }
    const std::filesystem::path datas = std::filesystem::path(argv[1]) / "Datas";
    const std::filesystem::path notes = datas / "NoteImage", effects = datas / "Effect";
    // Each set is drawn on a thread of its own; only the shared pictures
    // set text, so the font is used by one thread.
    std::vector<std::function<bool()>> jobs = {[&] { return WriteBoards(notes); },
                                               [&] { return WriteCommonEffects(effects); },
                                               [&] { return WriteShowTimeHit(effects); },
                                               [&] { return WriteSkin(notes, kShowTime); },
                                               [&] { return WriteSkin(notes, kShowTimeEnding); }};
    // The lambda refers to the array's element, not to a copy, which holds because kSkins outlives
    // the threads; a local list would not do unless it lasted until the results are in.
    for (const Skin& skin : kSkins)
        jobs.push_back([&] { return WriteSkin(notes, skin); });
    for (const Theme& theme : kThemes)
        jobs.push_back([&] { return WriteEffectSet(effects, theme); });
    // The futures have to be kept. The destructor of one returned by std::async waits for its
    // thread, so dropping each at once would run the jobs one after another.
    std::vector<std::future<bool>> running;
    // The launch policy is given because the default one may put a job off until its result is
    // asked for. There are 18 jobs, and each writes under names of its own, so they need no lock
    // between them.
    for (const auto& job : jobs)
        running.push_back(std::async(std::launch::async, job));
    bool ok = true;
    // get() stands first so that it is called on every future even after a failure; with `ok` in
    // front, the && would skip the rest.
    for (auto& r : running)
        ok = r.get() && ok;
    return ok ? 0 : 1;
}
