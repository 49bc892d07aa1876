/*
 * CChatBubbleLabel: the speech bubble over a dancer's seat in the rooms,
 * two per seat, one in the colour of a man's lines and one in a woman's.
 * It is the toolkit's bubble stack (CCtlBubble): a chat line shown in it
 * becomes a new bubble, at most its line limit of them stand at once (ten
 * unless told, and never more, however high the limit is set), and each
 * time ten seconds pass without a new line the oldest goes. Its lines and
 * its typing field share one text colour.
 *
 * The bubble draws from its picture folder but never loads or unloads it.
 * All the bubbles of a screen share one folder (kPicFolder), so the screen
 * that makes them loads it once before it builds them (in its PreLoad) and
 * unloads it once when it is left, after the bubbles have gone with the
 * panels they stand on. A bubble that unloaded the folder itself would take
 * the pictures from under the bubbles still standing, and from the next
 * screen if that one had loaded the folder too.
 */
#pragma once

#include "2DControl/CtlBubble.h"

#include <cstdint>
#include <string>

class CChatBubbleLabel : public CCtlBubble {
public:
    static constexpr const char* kPicFolder = "Bubble2\\";
    static constexpr std::int32_t kDefaultLineLimit = kMaxBubbles;
    static constexpr std::int32_t kLineLifetime = 10000;

    // How the rooms make the bubbles of a seat: a typed line of at most 50
    // bytes, four lines standing, the rectangle over the seat's panel, and
    // the colours for a man's and a woman's lines.
    static constexpr std::int32_t kSeatTextLimit = 50;
    static constexpr std::int32_t kSeatLineLimit = 4;
    static constexpr RECT kSeatRect{-20, -220, 151, -109};
    static constexpr std::uint32_t kMaleColour = 0xFF3958A7, kFemaleColour = 0xFF7C0037;

    CChatBubbleLabel();
    ~CChatBubbleLabel() override;

    // Before Create: the folder the bubble's pictures are named in.
    void SetPicFolder(std::string folder) { SetFolder(folder); }
    const std::string& GetPicFolder() const { return GetFolder(); }
    // Clamped to 1 to 10.
    void SetLineLimit(std::int32_t limit) { SetCapacity(limit); }
    std::int32_t GetLineLimit() const { return GetCapacity(); }
    // The colour of the lines to come and of the typing field's text; before
    // Create, since the field keeps the colour it was made with.
    void SetColour(std::uint32_t colour);
    // While active, the mouse reaches the standing bubbles.
    void SetActive(bool active) { SetInteractive(active); }
    bool IsActive() const { return IsInteractive(); }

    // A seat's bubble in `colour`, made and active on the seat's panel; null
    // when its pictures cannot be made. `editable` for the local player's
    // seat, whose bubble takes his typed lines.
    static CChatBubbleLabel* CreateSeatBubble(CCtlBase* panel, std::uint32_t colour, bool editable);
};
