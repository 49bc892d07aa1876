/*
 * The lottery's arithmetic, apart from its pictures: the three reel strips,
 * the four outcome tables, the choice of an arrangement for the prize class
 * the server told, and the reels' motion on 50 ms steps.
 *
 * The tables list each of the 21 x 21 x 21 arrangements (the strip position
 * that ends in row 0 of reel 0, 1 and 2) exactly once, sorted by reel 0,
 * reel 1, reel 2, and every prize row shows the pattern of its win mode. A
 * visible card 8 spoils every pattern but the two that count it (modes 4
 * and 8); where an arrangement shows several patterns the richer class
 * takes it; each mode then keeps an even share of its arrangements, so that
 * the classes hold 359, 183 and 35 rows and the rest (8684) win nothing.
 *
 * The reels only move cards and report what happened in a step; the owner
 * plays the sounds, shows the pictures and decides on a missing answer.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gaming {

constexpr int kReels = 3;
constexpr int kStripLength = 21;
constexpr int kRows = 3;
constexpr int kCardsPerReel = 4;
constexpr int kArrangements = kStripLength * kStripLength * kStripLength;

// The server's prize classes (0, 1, 2) and its "no prize".
constexpr std::uint8_t kClassNone = 255;
// The win mode of the no-prize rows; also a reel target that is not set.
constexpr std::uint8_t kNoWinMode = 255;
constexpr std::uint8_t kNoTarget = 255;

// Card symbols 1 to 8 of each reel, strip positions 0 to 20.
extern const std::array<std::array<std::uint8_t, kStripLength>, kReels> ReelStrips;

using Targets = std::array<std::uint8_t, kReels>;

struct SOutcome {
    Targets targets{};
    std::uint8_t winMode = kNoWinMode;
    bool operator==(const SOutcome&) const = default;
};

// The symbol in `row` (0 to 2, or 3 for the card waiting below) of a reel
// whose strip position `target` is in row 0.
std::uint8_t SymbolAt(int reel, std::uint8_t target, int row);

// Whether the window of the arrangement shows the pattern of `winMode` as
// the table of `serverClass` means it (mode 0 differs between classes 0 and
// 1). Any arrangement shows the no-prize mode.
bool ShowsWinMode(std::uint8_t serverClass, std::uint8_t winMode, const Targets& targets);

// The table of a server class (0, 1, 2 or kClassNone); empty for any other.
const std::vector<SOutcome>& OutcomeTable(std::uint8_t serverClass);

// A row of the class's table, the row being `random()` modulo the row count;
// nothing (and no draw) for a class outside the four.
std::optional<SOutcome> PickOutcome(std::uint8_t serverClass, const std::function<std::uint32_t()>& random);

// The three reels of the machine, with the cards that slide down their
// window. Times are milliseconds of the caller's clock, compared by
// unsigned subtraction.
class CGamingReels {
public:
    enum EReelState : std::uint8_t { kIdle = 0, kSpeedingUp = 1, kFullSpeed = 2, kSlowingDown = 3, kStopped = 4 };

    static constexpr std::uint32_t kStepMs = 50;
    // After the last reel reached full speed, the reels keep it this long.
    static constexpr std::uint32_t kFullSpeedMs = 500;
    static constexpr float kCardHeight = 73.0f;
    static constexpr float kWindowTop = 229.0f, kWindowBottom = 448.0f;
    static constexpr std::array<float, kReels> kMaxSpeed = {40.0f, 50.0f, 60.0f};
    static constexpr std::array<float, kReels> kAcceleration = {0.8f, 1.0f, 1.2f};

    // What one call to Update did, for the owner's sounds and pictures.
    struct SEvents {
        // Reels that reached full speed, began to slow down or stopped, in
        // the order it happened.
        std::vector<int> fullSpeed, slowingDown, stopped;
        // Cards that wrapped to the top (and show their bright picture).
        std::vector<int> wrapped;
        // The last reel stopped: the physics are over.
        bool allStopped = false;
        int steps = 0;
    };

    CGamingReels();

    // All reels idle without a target; the cards keep their strip positions
    // and stand at rest.
    void Reset();
    // The lever's release: every reel speeds up from now on.
    void Start(std::uint32_t now);
    // The play's answer came; with targets the reels stop on them, without
    // (a refused play) on strip position 3 (255 mod 21).
    void SetResult(const std::optional<Targets>& targets);
    // Runs the whole steps since the last one; the time below a step is
    // dropped.
    SEvents Update(std::uint32_t now);

    bool IsRunning() const { return m_running; }
    bool ResultArrived() const { return m_resultArrived; }
    EReelState State(int reel) const { return EReelState(m_state[std::size_t(reel)]); }
    std::uint8_t Target(int reel) const { return m_target[std::size_t(reel)]; }
    float Speed(int reel) const { return m_speed[std::size_t(reel)]; }
    float Acceleration(int reel) const { return m_acceleration[std::size_t(reel)]; }
    // Card k (0 to 3) of a reel: its strip position and its top edge.
    std::uint8_t CardPosition(int reel, int k) const { return m_cardPosition[Card(reel, k)]; }
    float CardY(int reel, int k) const { return m_cardY[Card(reel, k)]; }
    std::uint32_t SpinTime() const { return m_spinTime; }
    std::uint32_t StepTime() const { return m_stepTime; }
    // The strip position shown in a row (0 to 2) of a reel at rest; the
    // card whose top edge stands there.
    std::optional<std::uint8_t> PositionInRow(int reel, int row) const;

private:
    static std::size_t Card(int reel, int k) { return std::size_t(reel * kCardsPerReel + k); }
    void Step(std::uint32_t now, SEvents& events);
    void PlaceAtRest(int reel, std::uint8_t top);

    std::array<std::uint8_t, kReels> m_state{};
    std::array<std::uint8_t, kReels> m_target{};
    std::array<std::uint8_t, kReels * kCardsPerReel> m_cardPosition{};
    std::array<float, kReels * kCardsPerReel> m_cardY{};
    std::array<float, kReels> m_speed{};
    std::array<float, kReels> m_acceleration{};
    bool m_resultArrived = false;
    // Kept apart from the spin time, so that a clock that reads 0 does not
    // stop the reels.
    bool m_running = false;
    std::uint32_t m_spinTime = 0;
    std::uint32_t m_stepTime = 0;
};

} // namespace gaming
