/*
 * The two strips of server text across the top of every screen. The bulletin
 * board scrolls the server's notice once from right to left over a dark
 * strip; the banner scrolls a player's banner three times over its animated
 * background and tells the server when a banner the local player sent is
 * over. The UI manager draws both once per frame after its layers; a new
 * text restarts the display at once. Times are the game clock's.
 */
#pragma once

#include "System/Singleton.h"
#include "System/TextureMgrD3D.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CMsg;

// What both strips keep of the text they scroll.
struct SScrollingText {
    virtual ~SScrollingText() = default;
    // Creates the notice font.
    virtual void Init();
    // Stores a non-empty text and, when it has a width in the font, starts
    // scrolling it; whether it started.
    bool Start(const std::string& newText);

    std::string text;
    std::uint16_t textWidth = 0;
    std::uint32_t startTime = 0;
    std::uint8_t shown = 0;
    // Pixels scrolled since startTime. Kept in 32 bits, so that a text too
    // wide to cross within 65.5 s still ends.
    std::uint32_t scrollOffset = 0;
    std::uint32_t font = 0;
};

class CBulletinBoard : public TSingleton<CBulletinBoard>, public SScrollingText {
public:
    CBulletinBoard();
    virtual ~CBulletinBoard();
    void Show(const std::string& notice) { Start(notice); }
    void Draw();
};

class CBanner : public TSingleton<CBanner>, public SScrollingText {
public:
    static constexpr int kSets = 5;

    CBanner();
    virtual ~CBanner();
    void Show(const std::string& banner);
    void Draw();
    void OnMessage(CMsg& message);
    void OnBannerMsg(CMsg& message);
    void LoadAnimations();
    virtual void Shutdown();

    std::uint32_t passCount = 0;
    std::uint32_t frameTime = 0;
    std::array<std::vector<TextureHandle>, kSets> backAnimations;
    std::array<std::vector<TextureHandle>, kSets> scrollAnimations;
    std::int32_t backKind = 0;
    std::int32_t scrollKind = 0;
    std::uint32_t backFrame = 0;
    std::uint32_t scrollFrame = 0;
    std::uint8_t ownBannerPending = 0;

private:
    // The shown text composed for a banner kind; empty for an unknown kind.
    static std::string Compose(std::int32_t kind, const std::string& sender, const std::string& target,
                               const std::string& body);
};

// The game clock's milliseconds (0 before the clock exists).
std::uint32_t GameClockNow();
