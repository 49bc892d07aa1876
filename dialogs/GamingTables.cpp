/*
 * Sorts every arrangement of the three strips into outcome tables by prize class and moves the
 * reels to the one picked. The tables are built once, on first use: ShareOf gives an arrangement
 * to a share, and Build keeps a fixed number of each share and puts the rest with the plays that
 * win nothing. PickOutcome draws a row from them. CGamingReels works apart from the tables: after
 * Reset, Start sets the reels going, SetResult allows them to brake, and repeated Update calls
 * step them until all stand on their targets.
 */
#include "dialogs/GamingTables.h"

#include <algorithm>
#include <cstddef>

namespace gaming {

const std::array<std::array<std::uint8_t, kStripLength>, kReels> ReelStrips = {{
    {1, 3, 6, 5, 8, 2, 7, 8, 7, 2, 1, 5, 6, 8, 3, 1, 4, 5, 3, 1, 2},
    {2, 3, 6, 6, 1, 2, 3, 4, 8, 2, 4, 1, 2, 3, 7, 8, 1, 8, 4, 5, 1},
    {8, 5, 6, 3, 2, 1, 4, 3, 8, 1, 5, 3, 2, 1, 7, 8, 4, 2, 1, 5, 2},
}};

namespace {

constexpr std::uint8_t kSpoiler = 8;

// The nine visible cells, [reel][row].
using Window = std::array<std::array<std::uint8_t, kRows>, kReels>;

Window WindowOf(const Targets& targets)
{
    Window w{};
    for (int j = 0; j < kReels; ++j)
        for (int r = 0; r < kRows; ++r)
            w[std::size_t(j)][std::size_t(r)] = SymbolAt(j, targets[std::size_t(j)], r);
    return w;
}

int Count(const Window& w, std::uint8_t symbol)
{
    int n = 0;
    for (const auto& reel : w)
        n += int(std::count(reel.begin(), reel.end(), symbol));
    return n;
}

// The distinct symbols of the window, 8 left out when asked.
int Distinct(const Window& w, bool withoutSpoiler)
{
    std::array<bool, 9> seen{};
    for (const auto& reel : w)
        for (const std::uint8_t s : reel)
            if (s < seen.size() && !(withoutSpoiler && s == kSpoiler))
                seen[s] = true;
    return int(std::count(seen.begin(), seen.end(), true));
}

bool Same(const Window& w, int row0, int row1, int row2)
{
    const std::uint8_t a = w[0][std::size_t(row0)];
    return a == w[1][std::size_t(row1)] && a == w[2][std::size_t(row2)];
}

// The class matters for mode 0 alone: class 1 wants one of four symbol sets in the middle row,
// class 0 three equal symbols there.
bool ShowsPattern(std::uint8_t serverClass, std::uint8_t winMode, const Window& w)
{
    switch (winMode) {
    case 0:
        if (serverClass == 1) {
            std::array<std::uint8_t, kReels> row = {w[0][1], w[1][1], w[2][1]};
            // Sorting makes the order on the reels irrelevant: 5, 1, 3 counts as 1, 3, 5.
            std::sort(row.begin(), row.end());
            using Row = std::array<std::uint8_t, kReels>;
            return row == Row{1, 3, 5} || row == Row{2, 4, 6} || row == Row{4, 4, 4} || row == Row{5, 5, 5};
        }
        return serverClass == 0 && Same(w, 1, 1, 1);
    case 1: return Same(w, 0, 0, 0);
    case 2: return Same(w, 2, 2, 2);
    case 3: return Same(w, 0, 2, 0);
    case 4: return Count(w, kSpoiler) == 1 && Distinct(w, true) == 4;
    case 5: return Same(w, 0, 1, 2);
    case 6: return Same(w, 2, 1, 0);
    case 7: return Count(w, 6) == 4;
    case 8: return Count(w, 7) == 4;
    case 9: return Distinct(w, false) == 3 && Count(w, kSpoiler) == 0;
    default: return false;
    }
}

// A win mode of a table and how many of the arrangements that fall to it
// the table keeps.
struct SModeShare {
    std::uint8_t serverClass;
    std::uint8_t winMode;
    int kept;
};

// In the order an arrangement is offered to them: the richer class first.
// The shares add up to 35, 183 and 359 rows.
constexpr std::array<SModeShare, 11> kShares = {{
    {2, 7, 12},
    {2, 8, 9},
    {2, 9, 14},
    {1, 0, 85},
    {1, 5, 60},
    {1, 6, 38},
    {0, 0, 59},
    {0, 1, 70},
    {0, 2, 54},
    {0, 3, 45},
    {0, 4, 131},
}};

// Reads the index as three digits in base 21, the first reel's being the highest. Index 500 = 1 x
// 441 + 2 x 21 + 17 gives {1, 2, 17}.
Targets TargetsOf(int index)
{
    return {std::uint8_t(index / (kStripLength * kStripLength)), std::uint8_t(index / kStripLength % kStripLength),
            std::uint8_t(index % kStripLength)};
}

// The share an arrangement falls to, or -1 for none. A visible 8 spoils
// the patterns that do not count it, and mode 4 wants its single 8 on the
// middle reel.
int ShareOf(const Targets& targets)
{
    const Window w = WindowOf(targets);
    const bool spoiled = Count(w, kSpoiler) > 0;
    // The first share that fits wins, so the order of kShares decides: a middle row of 4, 4, 4
    // goes to class 1 and not to class 0.
    for (std::size_t s = 0; s < kShares.size(); ++s) {
        const SModeShare& share = kShares[s];
        if (spoiled && share.winMode != 4 && share.winMode != 8)
            continue;
        if (share.winMode == 4 && std::count(w[1].begin(), w[1].end(), kSpoiler) != 1)
            continue;
        if (ShowsPattern(share.serverClass, share.winMode, w))
            return int(s);
    }
    return -1;
}

struct STables {
    std::vector<SOutcome> byClass[3];
    std::vector<SOutcome> none;
};

// Each share keeps `kept` of its `n` arrangements, spread evenly from the
// first on: the i-th is kept when (i x kept) mod n < kept.
STables Build()
{
    // The first pass counts the whole of each share, because the even spread in the second pass
    // needs that total.
    std::array<int, kArrangements> share{};
    std::array<int, kShares.size()> pool{};
    for (int a = 0; a < kArrangements; ++a) {
        share[std::size_t(a)] = ShareOf(TargetsOf(a));
        if (share[std::size_t(a)] >= 0)
            ++pool[std::size_t(share[std::size_t(a)])];
    }
    STables tables;
    std::array<int, kShares.size()> seen{};
    for (int a = 0; a < kArrangements; ++a) {
        const Targets targets = TargetsOf(a);
        const int s = share[std::size_t(a)];
        if (s >= 0) {
            const SModeShare& mode = kShares[std::size_t(s)];
            const long long i = seen[std::size_t(s)]++;
            // With n = 5 and kept = 2 the remainders are 0, 2, 4, 1, 3, so the first and the
            // fourth are kept. The pool cannot be 0 here, as this arrangement was counted in it.
            if (i * mode.kept % pool[std::size_t(s)] < mode.kept) {
                tables.byClass[mode.serverClass].push_back({targets, mode.winMode});
                continue;
            }
        }
        // Arrangements without a share and those not kept both end here, so each one is in exactly
        // one table.
        tables.none.push_back({targets, kNoWinMode});
    }
    return tables;
}

const STables& Tables()
{
    static const STables tables = Build();
    return tables;
}

} // namespace

std::uint8_t SymbolAt(int reel, std::uint8_t target, int row)
{
    // The strip is a ring: target 20 with row 2 reads position 1.
    return ReelStrips[std::size_t(reel)][std::size_t((target + row) % kStripLength)];
}

bool ShowsWinMode(std::uint8_t serverClass, std::uint8_t winMode, const Targets& targets)
{
    // No win mode makes no demand on the window, so any arrangement agrees with it.
    if (winMode == kNoWinMode)
        return true;
    return ShowsPattern(serverClass, winMode, WindowOf(targets));
}

const std::vector<SOutcome>& OutcomeTable(std::uint8_t serverClass)
{
    static const std::vector<SOutcome> empty;
    // An unknown class gets a lasting empty table, so the returned reference stays valid.
    if (serverClass == kClassNone)
        return Tables().none;
    return serverClass < 3 ? Tables().byClass[serverClass] : empty;
}

std::optional<SOutcome> PickOutcome(std::uint8_t serverClass, const std::function<std::uint32_t()>& random)
{
    const std::vector<SOutcome>& table = OutcomeTable(serverClass);
    // Checked before the draw, since a remainder by 0 is undefined. In a table of 35 rows a random
    // 100 picks row 30.
    if (table.empty())
        return std::nullopt;
    return table[random() % table.size()];
}

CGamingReels::CGamingReels()
{
    for (int j = 0; j < kReels; ++j)
        PlaceAtRest(j, 0);
    Reset();
}

// Clears motion, targets and times but leaves the cards where they are, so the last arrangement
// stays in view.
void CGamingReels::Reset()
{
    m_state.fill(kIdle);
    m_target.fill(kNoTarget);
    m_speed.fill(0.0f);
    m_acceleration.fill(0.0f);
    m_resultArrived = false;
    m_running = false;
    m_spinTime = 0;
    m_stepTime = 0;
}

// Expects a Reset before it: speeds are not cleared here, and an old m_resultArrived would let the
// reels brake without waiting for the new result.
void CGamingReels::Start(std::uint32_t now)
{
    for (int j = 0; j < kReels; ++j) {
        m_state[std::size_t(j)] = kSpeedingUp;
        m_acceleration[std::size_t(j)] = kAcceleration[std::size_t(j)];
    }
    m_running = true;
    m_spinTime = m_stepTime = now;
}

// Without targets the result still counts as arrived, so that the reels can slow down and stop.
void CGamingReels::SetResult(const std::optional<Targets>& targets)
{
    if (targets)
        m_target = *targets;
    m_resultArrived = true;
}

CGamingReels::SEvents CGamingReels::Update(std::uint32_t now)
{
    SEvents events;
    if (!m_running)
        return events;
    // The number of steps is fixed before the loop moves m_stepTime to now. Time short of a whole
    // step is dropped after a step, but adds up while no step is due.
    const std::uint32_t steps = (now - m_stepTime) / kStepMs;
    for (std::uint32_t n = 0; n < steps && m_running; ++n) {
        Step(now, events);
        m_stepTime = now;
        ++events.steps;
    }
    return events;
}

void CGamingReels::Step(std::uint32_t now, SEvents& events)
{
    for (int j = 0; j < kReels; ++j) {
        const std::size_t r = std::size_t(j);
        const float top = kMaxSpeed[r];
        switch (m_state[r]) {
        case kSpeedingUp:
            if (m_acceleration[r] > 0.001f)
                m_speed[r] += m_acceleration[r];
            if (m_speed[r] > top + 0.001f) {
                m_speed[r] = top;
                m_acceleration[r] = 0.0f;
                m_state[r] = kFullSpeed;
                // All reels share this time, so a reel that reaches full speed restarts the
                // full-speed wait of the others too.
                m_spinTime = now;
                events.fullSpeed.push_back(j);
            }
            break;
        case kFullSpeed:
            if (m_resultArrived && now - m_spinTime > kFullSpeedMs) {
                m_state[r] = kSlowingDown;
                events.slowingDown.push_back(j);
            }
            break;
        case kSlowingDown:
            // The acceleration is 0 when slowing down begins, so the reel keeps its full speed
            // until the wrap loop below sets the braking.
            if (m_acceleration[r] > 0.001f)
                m_speed[r] -= m_acceleration[r];
            if (m_speed[r] < -0.001f) {
                m_speed[r] = 0.0f;
                m_acceleration[r] = 0.0f;
                // Sets the cards exactly on their rows, which removes the rounding left by the
                // braking; PositionInRow relies on this.
                PlaceAtRest(j, std::uint8_t(m_target[r] % kStripLength));
                m_state[r] = kStopped;
                events.stopped.push_back(j);
            }
            break;
        default: break;
        }
        for (int k = 0; k < kCardsPerReel; ++k)
            m_cardY[Card(j, k)] += m_speed[r];
    }
    if (std::all_of(m_state.begin(), m_state.end(), [](std::uint8_t s) { return s == kStopped; })) {
        m_running = false;
        m_spinTime = 0;
        events.allStopped = true;
    }

    // A card that slid out at the bottom comes back above the card after it,
    // 17 strip positions on (four cards back); the card that is to stop 12
    // rows above row 0 sets the braking that brings the target there.
    for (int j = 0; j < kReels; ++j) {
        const std::size_t r = std::size_t(j);
        for (int k = 0; k < kCardsPerReel; ++k) {
            const std::size_t c = Card(j, k);
            if (m_cardY[c] <= kWindowBottom)
                continue;
            m_cardY[c] = m_cardY[Card(j, (k + 1) % kCardsPerReel)] - kCardHeight;
            m_cardPosition[c] = std::uint8_t((m_cardPosition[c] + 17) % kStripLength);
            events.wrapped.push_back(int(c));
            // A reel brakes after its left neighbour has fallen below a third of its top speed, so
            // the reels come to rest one after another from the left.
            const bool previousSlow = j == 0 || m_speed[r - 1] < kMaxSpeed[r - 1] / 3.0f;
            if (m_state[r] == kSlowingDown && previousSlow &&
                m_cardPosition[c] == (m_target[r] + 12) % kStripLength) {
                const float top = kMaxSpeed[r];
                // Losing a per step from speed v covers about v x v / 2a - v / 2, solved here for
                // a. With v = 20 and 390 to go, a = 200 / 400 = 0.5, and the steps 19.5, 19, ... 0
                // add up to 390.
                m_acceleration[r] = top * top * 0.5f / ((kWindowTop + 12 * kCardHeight - m_cardY[c]) + top * 0.5f);
            }
        }
    }
}

// Puts card k in row k. With top 19 the four cards take positions 19, 20, 0 and 1.
void CGamingReels::PlaceAtRest(int reel, std::uint8_t top)
{
    for (int k = 0; k < kCardsPerReel; ++k) {
        m_cardY[Card(reel, k)] = kWindowTop + float(k) * kCardHeight;
        m_cardPosition[Card(reel, k)] = std::uint8_t((top + k) % kStripLength);
    }
}

std::optional<std::uint8_t> CGamingReels::PositionInRow(int reel, int row) const
{
    // The same expression as in PlaceAtRest, so the exact comparison holds for a reel at rest.
    // When no card stands exactly on the row, as is usual in motion, there is no result.
    const float y = kWindowTop + float(row) * kCardHeight;
    for (int k = 0; k < kCardsPerReel; ++k)
        if (CardY(reel, k) == y)
            return CardPosition(reel, k);
    return std::nullopt;
}

} // namespace gaming
