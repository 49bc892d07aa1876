/*
 * The heart over one couple of the couple game: a big heart with its glow,
 * and in it a string of twenty small hearts for each member, a tip heart and
 * a middle heart, all from the pictures of "Hearts\". The small hearts show
 * what the members' perfect judgements have earned (State/CoupleHearts.h's
 * measures) and light up in a chase or a blink every 200 ms; the big heart
 * and the glow play their own loops.
 *
 * The set is one couple record's: when two couples swap places the screen
 * swaps the sets whole. Main thread only; the set is deleted before the
 * scene it hangs in is cleared.
 */
#pragma once

#include "State/CoupleHearts.h"
#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CBillboardAnim;

class CCoupleHeartSet {
public:
    static constexpr int kHearts = 42, kTip = 0, kMiddle = 41, kStringStart = 1, kSecondString = 21;
    static constexpr std::uint32_t kFrameMs = 100, kLightMs = 200;
    // The replay's heart codes of record c: a heart of member A's string 2c,
    // of B's 2c + 1, the tip 0xF0 + c, the middle 0xE0 + c.
    static constexpr std::uint8_t kTipCode = 0xF0, kMiddleCode = 0xE0;
    static constexpr std::uint8_t kCouplesInReplay = 3;

    // Where heart `i` (0 to 41) sits in the big heart.
    static D3DXVECTOR2 HeartOffset(int i);

    CCoupleHeartSet();
    ~CCoupleHeartSet();
    CCoupleHeartSet(const CCoupleHeartSet&) = delete;
    CCoupleHeartSet& operator=(const CCoupleHeartSet&) = delete;

    // The hearts at `at` (the big heart's place), every small one hidden;
    // `blink` chooses the blink over the chase.
    void Create(const D3DXVECTOR3& at, bool blink);
    // The hearts the pair's perfects have earned by now; the replay codes of
    // the hearts shown for the first time are appended to `events`.
    void Update(std::uint8_t record, const couple::SPair& pair, std::int32_t totalNotes,
                std::vector<std::uint8_t>& events);
    // The big heart's, the glow's and the small hearts' frames and the lights.
    void UpdateLights(std::uint32_t now);
    // The replay's hearts: what its heart codes have shown so far (the
    // tip, the middle and each string's count), drawn every frame.
    void ShowReplayed();
    // A replay heart code of this set's record: 0xF0 + record the tip,
    // 0xE0 + record the middle heart, 2 record + member (below 6) one more
    // heart of the member's string (up to 20).
    void ReplayCode(std::uint8_t code);
    void SetVisible(bool visible);
    void SetPosition(const D3DXVECTOR3& at);
    D3DXVECTOR3 GetPosition() const { return m_at; }

    // What the tests look at.
    bool IsShown(int heart) const;
    bool IsVisible() const;
    bool IsLit(int heart) const;
    std::uint32_t GetShownCount(int member) const { return m_counts[std::size_t(member & 1)]; }
    std::int32_t GetLitCount(int member) const { return m_litCounts[std::size_t(member & 1)]; }
    bool IsBlinking() const { return m_blink; }

private:
    void Show(int heart, bool shown);
    // Every small heart hidden, each with its plain picture again.
    void ClearHearts();
    // Hearts 1 to n of a member's string shown, and the string's lit count.
    void ShowString(std::size_t member, std::uint32_t n);
    void Light(int heart);

    D3DXVECTOR3 m_at{0, 0, 0};
    std::unique_ptr<CBillboardAnim> m_big, m_glow;
    // After the big heart, which they hang from, so that they go before it.
    std::array<std::unique_ptr<CBillboardAnim>, kHearts> m_small;
    std::array<bool, kHearts> m_shown{};
    TextureHandle m_plain = 0, m_lit = 0;
    bool m_blink = false;
    bool m_tipShown = false, m_middleShown = false;
    // Per string: hearts recorded, the lit count, the light's counter and stamp.
    std::array<std::uint32_t, 2> m_counts{};
    std::array<std::int32_t, 2> m_litCounts{};
    std::array<std::int32_t, 2> m_counters{};
    std::array<std::uint32_t, 2> m_stamps{};
};
