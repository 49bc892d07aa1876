/*
 * Turns a skeleton and a list of body, clothing and accessory pieces into one skinned triangle
 * mesh. PieceBuilder picks a routine by the piece's region, which samples a profile of radii into
 * elliptical rings; Builder joins those rings into tubes and appends vertices and triangles to the
 * shared mesh. An optional adjust callback moves or reweights each ring vertex before the faces
 * are made. Normals come last, in BuildPieces, because they are summed over the faces of all
 * pieces. The figure faces -z, y is up, and its left side is at +x.
 */
#include "tools/modelgen/Body.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace modelgen::figure {

namespace {

constexpr float kPi = 3.14159265f;

// Smoothstep: 0 at `from`, 1 at `to`, flat at both ends and clamped beyond them. `from` may be the
// larger, which makes a falling ramp: Smooth(10, 6, 7) has t = 0.75 and gives 0.84. The two must
// differ, since their difference is the divisor.
float Smooth(float from, float to, float x)
{
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

D3DXVECTOR3 Normalised(D3DXVECTOR3 v)
{
    D3DXVec3Normalize(&v, &v);
    return v;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// Direct3D matrices work on row vectors, so the position is in row 3 and the bone's x, y and z
// axes are rows 0 to 2.
D3DXVECTOR3 Translation(const D3DXMATRIX& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
D3DXVECTOR3 Axis(const D3DXMATRIX& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

// Two bones sharing a vertex: `share` of it follows b, the rest a.
std::vector<SkinInfluence> Blend(int a, int b, float share)
{
    // A share within a thousandth of either end becomes a single influence of weight 1, so no
    // negligible weights are stored. Otherwise the two weights add up to 1.
    if (share <= 0.001f)
        return {{a, 1}};
    if (share >= 0.999f)
        return {{b, 1}};
    return {{a, 1 - share}, {b, share}};
}

// A value along a profile of keys (position, value...), eased between keys.
struct Key {
    // Keys must be stored in ascending order of `at`. The meaning of a, b and c is set by each
    // profile, and unused ones are left at 0.
    float at;
    float a, b, c;
};

// Needs at least one key. Positions before the first or after the last key return that key
// unchanged, so nothing is extrapolated. Between keys the easing has zero slope at each key:
// halfway from radius 2 to radius 4 gives 3, but a quarter of the way gives 2.31, not 2.5.
Key Profile(const std::vector<Key>& keys, float at)
{
    if (at <= keys.front().at)
        return keys.front();
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (at <= keys[i].at) {
            const Key& k0 = keys[i - 1];
            const Key& k1 = keys[i];
            const float t = Smooth(k0.at, k1.at, at);
            return {at, Lerp(k0.a, k1.a, t), Lerp(k0.b, k1.b, t), Lerp(k0.c, k1.c, t)};
        }
    }
    return keys.back();
}

// One ring of a tube: an ellipse around `centre` in the plane of `side`
// and `front`, `width` along side, `front`/`back` depth along front's two
// directions.
struct Ring {
    D3DXVECTOR3 centre, side, front;
    float width, depthFront, depthBack;
    // `v` is the texture coordinate shared by the whole ring. The influences are copied to each of
    // its vertices, and an adjust callback may then replace them.
    float v;
    std::vector<SkinInfluence> influences;
};

using Adjust = std::function<void(SkinVertex& vertex, float angle, const Ring& ring)>;

class Builder {
public:
    explicit Builder(SkinMesh& mesh) : m_mesh(mesh) {}

    // Callers pass the corners in either order and a rough outward direction; the sign of the dot
    // product decides whether b and c are swapped. This is why mirrored limbs and rings listed
    // from top to bottom need no special care.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const D3DXVECTOR3& outward, std::uint32_t m)
    {
        const D3DXVECTOR3& p0 = m_mesh.vertices[a].position;
        const D3DXVECTOR3& p1 = m_mesh.vertices[b].position;
        const D3DXVECTOR3& p2 = m_mesh.vertices[c].position;
        const D3DXVECTOR3 n = Cross(p1 - p0, p2 - p0);
        // The cross product's length is twice the face's area, so this drops slivers and faces
        // whose corners coincide.
        if (D3DXVec3LengthSq(&n) < 1e-10f)
            return;  // a point of a closed tip
        // Front faces run clockwise seen from outside: their cross product
        // points out.
        if (Dot(n, outward) >= 0)
            m_mesh.triangles.push_back({{a, b, c}, m});
        else
            m_mesh.triangles.push_back({{a, c, b}, m});
    }

    // Rings joined into a tube, `segments` quads around; the texture runs
    // from u0 to u1 around. Caps close either end at the ring's centre.
    void Tube(const std::vector<Ring>& rings, int segments, std::uint32_t material, bool capStart, bool capEnd,
              const Adjust& adjust = {}, float u0 = 0, float u1 = 1)
    {
        // One ring has no neighbour to join to, and the caps also need a second ring to find their
        // outward direction.
        if (rings.size() < 2)
            return;
        const auto first = static_cast<std::uint32_t>(m_mesh.vertices.size());
        // Each ring holds one more vertex than it has segments: the first and last share a place
        // but carry u0 and u1, so the texture does not run backwards across the seam.
        const auto stride = static_cast<std::uint32_t>(segments + 1);
        for (const Ring& r : rings) {
            for (int k = 0; k <= segments; ++k) {
                const float u = float(k) / float(segments);
                // The angle runs from -pi to pi, which puts the ring's front (angle 0) at the
                // middle of the texture and the seam at the back.
                const float angle = 2 * kPi * (u - 0.5f);
                const float c = std::cos(angle), s = std::sin(angle);
                SkinVertex v;
                // The sine goes along `side` and the cosine along `front`. The two half ellipses
                // meet at the sides, where the cosine is 0, so different front and back depths
                // leave no step.
                v.position = r.centre + r.side * (r.width * s) + r.front * ((c >= 0 ? r.depthFront : r.depthBack) * c);
                v.u = Lerp(u0, u1, u);
                v.v = r.v;
                v.influences = r.influences;
                if (adjust)
                    adjust(v, angle, r);
                m_mesh.vertices.push_back(v);
            }
        }
        for (std::uint32_t i = 0; i + 1 < rings.size(); ++i) {
            for (std::uint32_t k = 0; k < std::uint32_t(segments); ++k) {
                // Corners of one quad: a and b on this ring, d and c straight across on the next.
                // With first = 100 and 7 segments the stride is 8, so ring 1, k = 2 gives a = 110,
                // b = 111, c = 119 and d = 118.
                const std::uint32_t a = first + i * stride + k, b = a + 1, c = a + stride + 1, d = a + stride;
                const D3DXVECTOR3 mid = (rings[i].centre + rings[i + 1].centre) * 0.5f;
                // Outward is taken from the midpoint of the two ring centres to the middle of the
                // quad's diagonal. It uses the vertices after adjust but the centres as given, so
                // a callback that reshapes a ring must keep it around its centre.
                const D3DXVECTOR3 out = (m_mesh.vertices[a].position + m_mesh.vertices[c].position) * 0.5f - mid;
                Triangle(a, b, c, out, material);
                Triangle(a, c, d, out, material);
            }
        }
        // Closes an end with a fan around a new vertex at the ring's centre. The fan reuses the
        // ring's own edge vertices, so it follows any shape the callback gave them. Outward points
        // from the neighbouring ring to this one, so those two centres must not coincide.
        const auto cap = [&](std::size_t ring, const D3DXVECTOR3& outward) {
            const Ring& r = rings[ring];
            SkinVertex centre;
            centre.position = r.centre;
            centre.u = Lerp(u0, u1, 0.5f);
            centre.v = r.v;
            centre.influences = r.influences;
            const auto at = static_cast<std::uint32_t>(m_mesh.vertices.size());
            m_mesh.vertices.push_back(centre);
            for (std::uint32_t k = 0; k < std::uint32_t(segments); ++k) {
                const std::uint32_t a = first + std::uint32_t(ring) * stride + k;
                Triangle(at, a, a + 1, outward, material);
            }
        };
        if (capStart)
            cap(0, rings[0].centre - rings[1].centre);
        if (capEnd)
            cap(rings.size() - 1, rings.back().centre - rings[rings.size() - 2].centre);
    }

    // Smooth normals: the faces around each place summed, whichever tube
    // or copy of a seam vertex they belong to.
    void Normals(std::uint32_t firstVertex)
    {
        std::map<std::tuple<long, long, long>, D3DXVECTOR3> sums;
        const auto key = [](const D3DXVECTOR3& p) {
            // Positions are rounded to 1/200 of a unit, so vertices that differ only by rounding
            // noise usually share a key: x = 1.2341 and x = 1.2362 both become 247.
            return std::make_tuple(std::lround(p.x * 200), std::lround(p.y * 200), std::lround(p.z * 200));
        };
        for (const SkinTriangle& t : m_mesh.triangles) {
            // Testing one corner is enough as long as firstVertex is the start of a tube, because
            // a tube's faces refer only to its own vertices.
            if (t.index[0] < firstVertex)
                continue;
            const D3DXVECTOR3& p0 = m_mesh.vertices[t.index[0]].position;
            // The cross product is not normalised before it is summed, so larger faces pull the
            // shared normal more strongly than small ones.
            const D3DXVECTOR3 n = Cross(m_mesh.vertices[t.index[1]].position - p0, m_mesh.vertices[t.index[2]].position - p0);
            for (const std::uint32_t i : t.index) {
                auto& sum = sums[key(m_mesh.vertices[i].position)];
                sum = sum + n;
            }
        }
        for (std::uint32_t i = firstVertex; i < m_mesh.vertices.size(); ++i) {
            auto it = sums.find(key(m_mesh.vertices[i].position));
            // A vertex that no face touches, or whose faces cancel out, keeps the normal it
            // already had.
            if (it != sums.end() && D3DXVec3LengthSq(&it->second) > 0)
                m_mesh.vertices[i].normal = Normalised(it->second);
        }
    }

private:
    SkinMesh& m_mesh;
};

// The trunk's rings by height: half width, front depth, back depth.
std::vector<Key> TrunkKeys(const Skeleton& s)
{
    const Proportions& p = s.size;
    const float neckR = s.man ? 1.55f : 1.25f;
    return {
        {p.hipY - 4.2f, p.hipWidth * 0.74f, p.hipDepth * 0.72f, p.hipDepth * 0.82f},
        {p.hipY - 1.6f, p.hipWidth * 0.97f, p.hipDepth * 0.95f, p.hipDepth * 1.12f},
        {p.hipY + 1.4f, p.hipWidth, p.hipDepth, p.hipDepth * 1.05f},
        {p.spine + 2.6f, p.waistWidth, p.waistDepth, p.waistDepth * 0.95f},
        {p.spine1 + 2.0f, Lerp(p.waistWidth, p.chestWidth, 0.6f), Lerp(p.waistDepth, p.chestDepth, 0.6f),
         Lerp(p.waistDepth, p.chestDepth, 0.5f)},
        {p.shoulderY - 5.0f, p.chestWidth, p.chestDepth, p.chestDepth * 0.92f},
        {p.shoulderY - 0.8f, p.shoulderWidth * 0.96f, p.chestDepth * 0.76f, p.chestDepth * 0.76f},
        {p.shoulderY + 1.1f, p.shoulderWidth * 0.6f, p.chestDepth * 0.56f, p.chestDepth * 0.58f},
        {p.neck + 0.9f, neckR * 1.35f, neckR * 1.2f, neckR * 1.25f},
    };
}

float NeckRadius(const Skeleton& s) { return s.man ? 1.55f : 1.25f; }

// The head's ellipsoid.
struct HeadShape {
    D3DXVECTOR3 centre;
    float rx, ry, rz;
};

HeadShape Head(const Skeleton& s)
{
    const Proportions& p = s.size;
    // The centre lies one vertical radius below the full height, so the crown is exactly at
    // p.height. The small negative z sets the head slightly forward.
    const float ry = p.headRadius[1];
    return {{0, p.height - ry, -0.35f}, p.headRadius[0], ry, p.headRadius[2]};
}

// A point of the head's surface at polar angle theta (0 at the top) and
// longitude phi (0 at the face, positive towards the figure's left),
// grown by `inflate`; the jaw narrows towards the chin.
D3DXVECTOR3 HeadPoint(const HeadShape& h, float theta, float phi, float inflate, bool features)
{
    // Narrowing starts just below the middle of the head and is complete at the chin, where the
    // width is 76% and the depth 90% of the full radii. `inflate` is added after the scaling, so
    // hair and other layers keep their clearance at the jaw.
    const float below = Smooth(0.55f * kPi, kPi, theta);
    const float narrow = 1 - 0.24f * below;
    float rx = h.rx * narrow + inflate, ry = h.ry + inflate, rz = h.rz * (1 - 0.1f * below) + inflate;
    D3DXVECTOR3 p(rx * std::sin(theta) * std::sin(phi), ry * std::cos(theta), -rz * std::sin(theta) * std::cos(phi));
    if (features) {
        // The nose, the ears and the brow.
        const auto bump = [&](float t0, float p0, float radius) {
            // A Gaussian in the two angles: 1 at its centre, about 0.37 one radius away and
            // practically nothing at three. phi is not wrapped, which is harmless because no
            // feature lies near the seam at the back.
            const float dt = (theta - t0) / radius, dp = (phi - p0) / radius;
            return std::exp(-(dt * dt + dp * dp));
        };
        const float nose = 0.55f * bump(0.6f * kPi, 0, 0.1f);
        const float ears = 0.5f * (bump(0.52f * kPi, kPi / 2, 0.11f) + bump(0.52f * kPi, -kPi / 2, 0.11f));
        const float brow = 0.18f * bump(0.43f * kPi, 0.22f, 0.09f) + 0.18f * bump(0.43f * kPi, -0.22f, 0.09f);
        // Dividing each coordinate by its squared radius gives the gradient of the ellipsoid, its
        // true surface normal. Pushing along it raises the features straight off the skin, where a
        // direction from the centre would slant them.
        const D3DXVECTOR3 out = Normalised({p.x / (rx * rx), p.y / (ry * ry), p.z / (rz * rz)});
        p = p + out * (nose + ears + brow);
    }
    return h.centre + p;
}

class PieceBuilder {
public:
    PieceBuilder(const Skeleton& s, SkinMesh& mesh) : m_s(s), m_p(s.size), m_b(mesh) {}

    void Build(const Piece& piece)
    {
        switch (piece.region) {
        case Region::kTrunk: Trunk(piece); break;
        case Region::kArms: Limbs(piece, true); break;
        case Region::kLegs: Limbs(piece, false); break;
        case Region::kHead: HeadPiece(piece); break;
        case Region::kNeck: Neck(piece); break;
        case Region::kHands: Hands(piece); break;
        case Region::kFeet: Feet(piece); break;
        case Region::kSkirt: Skirt(piece); break;
        case Region::kHair: Hair(piece); break;
        case Region::kGlasses: Glasses(piece); break;
        case Region::kStarHead: StarHead(piece); break;
        }
    }

private:
    // Maps 0 to 1 along a piece onto its own strip of the texture; clamping keeps it from running
    // into a neighbouring strip.
    float V(const Piece& piece, float along) const { return Lerp(piece.v0, piece.v1, std::clamp(along, 0.0f, 1.0f)); }

    // Takes the first rule that applies: shoulder, then hip, then the spine by height. Each result
    // names at most two bones. The arm's share stops at 0.5 and the thigh's at 0.45, so the
    // trunk's own bone keeps at least half of every vertex.
    std::vector<SkinInfluence> TrunkWeights(float x, float y) const
    {
        const Proportions& p = m_p;
        const float ax = std::fabs(x);
        const int side = x >= 0 ? 0 : 1;
        // Towards the shoulder the trunk follows the upper arm a little,
        // towards the hip the thigh.
        const float arm = 0.5f * Smooth(p.shoulderX - 3.2f, p.shoulderX + 0.5f, ax) *
                          Smooth(p.shoulderY - 6.5f, p.shoulderY - 1.0f, y);
        if (arm > 0.001f)
            return Blend(kSpine1, side == 0 ? kLUpperArm : kRUpperArm, arm);
        // The first ramp grows as y falls, the second with distance from the middle, so the centre
        // line stays with the pelvis. At hipY - 3.5 and 3 units out the thigh gets 0.45 * 1 * 0.5
        // = 0.225 and the pelvis 0.775.
        const float leg = 0.45f * Smooth(p.hipY + 2.0f, p.hipY - 3.5f, y) * Smooth(1.2f, 4.8f, ax);
        if (leg > 0.001f)
            return Blend(kPelvis, side == 0 ? kLThigh : kRThigh, leg);
        if (y < (p.spine + p.spine1) / 2)
            return Blend(kPelvis, kSpine, Smooth(p.spine - 1.5f, p.spine + 1.5f, y));
        if (y < (p.spine1 + p.neck) / 2)
            return Blend(kSpine, kSpine1, Smooth(p.spine1 - 2.0f, p.spine1 + 2.0f, y));
        return Blend(kSpine1, kNeck, Smooth(p.neck - 1.0f, p.neck + 1.2f, y));
    }

    // The bust of the woman's trunk and the chest of the man's, pushed
    // forward from the front of the ring at (x, y).
    float Chest(float x, float y) const
    {
        // Two Gaussian mounds centred 2.2 units either side of the middle. The woman's are
        // narrower, lower and higher in relief: at the centre of one the push is about 1.45,
        // against about 0.36 for the man.
        const float at = m_p.shoulderY - (m_s.man ? 5.5f : 6.6f);
        const float dy = (y - at) / (m_s.man ? 2.4f : 1.9f);
        float sum = 0;
        for (const float cx : {2.2f, -2.2f}) {
            const float dx = (x - cx) / (m_s.man ? 2.2f : 1.6f);
            sum += std::exp(-(dx * dx + dy * dy));
        }
        return sum * (m_s.man ? 0.35f : 1.45f);
    }

    void Trunk(const Piece& piece)
    {
        const std::vector<Key> keys = TrunkKeys(m_s);
        // Here `from` is the lower end and `to` the upper, both heights. Clamping to the profile
        // lets a caller pass a huge range to mean the whole trunk, and a range that misses the
        // trunk builds nothing.
        const float bottom = std::max(piece.from, keys.front().at), top = std::min(piece.to, keys.back().at);
        if (top <= bottom)
            return;
        std::vector<float> heights;
        // Rings are at most 2 units apart, with no fewer than three of them, so a short piece
        // still follows the curve.
        const int steps = std::max(2, int(std::ceil((top - bottom) / 2.0f)));
        for (int i = 0; i <= steps; ++i)
            heights.push_back(Lerp(bottom, top, float(i) / float(steps)));
        std::vector<Ring> rings;
        for (const float y : heights) {
            const Key k = Profile(keys, y);
            // A coat's hem may flare out below the waist.
            const float flare = piece.flare * Smooth(m_p.spine + 2.6f, piece.from, y);
            // The rings carry no influences because the weights depend on x as well as height; the
            // callback sets them for each vertex.
            rings.push_back({{0, y, 0}, {1, 0, 0}, {0, 0, -1}, k.a + piece.inflate + flare, k.b + piece.inflate + flare,
                             k.c + piece.inflate + flare, HeightToV(m_s, y), {}});
        }
        const float inflate = piece.inflate;
        // Only a trunk that reaches the lowest key is closed underneath. One cut off higher, such
        // as a jacket, keeps an open hem, and the top is left open in either case.
        m_b.Tube(rings, 14, piece.material, piece.from <= keys.front().at, false,
                 [&, inflate](SkinVertex& v, float angle, const Ring& r) {
                     const float x = v.position.x, y = v.position.y;
                     v.influences = TrunkWeights(x, y);
                     if (std::cos(angle) > 0)
                         v.position.z -= Chest(x * (r.width - inflate) / std::max(r.width, 0.01f), y) *
                                         std::cos(angle);
                 });
    }

    struct Chain {
        D3DXVECTOR3 a, b, c;  // joint positions
        // Bone indices for the weights. `sx` is 1 on the left and -1 on the right.
        int parent, upper, lower, end;
        float sx;
    };

    Chain ArmChain(int side) const
    {
        const int upper = side == 0 ? kLUpperArm : kRUpperArm;
        // Relies on the upper arm, forearm and hand having consecutive bone indices.
        return {Translation(m_s.bind[std::size_t(upper)]), Translation(m_s.bind[std::size_t(upper + 1)]),
                Translation(m_s.bind[std::size_t(upper + 2)]), kSpine1, upper, upper + 1, upper + 2,
                side == 0 ? 1.f : -1.f};
    }

    Chain LegChain(int side) const
    {
        const int thigh = side == 0 ? kLThigh : kRThigh;
        const float sx = side == 0 ? 1.f : -1.f;
        // The lower end is worked out from the ankle height instead of a bone, and `end` repeats
        // the calf. Its x matches the foot's centre line in Feet, so change both together.
        return {Translation(m_s.bind[std::size_t(thigh)]), Translation(m_s.bind[std::size_t(thigh + 1)]),
                D3DXVECTOR3(sx * (m_p.hipX + 0.1f), m_p.ankle, 0.2f), kPelvis, thigh, thigh + 1, thigh + 1, sx};
    }

    // The parameter counts bones: 0 is the shoulder or hip, 1 the elbow or knee, 2 the wrist or
    // ankle, and 1.5 is halfway down the lower bone. A negative t continues the first bone
    // backwards into the trunk.
    static D3DXVECTOR3 ChainPoint(const Chain& c, float t)
    {
        return t < 1 ? c.a + (c.b - c.a) * t : c.b + (c.c - c.b) * (t - 1);
    }

    // The direction turns gradually between 0.8 and 1.2 and is the average of both bones at the
    // joint itself. Switching at once would tilt neighbouring rings sharply against each other at
    // a bend.
    static D3DXVECTOR3 ChainTangent(const Chain& c, float t)
    {
        const D3DXVECTOR3 d1 = Normalised(c.b - c.a), d2 = Normalised(c.c - c.b);
        return Normalised(d1 + (d2 - d1) * Smooth(0.8f, 1.2f, t));
    }

    // Only `a`, the radius, is used, over the same parameter as ChainPoint. The first keys are
    // also the lower limits that Limbs clamps to. Hands reads the arm's radii too, so that cuffs
    // fit the forearm.
    std::vector<Key> LimbRadii(bool arms) const
    {
        const Proportions& p = m_p;
        return arms ? std::vector<Key>{{-0.16f, p.upperArmRadius * 0.45f, 0, 0}, {-0.05f, p.upperArmRadius * 0.95f, 0, 0}, {0.08f, p.upperArmRadius * 1.1f, 0, 0},
                                    {0.35f, p.upperArmRadius * 1.02f, 0, 0}, {0.8f, p.elbowRadius * 1.1f, 0, 0},
                                    {1.0f, p.elbowRadius, 0, 0},             {1.3f, p.elbowRadius * 1.18f, 0, 0},
                                    {2.0f, p.wristRadius, 0, 0}}
                 : std::vector<Key>{{-0.15f, p.thighRadius * 0.92f, 0, 0}, {0.1f, p.thighRadius * 1.02f, 0, 0},
                                    {0.6f, p.thighRadius * 0.8f, 0, 0},     {0.95f, p.kneeRadius * 1.05f, 0, 0},
                                    {1.3f, p.calfRadius, 0, 0},             {1.75f, p.ankleRadius * 1.25f, 0, 0},
                                    {2.0f, p.ankleRadius, 0, 0}};
    }


    void Limbs(const Piece& piece, bool arms)
    {
        // Radii along the limb: upper arm with its shoulder, elbow, forearm,
        // wrist; thigh, knee, calf, ankle.
        const std::vector<Key> radii = LimbRadii(arms);
        const float from = std::max(piece.from, arms ? -0.16f : -0.15f), to = std::min(piece.to, 2.0f);
        if (to <= from)
            return;
        for (int side = 0; side < 2; ++side) {
            const Chain c = arms ? ArmChain(side) : LegChain(side);
            std::vector<Ring> rings;
            // A full arm spans 2.16, which at 0.2 a step gives 11 steps and 12 rings.
            const int steps = std::max(2, int(std::ceil((to - from) / (arms ? 0.2f : 0.19f))));
            for (int i = 0; i <= steps; ++i) {
                const float t = Lerp(from, to, float(i) / float(steps));
                const D3DXVECTOR3 tangent = ChainTangent(c, t);
                D3DXVECTOR3 front(0, 0, -1);
                // Removing the part along the limb makes `front` perpendicular to it, so the ring
                // lies square across. This needs a limb that does not point straight along z.
                front = Normalised(front - tangent * Dot(front, tangent));
                // A cross product flips under mirroring, so the sign makes the right limb's rings
                // a mirror image of the left's and the texture runs around both in matching
                // fashion.
                const D3DXVECTOR3 sideAxis = Normalised(Cross(tangent, front)) * c.sx;
                const float r = Profile(radii, t).a + piece.inflate + piece.flare * Smooth(from, to, t);
                std::vector<SkinInfluence> w;
                if (arms) {
                    // Each branch covers one joint, and the ramps are complete before the branch
                    // changes, so the weights do not jump. At the elbow, t = 1, both bones get a
                    // half; at the wrist the hand gets at most a half.
                    if (t < 0.5f)
                        w = Blend(c.parent, c.upper, Smooth(-0.16f, 0.12f, t));
                    else if (t < 1.5f)
                        w = Blend(c.upper, c.lower, Smooth(0.85f, 1.15f, t));
                    else
                        w = Blend(c.lower, c.end, 0.5f * Smooth(1.86f, 2.0f, t));
                } else {
                    if (t < 0.5f)
                        w = Blend(c.parent, c.upper, Smooth(-0.15f, 0.15f, t));
                    else
                        w = Blend(c.upper, c.lower, Smooth(0.85f, 1.15f, t));
                }
                // Between these two positions the back of the leg is deeper, which forms the calf.
                const float back = arms ? 0.95f : (t > 1.05f && t < 1.7f ? 1.12f : 1.0f);
                // Legs take v from height, as Trunk and Skirt do, so a pattern lines up across
                // them. Arms spread the piece's own v range along the limb.
                const float v = arms ? V(piece, (t - from) / (to - from)) : HeightToV(m_s, ChainPoint(c, t).y);
                rings.push_back({ChainPoint(c, t), sideAxis, front, r, r * 0.95f, r * back, v, w});
            }
            // The shoulder end is closed only when the piece starts inside the trunk; a sleeve
            // that starts lower stays open at both ends.
            m_b.Tube(rings, arms ? 7 : 8, piece.material, arms && from < -0.1f, false, {}, piece.u0, piece.u1);
        }
    }

    void HeadPiece(const Piece& piece)
    {
        const HeadShape h = Head(m_s);
        const int around = 16, down = 10;
        std::vector<Ring> rings;
        // Rings of latitude; the ring machinery wants an ellipse, so the
        // points are placed by the adjust step instead.
        for (int i = 0; i <= down; ++i) {
            const float theta = kPi * float(i) / float(down);
            // The radii of 1 are placeholders. What counts is the centre's height, from which the
            // callback recovers the latitude.
            Ring r{h.centre + D3DXVECTOR3(0, h.ry * std::cos(theta), 0), {1, 0, 0}, {0, 0, -1}, 1, 1, 1,
                   V(piece, float(i) / float(down)), {}};
            // The lowest part of the head follows the neck a little, up to 35% at the chin, to
            // soften the crease when the head turns.
            r.influences = Blend(kHead, kNeck, 0.35f * Smooth(0.8f * kPi, kPi, theta));
            rings.push_back(r);
        }
        const float inflate = piece.inflate;
        m_b.Tube(rings, around, piece.material, false, false, [&, inflate](SkinVertex& v, float angle, const Ring& r) {
            const float theta = (r.centre.y - h.centre.y) / h.ry;
            // Rounding can push the ratio slightly past 1 or -1, where acos has no result, hence
            // the clamp. The ring's angle serves as the longitude, so the face lands at the middle
            // of the texture.
            v.position = HeadPoint(h, std::acos(std::clamp(theta, -1.0f, 1.0f)), angle, inflate, true);
        });
    }

    void Neck(const Piece& piece)
    {
        const float r = NeckRadius(m_s) + piece.inflate;
        std::vector<Ring> rings;
        // The tube starts 2.7 units below the trunk's top ring, so its open lower end stays hidden
        // inside and no gap shows when the neck bends.
        const float y0 = m_p.neck - 1.8f, y1 = m_p.head + 1.6f;
        for (int i = 0; i <= 3; ++i) {
            const float y = Lerp(y0, y1, float(i) / 3);
            std::vector<SkinInfluence> w =
                y < (m_p.neck + m_p.head) / 2 ? Blend(kSpine1, kNeck, Smooth(m_p.neck - 1.5f, m_p.neck + 0.8f, y))
                                              : Blend(kNeck, kHead, Smooth(m_p.head - 0.8f, m_p.head + 1.2f, y));
            rings.push_back({{0, y, -0.15f}, {1, 0, 0}, {0, 0, -1}, r, r * 0.95f, r * 1.05f, V(piece, float(i) / 3), w});
        }
        m_b.Tube(rings, 8, piece.material, false, false);
    }

    void Hands(const Piece& piece)
    {
        const float L = m_p.hand;
        const float wr = m_p.wristRadius;
        // Positions are in hand lengths from the wrist: negative is up the forearm, 1 the
        // fingertips. `a` is the half width across the palm and `b` the half thickness.
        const std::vector<Key> shape = {{-1.2f, wr * 1.05f, wr * 0.95f, 0},  {0.0f, wr * 1.0f, wr * 0.8f, 0},
                                        {0.18f, wr * 1.45f, wr * 0.7f, 0},  {0.5f, wr * 1.55f, wr * 0.6f, 0},
                                        {0.75f, wr * 1.45f, wr * 0.5f, 0},  {0.92f, wr * 1.15f, wr * 0.42f, 0},
                                        {1.0f, wr * 0.6f, wr * 0.3f, 0}};
        const float from = std::max(piece.from, -1.2f);
        for (int side = 0; side < 2; ++side) {
            const int hand = side == 0 ? kLHand : kRHand;
            const D3DXMATRIX& m = m_s.bind[std::size_t(hand)];
            const D3DXVECTOR3 o = Translation(m), x = Axis(m, 0), y = Axis(m, 1), z = Axis(m, 2);
            std::vector<Ring> rings;
            const int steps = from < -0.5f ? 7 : 5;
            for (int i = 0; i <= steps; ++i) {
                const float s = Lerp(from, 1.0f, float(i) / float(steps));
                const Key k = Profile(shape, s);
                float wide = k.a + piece.inflate, thin = k.b + piece.inflate;
                if (s < 0) {
                    // Above the wrist a glove's cuff goes round the forearm.
                    const float arm = Profile(LimbRadii(true), 2.0f + s * L / m_p.forearm).a;
                    wide = std::max(wide, arm + piece.inflate);
                    thin = std::max(thin, arm + piece.inflate);
                }
                // The thin measure goes along the hand's z axis and the wide one along y, which
                // makes the palm flat. `hand - 1` is the forearm, again relying on the bone order.
                rings.push_back({o + x * (s * L), z, y, thin, wide, wide, V(piece, float(i) / float(steps)),
                                 Blend(hand - 1, hand, Smooth(-0.5f, 0.25f, s))});
            }
            m_b.Tube(rings, 6, piece.material, false, true);
            // The thumb, from the palm's front edge towards the fingers.
            const D3DXVECTOR3 base = o + x * (0.22f * L) + y * (wr * 1.1f);
            const D3DXVECTOR3 dir = Normalised(x * 0.75f + y * 0.55f);
            const D3DXVECTOR3 front = Normalised(y - dir * Dot(y, dir));
            const D3DXVECTOR3 across = Normalised(Cross(dir, front));
            std::vector<Ring> thumb;
            for (int i = 0; i <= 2; ++i) {
                const float s = float(i) / 2;
                const float r = Lerp(wr * 0.55f, wr * 0.34f, s) + piece.inflate;
                thumb.push_back({base + dir * (s * L * 0.5f), across, front, r, r, r, V(piece, s), {{hand, 1}}});
            }
            m_b.Tube(thumb, 4, piece.material, false, true);
        }
    }

    void Feet(const Piece& piece)
    {
        const float L = m_p.footLength, scale = m_s.man ? 1.0f : 0.86f;
        const float ankle = m_p.ankle;
        // Along the foot from heel (0) to toe (1): half width, height of
        // the top over the sole.
        const std::vector<Key> shape = {{0.0f, 1.1f * scale, ankle + 0.4f, 0}, {0.08f, 1.35f * scale, ankle + 1.3f, 0},
                                        {0.35f, 1.45f * scale, ankle + 0.2f, 0}, {0.7f, 1.75f * scale, 1.7f, 0},
                                        {0.92f, 1.5f * scale, 1.25f, 0},         {1.0f, 0.8f * scale, 0.9f, 0}};
        for (int side = 0; side < 2; ++side) {
            const int calf = side == 0 ? kLCalf : kRCalf;
            const float sx = side == 0 ? 1.f : -1.f;
            const float heelZ = 0.2f + 1.9f, cx = sx * (m_p.hipX + 0.1f);
            std::vector<Ring> rings;
            const int steps = 6;
            for (int i = 0; i <= steps; ++i) {
                const float s = float(i) / float(steps);
                const Key k = Profile(shape, s);
                const float sole = 0.3f - piece.inflate;
                // The ring runs from the sole up to k.b + inflate. A shoe therefore grows by
                // `inflate` both upwards and downwards.
                const float half = (k.b - sole) / 2 + piece.inflate * 0.5f;
                // The toe points to -z. A thicker shoe reaches 0.6 of `inflate` further back at
                // the heel and 0.9 further forward at the toe.
                const float z = heelZ - s * (L + piece.inflate * 1.5f) + piece.inflate * 0.6f;
                // The centre line drifts half a unit outwards towards the toe, so the feet turn
                // out slightly. The whole foot follows the calf bone.
                rings.push_back({{cx + sx * 0.5f * s, sole + (k.b - sole) / 2 + piece.inflate * 0.5f, z},
                                 {1, 0, 0}, {0, 1, 0}, k.a + piece.inflate, half, half,
                                 V(piece, s), {{calf, 1}}});
            }
            // The sole is flat: points below the ring's centre are pressed
            // down to it.
            m_b.Tube(rings, 8, piece.material, true, true, [](SkinVertex& v, float angle, const Ring& r) {
                const float c = std::cos(angle);
                if (c < 0)
                    v.position.y = r.centre.y - r.depthBack * std::pow(-c, 0.35f);
            });
        }
    }

    void Skirt(const Piece& piece)
    {
        const std::vector<Key> keys = TrunkKeys(m_s);
        // The other way round from Trunk: here `from` is the upper end and `to` the hem.
        const float top = piece.from, hem = piece.to;
        if (top <= hem)
            return;
        const Proportions& p = m_p;
        const float legW = p.hipX + 0.1f + p.thighRadius * 1.05f + 0.3f, legD = p.thighRadius * 1.1f + 0.3f;
        const Key topKey = Profile(keys, top);
        const float hemW = std::max(legW, p.hipWidth) + piece.inflate + piece.flare;
        const float hemF = std::max(legD, p.hipDepth) + piece.inflate + piece.flare * 0.75f;
        std::vector<Ring> rings;
        const int steps = std::max(3, int(std::ceil((top - hem) / 2.0f)));
        for (int i = 0; i <= steps; ++i) {
            const float y = Lerp(top, hem, float(i) / float(steps));
            // The exponent delays the widening a little: halfway down only about 44% of the spread
            // has been reached, so the skirt hugs the hips before it opens.
            const float t = std::pow(float(i) / float(steps), 1.2f);
            float w = Lerp(topKey.a + piece.inflate, hemW, t), df = Lerp(topKey.b + piece.inflate, hemF, t),
                  db = Lerp(topKey.c + piece.inflate, hemF + 0.3f, t);
            // Over the trunk: its widest within a ring's spacing, so the
            // skirt clears the trunk's rings wherever they lie.
            for (const float dy : {-1.2f, 0.0f, 1.2f}) {
                // Below the trunk's lowest key Profile would keep returning that last ring, so
                // those heights are left to the leg clearance further down.
                if (y + dy < keys.front().at)
                    continue;
                const Key k = Profile(keys, y + dy);
                w = std::max(w, k.a + piece.inflate);
                df = std::max(df, k.b + piece.inflate + 0.3f);
                db = std::max(db, k.c + piece.inflate);
            }
            if (y < p.hipY + 3) {
                w = std::max(w, legW + piece.inflate);
                df = std::max(df, legD + piece.inflate);
                db = std::max(db, legD + piece.inflate);
            }
            rings.push_back({{0, y, 0}, {1, 0, 0}, {0, 0, -1}, w, df, db, HeightToV(m_s, y), {}});
        }
        const float hipY = p.hipY;
        m_b.Tube(rings, 16, piece.material, false, false, [hipY, hem](SkinVertex& v, float, const Ring& r) {
            // Below the hips the skirt goes a little with the leg of its side.
            const float s = 0.6f * Smooth(hipY, hem, v.position.y);
            // The share falls to 0 on the centre line, so the left and right halves agree there
            // and the cloth does not split when the legs part. At the hem, halfway out to the
            // side, the thigh gets 0.3 and the pelvis 0.7.
            const float share = s * std::fabs(v.position.x) / std::max(r.width, 0.01f);
            v.influences = Blend(kPelvis, v.position.x >= 0 ? kLThigh : kRThigh, share);
        });
    }

    void Hair(const Piece& piece)
    {
        const HeadShape h = Head(m_s);
        // How far down the head the hair reaches (fraction of the half
        // turn from the crown) at the face, the sides and the back.
        float front = 0.34f, sides = 0.5f, back = 0.66f, inflate = 0.45f + piece.inflate;
        switch (piece.style) {
        case kHairSpiky: front = 0.3f, sides = 0.48f, back = 0.64f, inflate += 0.2f; break;
        case kHairLong: front = 0.33f, sides = 0.62f, back = 0.74f; break;
        case kHairPonytail: front = 0.31f, sides = 0.55f, back = 0.7f; break;
        case kHairBob: front = 0.35f, sides = 0.68f, back = 0.74f, inflate += 0.25f; break;
        case kHairBun: front = 0.32f, sides = 0.53f, back = 0.68f; break;
        default: break;
        }
        const int around = 16, down = 6;
        // The hairline as a polar angle for each longitude. The squared cosine blends smoothly
        // from the sides to the face or the back: with the default style, 45 degrees from the face
        // gives 0.42 of a half turn, midway between 0.34 and 0.5.
        const auto reach = [&](float phi) {
            const float c = std::cos(phi);
            return kPi * (c >= 0 ? Lerp(sides, front, c * c) : Lerp(sides, back, c * c));
        };
        std::vector<Ring> rings;
        for (int i = 0; i <= down; ++i)
            rings.push_back({h.centre, {1, 0, 0}, {0, 0, -1}, 1, 1, 1, V(piece, float(i) / float(down)), {{kHead, 1}}});
        const int style = piece.style;
        m_b.Tube(rings, around, piece.material, false, false,
                 [&, inflate, style](SkinVertex& v, float phi, const Ring& r) {
                     const float share = (r.v - piece.v0) / std::max(piece.v1 - piece.v0, 1e-6f);
                     const float theta = reach(phi) * share;
                     float grow = inflate;
                     if (style == kHairSpiky)
                         grow += 0.9f * std::max(0.0f, std::sin(phi * 7) * std::sin(theta * 6)) * (1 - share * 0.6f);
                     if (style == kHairBob)
                         grow += 0.7f * Smooth(0.3f * kPi, 0.7f * kPi, theta);
                     v.position = HeadPoint(h, theta, phi, grow, false);
                 });
        if (style == kHairLong) {
            // Long hair falls behind the neck to the shoulder blades.
            std::vector<Ring> fall;
            const float top = h.centre.y - 0.1f * h.ry, bottom = m_p.shoulderY - 8.0f;
            for (int i = 0; i <= 8; ++i) {
                const float y = Lerp(top, bottom, float(i) / 8);
                const float at = float(i) / 8;
                const float halfW = Lerp(h.rx + inflate + 0.2f, m_p.shoulderWidth * 0.7f, Smooth(0.3f, 1.0f, at));
                const float depth = Lerp(h.rz * 0.9f + inflate, m_p.chestDepth * 0.9f + 0.9f, Smooth(0.3f, 0.9f, at));
                const std::vector<SkinInfluence> w =
                    y > m_p.neck ? Blend(kHead, kNeck, Smooth(h.centre.y, m_p.neck, y))
                                 : Blend(kNeck, kSpine1, Smooth(m_p.neck, bottom, y));
                fall.push_back({{0, y, h.centre.z + 0.3f}, {1, 0, 0}, {0, 0, -1}, halfW, depth, depth,
                                V(piece, 0.5f + 0.5f * at), w});
            }
            // Only the back half of each ring: u from a quarter to three
            // quarters of the turn, the back at the middle.
            m_b.Tube(fall, 16, piece.material, false, false, [](SkinVertex& v, float angle, const Ring& r) {
                // The full turn is squeezed into 0.55 pi to 1.45 pi, an open sheet of 162 degrees
                // around the back whose two edges do not join.
                const float a = angle * 0.45f + kPi;  // a half turn around the back
                v.position = r.centre + r.side * (r.width * std::sin(a)) + r.front * (r.depthBack * std::cos(a));
            });
        }
        if (style == kHairPonytail || style == kHairBun) {
            const D3DXVECTOR3 root = HeadPoint(h, style == kHairBun ? 0.42f * kPi : 0.55f * kPi, kPi, inflate, false);
            std::vector<Ring> tail;
            const int n = style == kHairBun ? 6 : 8;
            for (int i = 0; i <= n; ++i) {
                const float s = float(i) / float(n);
                D3DXVECTOR3 c;
                float r;
                if (style == kHairBun) {
                    // The centres sweep 3.4 units along z while the radius rises and falls as a
                    // sine, which makes a ball. The extra 0.05 keeps the end rings from shrinking
                    // to a point.
                    const float a = s * kPi;
                    c = root + D3DXVECTOR3(0, 0.3f, 1.6f) + D3DXVECTOR3(0, 0, 1.7f * -std::cos(a));
                    r = 1.9f * std::sin(a) + 0.05f;
                } else {
                    // The tail drops faster and faster, 10 units in all, and ends 2.6 units behind
                    // its root.
                    c = root + D3DXVECTOR3(0, -9.0f * s * s - 1.0f * s, 1.2f + 2.2f * s - 0.8f * s * s);
                    r = Lerp(1.3f, 0.35f, s) * (1 + 0.25f * std::sin(s * kPi));
                }
                tail.push_back({c, {1, 0, 0}, {0, 1, 0}, r, r, r, V(piece, s),
                                style == kHairBun ? std::vector<SkinInfluence>{{kHead, 1}}
                                                  : Blend(kHead, kNeck, Smooth(0.3f, 1.0f, s) * 0.7f)});
            }
            // The tail hangs along y: its rings lie across it.
            if (style == kHairPonytail)
                for (Ring& r : tail)
                    r.front = {0, 0, -1};
            m_b.Tube(tail, 8, piece.material, true, true);
        }
    }

    void Glasses(const Piece& piece)
    {
        const HeadShape h = Head(m_s);
        const FaceLayout face = FaceTextureLayout(m_s);
        // Turns a place in the face texture back into head angles, the reverse of the layout
        // HeadPiece uses when its v runs from 0 to 1. An eyeU of 0.55 gives a longitude of 0.1 pi.
        const float eyeTheta = face.eyeV * kPi, eyePhi = (face.eyeU - 0.5f) * 2 * kPi;
        for (const float sx : {1.f, -1.f}) {
            D3DXVECTOR3 eye = HeadPoint(h, eyeTheta, sx * eyePhi, 0.8f + piece.inflate, false);
            // Since the front is at -z, the smaller value is the one further forward. The lens
            // stays at least half a unit ahead of the head's ellipsoid.
            eye.z = std::min(eye.z, h.centre.z - h.rz - 0.5f);
            std::vector<Ring> lens;
            for (int i = 0; i <= 1; ++i)
                lens.push_back({eye + D3DXVECTOR3(0, 0, i ? -0.25f : 0.25f), {1, 0, 0}, {0, 1, 0}, 1.25f, 0.95f,
                                0.95f, V(piece, float(i)), {{kHead, 1}}});
            m_b.Tube(lens, 16, piece.material, true, true);
            // The arm back to the ear.
            const D3DXVECTOR3 ear = HeadPoint(h, 0.5f * kPi, sx * 0.5f * kPi, 0.7f, false);
            std::vector<Ring> arm;
            const D3DXVECTOR3 start = eye + D3DXVECTOR3(sx * 1.2f, 0.2f, 0);
            const D3DXVECTOR3 along = Normalised(ear - start);
            // Builds two axes square to the arm. This needs an arm that does not run exactly along
            // x.
            const D3DXVECTOR3 up = Normalised(Cross(along, {1, 0, 0}));
            for (int i = 0; i <= 1; ++i)
                arm.push_back({i ? ear : start, Normalised(Cross(up, along)), up, 0.15f, 0.2f, 0.2f, V(piece, 0.5f),
                               {{kHead, 1}}});
            m_b.Tube(arm, 4, piece.material, false, false);
        }
        // The bridge between the lenses.
        const D3DXVECTOR3 l = HeadPoint(h, eyeTheta, eyePhi, 0.8f, false), r = HeadPoint(h, eyeTheta, -eyePhi, 0.8f, false);
        const float z = std::min(l.z, h.centre.z - h.rz - 0.5f);
        // Each end lies 1.1 units from the eye towards the nose, less than the lens's half width
        // of 1.25, so the open ends tuck into the lenses.
        std::vector<Ring> bridge = {{{r.x + 1.1f, l.y + 0.3f, z}, {0, 1, 0}, {0, 0, -1}, 0.15f, 0.15f, 0.15f, V(piece, 0.5f), {{kHead, 1}}},
                                    {{l.x - 1.1f, l.y + 0.3f, z}, {0, 1, 0}, {0, 0, -1}, 0.15f, 0.15f, 0.15f, V(piece, 0.5f), {{kHead, 1}}}};
        m_b.Tube(bridge, 4, piece.material, false, false);
    }

    void StarHead(const Piece& piece)
    {
        const HeadShape h = Head(m_s);
        const float outer = h.ry * 1.45f + piece.inflate, inner = outer * 0.55f;
        std::vector<Ring> rings;
        const int n = 6;
        for (int i = 0; i <= n; ++i) {
            const float s = float(i) / float(n);
            const float z = Lerp(-h.rz - 0.6f, h.rz + 0.6f, s);
            // Used as a scale and not a radius: the star is 72% of its size at the front and back
            // faces and full size in the middle, which rounds its edges.
            const float k = 0.72f + 0.28f * std::sin(s * kPi);
            rings.push_back({{h.centre.x, h.centre.y + 0.5f, h.centre.z + z}, {1, 0, 0}, {0, 1, 0}, k, k, k,
                             V(piece, s), {{kHead, 1}}});
        }
        // Forty segments give eight to each of the five points, so vertices fall exactly on the
        // tips and in the notches between them. A count that is not a multiple of ten would blunt
        // some of them.
        m_b.Tube(rings, 40, piece.material, true, true, [outer, inner](SkinVertex& v, float angle, const Ring& r) {
            // Five points, one straight up.
            const float a = angle + kPi;  // 0 at the top of the ring
            // The signed angle to the nearest tip, within a tenth of a turn either way; the added
            // full turn keeps fmod's input positive. At a = 0 it is 0 and the radius is `outer`.
            // At 36 degrees it is -36 degrees, a notch, and the radius is `inner`.
            const float sector = std::fmod(a + 2 * kPi + kPi / 5, 2 * kPi / 5) - kPi / 5;
            const float radius = Lerp(outer, inner, std::fabs(sector) / (kPi / 5)) * r.width;
            v.position = r.centre + D3DXVECTOR3(radius * std::sin(a), radius * std::cos(a), 0);
        });
    }

    const Skeleton& m_s;
    const Proportions& m_p;
    Builder m_b;
};

}  // namespace

FaceLayout FaceTextureLayout(const Skeleton& s)
{
    (void)s;
    // The same for every skeleton, in fractions of the texture. Glasses places its lenses from the
    // eye position here, so moving the eyes moves the lenses too.
    return {0.5f + 0.058f, 0.5f, 0.435f, 0.58f, 0.685f, 0.03f, 0.03f};
}

std::vector<Piece> BareBody()
{
    // The ranges use each region's own units: heights for the trunk, bone parameters for the
    // limbs, hand lengths for the hands. The oversized ones are cut back to the full part by the
    // builders; head, neck and feet do not read a range.
    return {{Region::kHead}, {Region::kNeck}, {Region::kTrunk, -1000, 1000}, {Region::kArms, -1, 2},
            {Region::kLegs, -1, 2}, {Region::kHands, -0.15f, 1}, {Region::kFeet}};
}

SkinMesh BuildPieces(const Skeleton& skeleton, const std::vector<Piece>& pieces,
                     const std::vector<SkinMaterial>& materials)
{
    SkinMesh mesh;
    mesh.materials = materials;
    // The builder keeps references to the skeleton and this mesh, so both must outlive it.
    PieceBuilder builder(skeleton, mesh);
    for (const Piece& piece : pieces)
        builder.Build(piece);
    // Runs once, after all pieces, so vertices that meet at the same place in different pieces get
    // one common normal and no visible seam in the shading.
    Builder(mesh).Normals(0);
    return mesh;
}

}  // namespace modelgen::figure
