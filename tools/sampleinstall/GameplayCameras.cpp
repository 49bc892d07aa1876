// The song stages' cameras. Every path is sampled at a steady key rate, since
// the player steps whole keys and never blends between them; the moves are
// eased so that a shot starts and settles gently. A list holds four or five
// shots of different kinds, each stage's list in its own order and with its
// own sides and heights, so that two stages do not film alike.
#include "tools/sampleinstall/GameplayCameras.h"

#include "platform/ByteIO.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
// Keys per second of every path: smooth at the frame rates the game runs.
constexpr std::uint32_t kKeysPerSecond = 25;

struct V3 {
    float x = 0, y = 0, z = 0;
};

V3 Mix(const V3& a, const V3& b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

float Ease(float t) { return t * t * (3 - 2 * t); }

// Eye and target of one key; the up key is always (0, 1, 0).
struct PathKey {
    V3 eye, target;
};

std::vector<std::uint8_t> WriteCameraPath(std::uint32_t durationMs, const std::vector<PathKey>& keys)
{
    ByteWriter w;
    w.WriteBytes("CV0000000003", 12);
    w.WriteU32(durationMs);
    w.WriteU8(0); // eye moves
    w.WriteU8(0); // target moves
    w.WriteU32(static_cast<std::uint32_t>(keys.size()));
    // Eye and target keys carry a fourth value the player ignores.
    for (const PathKey& k : keys)
        for (float f : {k.eye.x, k.eye.y, k.eye.z, 0.0f})
            w.WriteF32(f);
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (float f : {0.0f, 1.0f, 0.0f})
            w.WriteF32(f);
    for (const PathKey& k : keys)
        for (float f : {k.target.x, k.target.y, k.target.z, 0.0f})
            w.WriteF32(f);
    return w.Take();
}

std::vector<std::uint8_t> WriteCameraList(const std::vector<std::string>& entries)
{
    ByteWriter w;
    w.WriteU32(static_cast<std::uint32_t>(entries.size()));
    for (const std::string& entry : entries)
        w.WriteCString(entry);
    return w.Take();
}

// One shot: its length and where eye and target are at t = 0 .. 1.
struct Shot {
    std::uint32_t ms;
    std::function<PathKey(float)> at;
};

std::vector<PathKey> Sample(const Shot& shot)
{
    const std::uint32_t count = std::max<std::uint32_t>(2, shot.ms * kKeysPerSecond / 1000);
    std::vector<PathKey> keys;
    for (std::uint32_t i = 0; i < count; ++i)
        keys.push_back(shot.at(float(i) / float(count - 1)));
    return keys;
}

// How a list films: `wide` for up to six dancers (else up to three),
// `side` +1 or -1 for the direction of its sideways moves, `lift` added to
// its heights and `pace` scaling its lengths.
struct Style {
    bool wide;
    float side;
    float lift;
    float pace;
};

// The middle of the dancers: the formations' places lie around it.
constexpr V3 kMiddle{0, 36, 15};

float Reach(const Style& s) { return s.wide ? 1.0f : 0.78f; }
std::uint32_t Length(const Style& s, std::uint32_t ms) { return std::uint32_t(float(ms) * s.pace); }

// From far off straight in to the dancers, sinking as it comes.
Shot PushIn(const Style& s)
{
    const float r = Reach(s);
    return {Length(s, 7000), [=](float t) {
                const float e = Ease(t);
                return PathKey{{0, 84 + s.lift - 28 * e, kMiddle.z - (470 - 150 * e) * r}, {0, 38 - 2 * e, kMiddle.z}};
            }};
}

// An arc round the dancers at one height.
Shot Orbit(const Style& s, float fromDeg, float toDeg, float height)
{
    const float r = 330 * Reach(s);
    return {Length(s, 8000), [=](float t) {
                const float a = (fromDeg + (toDeg - fromDeg) * Ease(t)) * s.side * kPi / 180;
                return PathKey{{kMiddle.x + r * std::sin(a), height + s.lift, kMiddle.z - r * std::cos(a)},
                               {0, 38, kMiddle.z}};
            }};
}

// From low at one side up high over the front.
Shot Crane(const Style& s)
{
    const float r = Reach(s);
    return {Length(s, 7000), [=](float t) {
                const float e = Ease(t);
                const V3 eye = Mix({-150 * s.side * r, 16, kMiddle.z - 285 * r}, {-50 * s.side * r, 175 + s.lift, kMiddle.z - 255 * r}, e);
                return PathKey{eye, {0, 42 - 8 * e, kMiddle.z}};
            }};
}

// Low along the front from one side to the other, the view trailing a
// little.
Shot Sweep(const Style& s)
{
    const float r = Reach(s);
    return {Length(s, 6000), [=](float t) {
                const float x = (-230 + 460 * Ease(t)) * s.side * r;
                return PathKey{{x, 24 + s.lift * 0.3f, kMiddle.z - 300 * r}, {x * 0.25f, 46, kMiddle.z}};
            }};
}

// From high over the stage down to the front.
Shot Swoop(const Style& s)
{
    const float r = Reach(s);
    return {Length(s, 7000), [=](float t) {
                const float e = Ease(t);
                const V3 eye = Mix({30 * s.side, 330 + s.lift, kMiddle.z - 190 * r}, {-20 * s.side, 92 + s.lift, kMiddle.z - 330 * r}, e);
                return PathKey{eye, {0, 30 + 6 * e, kMiddle.z}};
            }};
}

// Sideways along the front at chest height, the view turning with it.
Shot Track(const Style& s)
{
    const float r = Reach(s);
    return {Length(s, 6000), [=](float t) {
                const float x = (-110 + 220 * Ease(t)) * s.side * r;
                return PathKey{{x, 58 + s.lift, kMiddle.z - 310 * r}, {x * 0.45f, 40, kMiddle.z}};
            }};
}

// A list of shots in the order of `kinds`.
std::vector<Shot> Shots(const Style& s, const std::vector<int>& kinds)
{
    std::vector<Shot> shots;
    for (const int kind : kinds) {
        switch (kind) {
        case 0: shots.push_back(PushIn(s)); break;
        case 1: shots.push_back(Orbit(s, -40, 40, 80)); break;
        case 2: shots.push_back(Crane(s)); break;
        case 3: shots.push_back(Sweep(s)); break;
        case 4: shots.push_back(Swoop(s)); break;
        case 5: shots.push_back(Track(s)); break;
        default: shots.push_back(Orbit(s, 30, -20, 40)); break;
        }
    }
    return shots;
}

// Show time: quicker and bolder, a low arc, a spin from above and a fast
// push-in from the floor.
std::vector<Shot> ShowTimeShots()
{
    const Style s{true, 1, 0, 0.7f};
    std::vector<Shot> shots = {Orbit(s, -55, 55, 26)};
    shots.push_back({5000, [](float t) {
                         const float a = (-30 + 60 * Ease(t)) * kPi / 180;
                         return PathKey{{230 * std::sin(a), 260, kMiddle.z - 230 * std::cos(a)}, {0, 30, kMiddle.z}};
                     }});
    shots.push_back({4000, [](float t) {
                         const float e = Ease(t);
                         return PathKey{{0, 14 + 10 * e, kMiddle.z - 420 + 120 * e}, {0, 50, kMiddle.z}};
                     }});
    shots.push_back(Swoop(Style{true, -1, 20, 0.7f}));
    return shots;
}

// The duel: the two teams face each other across the middle, the duellists
// at (-30, -20) and (30, -20) in front, their team mates behind them out to
// x -90 and 90 and z 60. A low face-off push-in, an arc from behind one
// team round the front to behind the other, a track along the front and a
// fall from high over it.
std::vector<Shot> DuelShots()
{
    std::vector<Shot> shots;
    shots.push_back({6000, [](float t) {
                         const float e = Ease(t);
                         return PathKey{{0, 62 - 16 * e, -430 + 110 * e}, {0, 40, 15 - 10 * e}};
                     }});
    shots.push_back({9000, [](float t) {
                         const float a = (-65 + 130 * Ease(t)) * kPi / 180;
                         return PathKey{{380 * std::sin(a), 95, 20 - 380 * std::cos(a)}, {0, 36, 20}};
                     }});
    shots.push_back({7000, [](float t) {
                         const float x = -210 + 420 * Ease(t);
                         return PathKey{{x, 42, -330}, {x * 0.2f, 40, 15}};
                     }});
    shots.push_back({7000, [](float t) {
                         const float e = Ease(t);
                         return PathKey{Mix({0, 320, -180}, {0, 110, -360}, e), {0, 30 + 8 * e, 20}};
                     }});
    return shots;
}

// A duel's end on one team's side (`side` -1 the first team's, on the left,
// +1 the second's): the team's front place, where its best dancer steps,
// filmed with its team mates behind: a push-in, an arc round the front
// place and a crane rising over it.
std::vector<Shot> DuelEndShots(float side)
{
    const float x = 30 * side;
    std::vector<Shot> shots;
    shots.push_back({5000, [=](float t) {
                         const float e = Ease(t);
                         return PathKey{{x + side * 60 * (1 - e), 80 - 32 * e, -330 + 170 * e}, {x, 40 - 4 * e, -20}};
                     }});
    shots.push_back({6000, [=](float t) {
                         const float a = side * (-45 + 70 * Ease(t)) * kPi / 180;
                         return PathKey{{x + 170 * std::sin(a), 58, -20 - 170 * std::cos(a)}, {x, 37, -20}};
                     }});
    shots.push_back({5000, [=](float t) {
                         const float e = Ease(t);
                         return PathKey{Mix({x + side * 95, 16, -175}, {x + side * 25, 125, -200}, e),
                                        {x, 38 - 6 * e, -20}};
                     }});
    return shots;
}

// The couple game: a couple at the front round (0, 0, -20) and the others
// at the back corners, x -105 to -65 and 65 to 105 at z 75, each with its
// heart 60 units over it. `middle` is the x the shots centre on: 0 for the
// front and both back places, further left for the front and the left one
// of a game of two couples. `side` turns the moves the other way.
std::vector<Shot> CoupleShots(float middle, float side)
{
    std::vector<Shot> shots;
    shots.push_back({7000, [=](float t) {
                         const float e = Ease(t);
                         return PathKey{{middle, 105 - 30 * e, -520 + 110 * e}, {middle, 48, 30}};
                     }});
    shots.push_back({9000, [=](float t) {
                         const float a = side * (-35 + 70 * Ease(t)) * kPi / 180;
                         return PathKey{{middle + 470 * std::sin(a), 120, 30 - 470 * std::cos(a)}, {middle, 45, 30}};
                     }});
    shots.push_back({7000, [=](float t) {
                         const float e = Ease(t);
                         return PathKey{Mix({middle - side * 170, 20, -400}, {middle - side * 50, 190, -370}, e),
                                        {middle, 50 - 6 * e, 30}};
                     }});
    shots.push_back({6000, [=](float t) {
                         const float x = -side * (-230 + 460 * Ease(t));
                         return PathKey{{middle + x, 40, -440}, {middle + x * 0.25f, 50, 30}};
                     }});
    return shots;
}

// A list file of the camera manager's table and the shots it names.
struct CameraList {
    std::string file;
    std::vector<Shot> shots;
};

// The lists in the camera manager's order, 0 to 37.
std::vector<CameraList> Lists()
{
    std::vector<CameraList> lists;
    // The sets of a stage without a set of its own, by dancer count, and
    // those of the duel and couple games: the duel, the couple game of one
    // or three couples and that of two, and the duel's end on the first
    // team's side and on the second's.
    lists.push_back({"6.cdt", Shots({true, 1, 0, 1}, {0, 1, 2, 3, 4})});
    lists.push_back({"3.cdt", Shots({false, 1, 0, 1}, {0, 1, 3, 2})});
    lists.push_back({"2v2v2.cdt", Shots({true, -1, 10, 1}, {1, 5, 4, 0})});
    lists.push_back({"3Pk3.cdt", DuelShots()});
    lists.push_back({"lovers.cdt", CoupleShots(0, 1)});
    lists.push_back({"lovers2.cdt", CoupleShots(-35, -1)});
    lists.push_back({"1.cdt", Shots({false, 1, 0, 1}, {0, 1, 2})});
    lists.push_back({"3pk3_elw.cdt", DuelEndShots(-1)});
    lists.push_back({"3pk3_erw.cdt", DuelEndShots(1)});
    lists.push_back({"showtime.cdt", ShowTimeShots()});
    // The stages' own sets: the tighter one for up to three dancers, then
    // the one for more.
    struct Stage {
        const char* tight;
        const char* wide;
    };
    static const Stage kStages[14] = {
        {"Garage_1", "Garage"},   {"sea_1", "sea"},         {"Christmas_", "Christmas"}, {"playground_", "playground"},
        {"sky_1", "sky"},         {"egypt_1", "egypt"},     {"palace_1", "palace"},      {"huache_1", "huache"},
        {"fifa_1", "fifa"},       {"ocean_1", "ocean"},     {"Ghosthill_1", "Ghosthill"}, {"street_1", "street"},
        {"railway_1", "railway"}, {"houseboat_1", "houseboat"}};
    for (int k = 0; k < 14; ++k) {
        const float side = k % 2 ? -1.0f : 1.0f;
        const float lift = float((k * 7) % 5) * 8 - 12;
        const float pace = 0.9f + float(k % 3) * 0.1f;
        std::vector<int> kinds;
        for (int i = 0; i < 5; ++i)
            kinds.push_back((k + i * (k % 2 ? 3 : 1)) % 7);
        lists.push_back({std::string(kStages[k].tight) + ".cdt",
                         Shots({false, side, lift, pace}, {kinds[0], kinds[1], kinds[2], kinds[3]})});
        lists.push_back({std::string(kStages[k].wide) + ".cdt", Shots({true, -side, lift, pace}, kinds)});
    }
    return lists;
}

// The couple game's photograph: from where the photo camera stands, in front
// of the stage looking up it, the eye swings a little aside and comes in
// to a picture of the couple posing at the front, head to feet.
Shot TakePhoto()
{
    return {3000, [](float t) {
                const float e = Ease(t);
                const V3 eye = Mix({-2, 67, -161}, {0, 44, -118}, e);
                return PathKey{{eye.x - 24 * std::sin(kPi * t), eye.y, eye.z}, Mix({-2, 38, 21}, {0, 36, 0}, e)};
            }};
}

} // namespace

bool WriteGameplayCameras(const std::filesystem::path& datas)
{
    const std::filesystem::path folder = datas / "Camera";
    bool ok = true;
    for (const CameraList& list : Lists()) {
        const std::string stem = list.file.substr(0, list.file.size() - 4);
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < list.shots.size() && ok; ++i) {
            const std::string path = stem + "_" + std::to_string(i) + ".cv";
            ok = WriteOutput("mksample", folder / path, WriteCameraPath(list.shots[i].ms, Sample(list.shots[i])));
            entries.push_back(path + ":1");
        }
        ok = ok && WriteOutput("mksample", folder / list.file, WriteCameraList(entries));
    }
    const Shot photo = TakePhoto();
    return ok && WriteOutput("mksample", folder / "Couple" / "TakePhoto.cv", WriteCameraPath(photo.ms, Sample(photo)));
}
