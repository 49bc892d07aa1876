/*
 * Scrolls the two strips of server text and runs a banner from its message to the answer sent when
 * it is over. OnMessage passes a banner message to OnBannerMsg, which composes the text and hands
 * it to Show; Start then measures it and marks it shown. From there each Draw works out the
 * position from the game clock and ends the display once the text has left the strip. Init sets
 * the font handle used for both measuring and drawing, so it has to run before a text is started.
 */
#include "game/Banner.h"

#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/RenderSysD3D.h"
#include "System/TextureMgrD3D.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "Lerko/Msg.h"
#include "game/GameNetHandler.h"
#include "game/StateMgr.h"
#include "platform/Gbk.h"

#include <cstdio>

namespace {

constexpr const char* kFontFace = "SimSun";
constexpr std::int32_t kFontHeight = 14, kFontWeight = 400;
// 20 ms a pixel is 50 pixels a second, so crossing the 800 pixels of the bulletin strip takes 16
// s.
constexpr std::uint32_t kMsPerPixel = 20;
constexpr std::uint16_t kBannerMsg = 2055, kBannerDoneMsg = 2056;
constexpr int kBannerPasses = 3;
// Compared with a strict greater-than, so a picture stays for at least 200 ms.
constexpr std::uint32_t kFrameStepMs = 199;
constexpr std::int32_t kSongPlayScreen = 8, kMatchSongPlayScreen = 9;

// Longest sender, target and text of a banner message.
constexpr std::size_t kMaxName = 19, kMaxBannerText = 259;

std::uint32_t CreateNoticeFont()
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    return fonts ? fonts->GetFont(kFontFace, 0, kFontHeight, kFontWeight, false) : 0;
}

// A length of -1 measures the whole text. A missing font manager or a failed layout gives 0, which
// Start takes as a text that can't be shown.
std::int32_t TextWidth(std::uint32_t font, const std::string& text, std::int32_t length = -1)
{
    CFontMgr* fonts = CFontMgr::GetInstance();
    SFontSize size;
    if (!fonts || fonts->LayoutTextByHandle(font, text.c_str(), length, DT_SINGLELINE, size) < 0)
        return 0;
    return size.width;
}

void DrawText(std::uint32_t font, const std::string& text, std::int32_t length, RECT rect, D3DCOLOR colour,
              D3DCOLOR outline, std::int32_t effect)
{
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        fonts->DrawTextHandle(font, text.c_str(), length, &rect, DT_SINGLELINE | DT_VCENTER, colour, outline, effect);
}

// Outline colour of the banner text by background kind; kind 3 also has
// its own text colour.
D3DCOLOR OutlineOf(std::int32_t kind)
{
    switch (kind) {
    case 0: return 0xFF8E0072;
    case 1: return 0xFF900000;
    case 2: return 0xFF000000;
    case 3: return 0xFFFF0042;
    case 4: return 0xFF43004D;
    default: return 0xFF777777;
    }
}

// The string is read whole and shortened afterwards, so an overlong name does not shift the fields
// that follow it.
std::string ReadText(CMsg& message, std::size_t maxBytes)
{
    std::string text;
    message.ReadString(text);
    return std::string(gbk::CutAt(text, maxBytes));
}

bool InSet(std::int32_t kind) { return kind >= 0 && kind < CBanner::kSets; }

} // namespace

std::uint32_t GameClockNow()
{
    const CNormalTimer* clock = CNormalTimer::GetInstance();
    return clock ? clock->GetNow() : 0;
}

// --- Both strips --------------------------------------------------------------------

void SScrollingText::Init() { font = CreateNoticeFont(); }

bool SScrollingText::Start(const std::string& newText)
{
    // An empty text returns before anything is changed, so a strip already running goes on as it
    // was.
    if (newText.empty())
        return false;
    text = newText;
    const std::int32_t width = TextWidth(font, text);
    if (width == 0)
        return false;
    textWidth = static_cast<std::uint16_t>(width);
    startTime = GameClockNow();
    scrollOffset = 0;
    shown = 1;
    return true;
}

// --- Bulletin board --------------------------------------------------------------

CBulletinBoard::CBulletinBoard() = default;
CBulletinBoard::~CBulletinBoard() = default;

void CBulletinBoard::Draw()
{
    if (!shown)
        return;
    DrawScreenQuad(0, 0, 800, 20, 0x7F000000, 0, 0, 0);
    // The offset is recomputed from the start time, not added up per frame, so the speed does not
    // depend on the frame rate. The unsigned subtraction stays right when the millisecond count
    // wraps. After 1000 ms the offset is 50 and the text begins at x = 750.
    scrollOffset = (GameClockNow() - startTime) / kMsPerPixel;
    DrawText(font, text, -1, RECT{800 - std::int32_t(scrollOffset), 1, 800, 20}, 0xFFFFFFFF, 0, 0);
    // The text's right edge is at 800 - offset + width, so it is off the screen past this sum. A
    // text 200 pixels wide ends at offset 1001, after about 20 s.
    if (scrollOffset > std::uint32_t(textWidth) + 800)
        shown = 0;
}

// --- Banner ------------------------------------------------------------------------

CBanner::CBanner() = default;
CBanner::~CBanner() = default;

void CBanner::Show(const std::string& banner)
{
    // When the text does not start, the pass and frame counters of the current banner are left
    // alone.
    if (!Start(banner))
        return;
    passCount = 0;
    backFrame = scrollFrame = 0;
    frameTime = startTime;
}

std::string CBanner::Compose(std::int32_t kind, const std::string& sender, const std::string& target,
                             const std::string& body)
{
    // "玩家", "对玩家", "告白说：", "和玩家", "喜结连理：", "召唤玩家", "：", "说：" in GBK.
    const std::string player = "\xCD\xE6\xBC\xD2", toPlayer = "\xB6\xD4\xCD\xE6\xBC\xD2";
    // Kinds 3 and 4 share their wording and differ only in the pictures and colours chosen by
    // backKind. An unknown kind gives an empty text, which Start refuses.
    switch (kind) {
    case 1: return player + sender + toPlayer + target + "\xB8\xE6\xB0\xD7\xCB\xB5\xA3\xBA" + body;
    case 2: return player + sender + "\xBA\xCD\xCD\xE6\xBC\xD2" + target + "\xCF\xB2\xBD\xE1\xC1\xAC\xC0\xED\xA3\xBA" + body;
    case 3:
    case 4: return player + sender + toPlayer + target + "\xCB\xB5\xA3\xBA" + body;
    case 5: return player + sender + "\xD5\xD9\xBB\xBD\xCD\xE6\xBC\xD2" + target + "\xA3\xBA" + body;
    default: return {};
    }
}

void CBanner::OnMessage(CMsg& message)
{
    if (message.GetID() == kBannerMsg)
        OnBannerMsg(message);
}

void CBanner::OnBannerMsg(CMsg& message)
{
    std::int32_t status = 0, kind = 0;
    // A non-zero status ends the reading here, before the kind and the three texts.
    message.ReadU32(&status);
    if (status != 0)
        return;
    message.ReadU32(&kind);
    const std::string sender = ReadText(message, kMaxName);
    const std::string target = ReadText(message, kMaxName);
    const std::string body = ReadText(message, kMaxBannerText);
    // Message kinds count from 1 and the picture sets from 0: kind 4 uses set 3, the one with its
    // own text colour.
    backKind = scrollKind = kind - 1;
    Show(Compose(kind, sender, target, body));
}

void CBanner::LoadAnimations()
{
    // Drawn every frame: the folder the frame's caller had stays current.
    const std::string callersFolder = GetArcFolder();
    SetArcFolder("Datas\\UI.bin");
    CUIPicMgr* pics = CUIPicMgr::GetInstance();
    char name[64];
    for (int n = 0; n < kSets; ++n) {
        // Without a picture manager the lists stay empty, and Draw then leaves the pictures out.
        backAnimations[n].clear();
        scrollAnimations[n].clear();
        if (!pics)
            continue;
        // File numbers start at 1, so set 0 takes BannerBack1.an and BannerScroll1.an.
        std::snprintf(name, sizeof name, "Item2D_Pack\\BannerBack%d.an", n + 1);
        pics->GetPic(name, &backAnimations[n]);
        std::snprintf(name, sizeof name, "Item2D_Pack\\BannerScroll%d.an", n + 1);
        pics->GetPic(name, &scrollAnimations[n]);
    }
    SetArcFolder(callersFolder);
}

void CBanner::Draw()
{
    if (!shown)
        return;
    const std::uint32_t now = GameClockNow();
    scrollOffset = (now - startTime) / kMsPerPixel;
    const CStateMgr* states = CStateMgr::GetInstance();
    const std::int32_t screen = states ? states->GetCurrentStateId() : 0;
    // Only the drawing is skipped while a song is played. The pass counting below still runs, so
    // the banner also ends on these screens.
    if (screen != kSongPlayScreen && screen != kMatchSongPlayScreen) {
        // A kind outside the five sets, left by a message of an unknown
        // kind, draws no pictures.
        const auto* back = InSet(backKind) ? &backAnimations[backKind] : nullptr;
        const auto* scroll = InSet(scrollKind) ? &scrollAnimations[scrollKind] : nullptr;
        // Both pictures advance on one timer. The checks for empty lists come first because the
        // remainder by a size of 0 is undefined.
        if (back && scroll && !back->empty() && !scroll->empty() && now - frameTime > kFrameStepMs) {
            backFrame = (backFrame + 1) % back->size();
            scrollFrame = (scrollFrame + 1) % scroll->size();
            frameTime = now;
        }
        // Refills the vectors that back and scroll point to; the pointers stay good because the
        // arrays are members. The new lists may differ in length, hence the second remainder when
        // a frame is picked.
        LoadAnimations();
        if (back && !back->empty())
            DrawScreenQuad(0, 20, 336, 58, 0xFFFFFFFF, (*back)[backFrame % back->size()], 0.65625f, 0.59375f);

        // Characters are dropped from the end until the text fits the
        // part of the strip it has scrolled into.
        const std::int32_t room = std::int32_t(scrollOffset);
        std::int32_t length = std::int32_t(text.size());
        // At offset 100 the text begins at x = 236 and at most 100 pixels of it are drawn.
        // Stepping back with gbk::Prev keeps a two-byte character from being split.
        while (length > 0 && TextWidth(font, text, length) > room)
            length = std::int32_t(gbk::Prev(text, std::size_t(length)));
        if (length > 0)
            DrawText(font, text, length, RECT{336 - room, 21, 336, 57}, backKind == 3 ? 0xFFFFFC0A : 0xFFFFFFFF,
                     OutlineOf(backKind), 2);

        LoadAnimations();
        if (scroll && !scroll->empty())
            DrawScreenQuad(302, 9, 370, 69, 0xFFFFFFFF, (*scroll)[scrollFrame % scroll->size()], 0.53125f, 0.9375f);
    }

    // A pass is over when the text's right edge has gone past x = 0. At a width of 100 that is
    // offset 437, or 8.74 s, so three passes take about 26 s.
    if (scrollOffset > std::uint32_t(textWidth) + 336) {
        ++passCount;
        scrollOffset = 0;
        startTime = now;
        if (passCount >= kBannerPasses) {
            shown = 0;
            backFrame = scrollFrame = 0;
            passCount = 0;
            // The flag is cleared with or without a connection, so the message goes out at most
            // once for a pending banner.
            if (ownBannerPending) {
                CGameNetHandler* net = CGameNetHandler::GetInstance();
                if (net && net->IsConnected()) {
                    CMsg done;
                    done.ID(kBannerDoneMsg);
                    net->Send(&done, true, 0);
                }
                ownBannerPending = 0;
            }
        }
    }
}

void CBanner::Shutdown()
{
    // The handles are the UI picture manager's, which releases its pictures
    // itself; releasing them here as well would release them twice.
    for (int n = 0; n < 2; ++n) {
        backAnimations[n].clear();
        scrollAnimations[n].clear();
    }
}
