/*
 * Draws one couple's big heart and decides which small hearts show on it and which are lit. Create
 * builds the billboards and hangs the glow and small hearts in the big heart's set. Update, or
 * ShowReplayed with the counts gathered by ReplayCode, then hides the small hearts, puts settled
 * ones back to plain and shows those earned. UpdateLights must follow in the same frame, since it
 * lights hearts already shown and the next clearing wipes its lights.
 */
#include "State/CoupleHeartSet.h"

#include "System/UIPicMgr.h"
#include "world/BillboardAnim.h"
#include "System/BillboardSet.h"

namespace {

constexpr const char* kBigHeart = "Hearts\\big_heart.an";
constexpr const char* kGlow = "Hearts\\big_heart_f.an";
constexpr const char* kSmallHeart = "Hearts\\small_heart.an";
constexpr const char* kMiddleHeart = "Hearts\\middle_heart.an";
constexpr const char* kWink = "Hearts\\small_heart_wink.an";

// Member A's string, the tip first; member B's is its mirror.
constexpr float kOffsets[21][2] = {{0, -87},   {-11, -77}, {-24, -70}, {-34, -62}, {-44, -53}, {-53, -44},
                                   {-62, -35}, {-72, -24}, {-80, -13}, {-85, -1},  {-89, 11},  {-91, 24},
                                   {-91, 37},  {-87, 49},  {-81, 60},  {-72, 69},  {-62, 76},  {-49, 80},
                                   {-34, 78},  {-21, 72},  {-12, 63}};

// The stamp moves to `now`, not by `ms`, so a late call is not made up for by extra steps. The
// unsigned difference stays right when the clock wraps past its 32-bit end.
bool Elapsed(std::uint32_t now, std::uint32_t& stamp, std::uint32_t ms)
{
    if (now - stamp < ms)
        return false;
    stamp = now;
    return true;
}

} // namespace

// Hearts 21 to 40 reuse entries 1 to 20 with x negated: heart 21 takes {-11, -77} and sits at {11,
// -77}. An index outside 0 to 41 gives the centre.
D3DXVECTOR2 CCoupleHeartSet::HeartOffset(int i)
{
    if (i == kMiddle)
        return {0, 47};
    if (i >= kSecondString && i < kMiddle)
        return {-kOffsets[i - 20][0], kOffsets[i - 20][1]};
    if (i >= 0 && i < kSecondString)
        return {kOffsets[i][0], kOffsets[i][1]};
    return {0, 0};
}

// Both are defined here because the header only declares CBillboardAnim, and the unique_ptr
// members need the full type to delete it.
CCoupleHeartSet::CCoupleHeartSet() = default;
CCoupleHeartSet::~CCoupleHeartSet() = default;

void CCoupleHeartSet::Create(const D3DXVECTOR3& at, bool blink)
{
    m_at = at;
    m_blink = blink;
    // The glow and the small hearts hang from the big heart: they go first.
    for (auto& heart : m_small)
        heart.reset();
    m_glow.reset();
    m_big = std::make_unique<CBillboardAnim>();
    // The big heart stands at world coordinates with a null parent; what follows passes its set as
    // parent, so those coordinates are offsets from it.
    m_big->Create(kBigHeart, {256, 256}, at.x, at.y, at.z, 0.3f, nullptr);
    m_big->SetLoop(true);
    m_glow = std::make_unique<CBillboardAnim>();
    m_glow->Create(kGlow, {256, 256}, 0, 0, -1, 1.0f, m_big->GetSet());
    m_glow->SetLoop(true);
    for (int i = 0; i < kHearts; ++i) {
        auto heart = std::make_unique<CBillboardAnim>();
        const D3DXVECTOR2 offset = HeartOffset(i);
        if (i == kMiddle)
            heart->Create(kMiddleHeart, {32, 32}, offset.x, offset.y, -2, 1.0f, m_big->GetSet());
        else
            heart->Create(kSmallHeart, {16, 16}, offset.x, offset.y, -1, 1.0f, m_big->GetSet());
        heart->SetLoop(false);
        heart->SetVisible(false);
        m_small[std::size_t(i)] = std::move(heart);
    }
    m_shown.fill(false);
    std::vector<TextureHandle> wink;
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic(kWink, &wink);
    // The first wink picture is the plain heart and the second the lit one. With a single picture
    // both are the same; with none both are 0, and Light does nothing.
    m_plain = wink.size() > 0 ? wink[0] : 0;
    m_lit = wink.size() > 1 ? wink[1] : m_plain;
    m_counts = {};
    m_litCounts = {};
    m_counters = {};
    m_stamps = {};
    m_tipShown = m_middleShown = false;
}

void CCoupleHeartSet::Show(int heart, bool shown)
{
    m_shown[std::size_t(heart)] = shown;
    if (CBillboardAnim* anim = m_small[std::size_t(heart)].get())
        anim->SetVisible(shown);
}

void CCoupleHeartSet::Light(int heart)
{
    // The lights may ask for a heart beyond those earned, so one that is not shown is passed over
    // here. The tip, heart 0, is refused.
    if (heart <= 0 || heart >= kHearts || !m_shown[std::size_t(heart)] || !m_lit)
        return;
    if (CBillboardAnim* anim = m_small[std::size_t(heart)].get())
        anim->SetFrame(m_lit);
}

void CCoupleHeartSet::Update(std::uint8_t record, const couple::SPair& pair, std::int32_t totalNotes,
                             std::vector<std::uint8_t>& events)
{
    if (!m_big)
        return;
    ClearHearts();
    if (couple::TipShown(pair, totalNotes)) {
        Show(kTip, true);
        if (!m_tipShown) {
            m_tipShown = true;
            events.push_back(std::uint8_t(kTipCode + record));
        }
    }
    if (couple::MiddleShown(pair, totalNotes)) {
        Show(kMiddle, true);
        if (!m_middleShown) {
            m_middleShown = true;
            events.push_back(std::uint8_t(kMiddleCode + record));
        }
    }
    const std::array<std::uint32_t, 2> perfect{pair.perfectA, pair.perfectB};
    const std::array<bool, 2> counts{pair.countsA, pair.countsB};
    for (std::size_t m = 0; m < 2; ++m) {
        // n follows the pair as it is now, while m_counts keeps the highest value reached. If n
        // falls, the hearts vanish but are not reported again when they return. From 3 to 5,
        // record 2's member B appends code 5 twice.
        const std::uint32_t n = couple::StringHearts(perfect[m], counts[m], totalNotes);
        for (std::uint32_t k = m_counts[m] + 1; k <= n; ++k)
            events.push_back(std::uint8_t(2 * record + m));
        if (n > m_counts[m])
            m_counts[m] = n;
        ShowString(m, n);
    }
}

void CCoupleHeartSet::ClearHearts()
{
    // A heart that was lit, or showed its plain picture, shows the plain one
    // again: the lights of this frame light it anew.
    for (int i = kStringStart; i < kHearts; ++i)
        if (CBillboardAnim* anim = m_small[std::size_t(i)].get(); anim && anim->GetFrames().size() == 1 && m_plain)
            anim->SetFrame(m_plain);
    for (int i = 0; i < kHearts; ++i)
        Show(i, false);
}

void CCoupleHeartSet::ShowString(std::size_t member, std::uint32_t n)
{
    const int first = member == 0 ? kStringStart : kSecondString;
    bool litCounted = false;
    for (std::uint32_t k = 0; k < n && k < couple::kStringHearts; ++k) {
        const int heart = first + int(k);
        Show(heart, true);
        const CBillboardAnim* anim = m_small[std::size_t(heart)].get();
        // The light runs up to the first heart still coming in.
        if (!litCounted && anim && anim->GetFrames().size() > 1 && !anim->HasEnded()) {
            // If the third heart (k = 2) is the first still playing, the count becomes 4. Once no
            // heart is coming in, the last count stays. It can reach 21, so the lights also check
            // against kStringHearts.
            m_litCounts[member] = 1 + std::int32_t(k + 1);
            litCounted = true;
        }
    }
}

void CCoupleHeartSet::ShowReplayed()
{
    if (!m_big)
        return;
    ClearHearts();
    Show(kTip, m_tipShown);
    Show(kMiddle, m_middleShown);
    for (std::size_t m = 0; m < 2; ++m)
        ShowString(m, m_counts[m]);
}

void CCoupleHeartSet::ReplayCode(std::uint8_t code)
{
    // The high four bits tell tip and middle apart, so 0xF2 is a tip. For a string code the lowest
    // bit is the member: 5 adds to B. The record itself is not checked; the caller must pick the
    // right set.
    if ((code & 0xF0) == kTipCode)
        m_tipShown = true;
    else if ((code & 0xF0) == kMiddleCode)
        m_middleShown = true;
    else if (code < 2 * kCouplesInReplay && m_counts[code & 1] < couple::kStringHearts)
        ++m_counts[code & 1];
}

void CCoupleHeartSet::UpdateLights(std::uint32_t now)
{
    if (!m_big)
        return;
    m_big->Update(kFrameMs, true, false);
    if (m_glow) {
        // The glow may start its loop again only while the big heart is at its index 0, which
        // keeps the two loops in step.
        m_glow->SetLoopAllowed(m_big->GetIndex() == 0);
        m_glow->Update(kFrameMs, false, true);
    }
    if (m_blink) {
        for (std::size_t m = 0; m < 2; ++m) {
            const int first = m == 0 ? kStringStart : kSecondString;
            // Both strings share counter 0, so they blink together. With a lit count of 4, an even
            // counter lights hearts 2 and 4, an odd one hearts 1 and 3.
            for (int k = 1; k <= m_litCounts[m] && k <= int(couple::kStringHearts); ++k)
                if (k % 2 == m_counters[0] % 2)
                    Light(first + k - 1);
        }
        if (Elapsed(now, m_stamps[0], kLightMs))
            ++m_counters[0];
    } else {
        for (std::size_t m = 0; m < 2; ++m) {
            const int first = m == 0 ? kStringStart : kSecondString;
            // Counter 0 is a step with no light between two runs. With a lit count of 4 the
            // counter goes 0, 1, 2, 3, 4, 0, separately for each string.
            if (m_counters[m] != 0 && m_counters[m] <= int(couple::kStringHearts))
                Light(first + m_counters[m] - 1);
            if (Elapsed(now, m_stamps[m], kLightMs))
                m_counters[m] = m_counters[m] + 1 > m_litCounts[m] ? 0 : m_counters[m] + 1;
        }
    }
    for (const auto& heart : m_small)
        if (heart)
            heart->Update(kFrameMs, true, false);
}


void CCoupleHeartSet::SetVisible(bool visible)
{
    if (m_big)
        m_big->SetVisible(visible);
    if (m_glow)
        m_glow->SetVisible(visible);
}

bool CCoupleHeartSet::IsVisible() const { return m_big && m_big->IsVisible(); }

void CCoupleHeartSet::SetPosition(const D3DXVECTOR3& at)
{
    m_at = at;
    // Moving the big heart is enough, since the glow and small hearts were created in its set.
    if (m_big)
        m_big->SetPosition(at.x, at.y, at.z);
}

bool CCoupleHeartSet::IsShown(int heart) const { return heart >= 0 && heart < kHearts && m_shown[std::size_t(heart)]; }

bool CCoupleHeartSet::IsLit(int heart) const
{
    if (heart < 0 || heart >= kHearts || !m_small[std::size_t(heart)] || !m_lit)
        return false;
    const auto& frames = m_small[std::size_t(heart)]->GetFrames();
    return frames.size() == 1 && frames[0] == m_lit;
}
