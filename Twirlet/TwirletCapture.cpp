// The desktop the avatar stands on. It is read from the screen only once the
// screen has held still, and never from a window standing over the desktop,
// one of the companion's own or a passing one of another program: where one
// stands, the desktop read before is kept and marked out of date, and read
// again once the window has gone.
#include "Twirlet/TwirletCore.h"

#include "Twirlet/TwirletHost.h"
#include "platform/Canvas.h"

#include <algorithm>

namespace {

using platform::DeskRect;

bool IsEmpty(const DeskRect& r) { return r.right <= r.left || r.bottom <= r.top; }

DeskRect Intersection(const DeskRect& a, const DeskRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

bool Meet(const DeskRect& a, const DeskRect& b) { return !IsEmpty(Intersection(a, b)); }

bool Same(const DeskRect& a, const DeskRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Same(const std::vector<DeskRect>& a, const std::vector<DeskRect>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const DeskRect& x, const DeskRect& y) { return Same(x, y); });
}

// What is left of the pieces outside `cut`, as rectangles that do not overlap it.
void Subtract(std::vector<DeskRect>& pieces, const DeskRect& cut)
{
    std::vector<DeskRect> left;
    for (const DeskRect& p : pieces) {
        const DeskRect i = Intersection(p, cut);
        if (IsEmpty(i)) {
            left.push_back(p);
            continue;
        }
        if (p.top < i.top)
            left.push_back({p.left, p.top, p.right, i.top});
        if (i.bottom < p.bottom)
            left.push_back({p.left, i.bottom, p.right, p.bottom});
        if (p.left < i.left)
            left.push_back({p.left, i.top, i.left, i.bottom});
        if (i.right < p.right)
            left.push_back({i.right, i.top, p.right, i.bottom});
    }
    pieces = std::move(left);
}

// The rectangles of `more` that `rects` does not hold yet, added to it.
void AddNew(std::vector<DeskRect>& rects, const std::vector<DeskRect>& more)
{
    for (const DeskRect& r : more)
        if (std::none_of(rects.begin(), rects.end(), [&](const DeskRect& o) { return Same(o, r); }))
            rects.push_back(r);
}

void Subtract(std::vector<DeskRect>& pieces, const std::vector<DeskRect>& cuts)
{
    for (const DeskRect& cut : cuts)
        Subtract(pieces, cut);
}

// Two readings of the screen alike wherever neither found a window over the
// desktop: those windows change as they like (the wardrobe's preview turns).
bool AlikeOutside(const platform::ScreenPixels& a, const platform::ScreenPixels& b,
                  const std::vector<DeskRect>& leftOut)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    std::vector<DeskRect> pieces{{0, 0, a.width, a.height}};
    Subtract(pieces, leftOut);
    for (const DeskRect& p : pieces) {
        for (int y = p.top; y < p.bottom; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(a.width) + std::size_t(p.left);
            if (!std::equal(a.argb.begin() + std::ptrdiff_t(row), a.argb.begin() + std::ptrdiff_t(row) + p.Width(),
                            b.argb.begin() + std::ptrdiff_t(row)))
                return false;
        }
    }
    return true;
}

} // namespace

std::vector<DeskRect> CTwirletCore::CoveringRects(std::vector<DeskRect>* passing) const
{
    std::vector<DeskRect> rects;
    if (m_host != nullptr)
        rects = m_host->ShownWindowRects();
    const std::size_t own = rects.size();
    for (const DeskRect& r : platform::PopupWindowRects()) {
        // The companion's menu is such a window too.
        const auto ownEnd = rects.begin() + std::ptrdiff_t(own);
        if (std::any_of(rects.begin(), ownEnd, [&](const DeskRect& o) { return Same(o, r); }))
            continue;
        rects.push_back(r);
        if (passing != nullptr)
            passing->push_back(r);
    }
    return rects;
}

bool CTwirletCore::CaptureStaleAt(const DeskRect& rect) const
{
    return std::any_of(m_staleRects.begin(), m_staleRects.end(), [&](const DeskRect& r) { return Meet(r, rect); });
}

void CTwirletCore::TakeCapture(const platform::ScreenPixels* pixels, const std::vector<DeskRect>& covering)
{
    ++m_captureGeneration;
    std::unique_ptr<platform::Picture> capture;
    if (pixels != nullptr)
        capture = platform::Picture::FromPixels(pixels->width, pixels->height, pixels->argb.data(), pixels->width * 4);
    else
        capture = platform::Picture::Create(m_screenWidth, m_screenHeight);
    m_staleRects.clear();
    m_lastCovering.clear();
    if (capture != nullptr && pixels != nullptr) {
        // Under a window the desktop may have changed since the capture
        // before (a new wallpaper behind the login dialog): what that one
        // holds there is kept only until the window has gone. The first
        // capture keeps what it read.
        const DeskRect screen{0, 0, capture->Width(), capture->Height()};
        platform::Canvas canvas(*capture);
        for (const DeskRect& r : covering) {
            const DeskRect piece = Intersection(r, screen);
            if (IsEmpty(piece))
                continue;
            if (m_desktopCapture != nullptr)
                canvas.CopyPicture(m_desktopCapture.get(), piece.left, piece.top, piece.left, piece.top,
                                   piece.Width(), piece.Height());
            m_staleRects.push_back(piece);
        }
    }
    m_desktopCapture = std::move(capture);
}

bool CTwirletCore::StepCapture(std::uint32_t now, bool showsAfter)
{
    if (now - m_recaptureStamp <= kRecaptureDelayMs)
        return false;
    if (!m_settling || m_settleFor != m_recaptureStamp) {
        // A new request: its readings start afresh.
        m_settling = false;
        m_settlePixels = {};
    } else if (now - m_settleLast < kSettleStepMs) {
        return false;
    }
    if (m_screenWidth <= 0 || m_screenHeight <= 0) {
        m_settling = m_captureAtOnce = false;
        return true;
    }
    // What covers the screen is asked before the reading and after it: a
    // window that goes or comes meanwhile may be in the reading.
    std::vector<DeskRect> passing;
    std::vector<DeskRect> covering = CoveringRects(&passing);
    platform::ScreenPixels pixels;
    const bool read = platform::CaptureScreen(0, 0, m_screenWidth, m_screenHeight, pixels);
    {
        std::vector<DeskRect> passingAfter;
        AddNew(covering, CoveringRects(&passingAfter));
        AddNew(passing, passingAfter);
    }
    if (read) {
        // Still: read twice alike, the window that left and whatever asked
        // for the capture (a workspace entered, a new wallpaper) drawn.
        bool settled = m_captureAtOnce;
        if (!settled && m_settling && !m_settlePixels.argb.empty()) {
            std::vector<DeskRect> leftOut = m_settleCovering;
            AddNew(leftOut, covering);
            settled = AlikeOutside(m_settlePixels, pixels, leftOut);
        }
        // A passing window (the window manager's name of the workspace just
        // entered) where the avatar is to show would stay in its desktop for
        // as long as it shows: it is waited for.
        if (settled && showsAfter && m_host != nullptr) {
            const DeskRect place = m_host->GetAvatarRect();
            settled = std::none_of(passing.begin(), passing.end(), [&](const DeskRect& r) { return Meet(r, place); });
        }
        if (!m_settling) {
            m_settling = true;
            m_settleFor = m_recaptureStamp;
            m_settleStart = now;
        }
        // A screen that never holds still (a film playing) is taken as it
        // stands once the wait has run out.
        if (!settled && now - m_settleStart < kSettleLimitMs) {
            m_settleLast = now;
            m_settlePixels = std::move(pixels);
            m_settleCovering = std::move(covering);
            return false;
        }
    }
    TakeCapture(read ? &pixels : nullptr, covering);
    m_settling = m_captureAtOnce = false;
    m_settlePixels = {};
    m_settleCovering.clear();
    return true;
}

void CTwirletCore::TakeUncovered(std::uint32_t now)
{
    if (m_staleRects.empty() || m_recapturePending || m_desktopCapture == nullptr)
        return;
    if (now - m_lastCoverLook < kSettleStepMs)
        return;
    m_lastCoverLook = now;
    // Where the companion's own windows still cover every out-of-date place
    // (the avatar over its own), nobody else is asked what shows; passing
    // windows that have long stood as they are (a desktop's clock drawn in
    // one) are asked after less often.
    std::vector<DeskRect> free = m_staleRects;
    const std::vector<DeskRect> own = m_host != nullptr ? m_host->ShownWindowRects() : std::vector<DeskRect>{};
    Subtract(free, own);
    const bool ownAsBefore = m_lastCovering.size() >= own.size() &&
                             Same(own, std::vector<DeskRect>(m_lastCovering.begin(),
                                                             m_lastCovering.begin() + std::ptrdiff_t(own.size())));
    std::vector<DeskRect> covering;
    if (free.empty()) {
        covering = own;
    } else if (ownAsBefore && now - m_coveringSince >= kSettleLimitMs && now - m_passingLook < kSettleLimitMs / 3) {
        covering = m_lastCovering;
    } else {
        covering = CoveringRects();
        m_passingLook = now;
    }
    // Once the windows have stood as they are for a while, what they left
    // uncovered has been drawn again by its owners.
    if (!Same(covering, m_lastCovering)) {
        m_lastCovering = covering;
        m_coveringSince = now;
        return;
    }
    Subtract(free, covering);
    if (free.empty() || now - m_coveringSince <= kRecaptureDelayMs)
        return;
    platform::ScreenPixels pixels;
    const bool read = platform::CaptureScreen(0, 0, m_screenWidth, m_screenHeight, pixels);
    // A window that came while the screen was read may be in the reading:
    // it is tried again once the windows have stood still a while.
    if (const std::vector<DeskRect> after = CoveringRects(); !Same(after, covering)) {
        m_lastCovering = after;
        m_coveringSince = now;
        return;
    }
    std::unique_ptr<platform::Picture> fresh;
    if (read)
        fresh = platform::Picture::FromPixels(pixels.width, pixels.height, pixels.argb.data(), pixels.width * 4);
    std::vector<DeskRect> stale;
    if (fresh != nullptr) {
        platform::Canvas canvas(*m_desktopCapture);
        for (const DeskRect& p : free)
            canvas.CopyPicture(fresh.get(), p.left, p.top, p.left, p.top, p.Width(), p.Height());
        for (const DeskRect& s : m_staleRects)
            for (const DeskRect& c : covering)
                if (const DeskRect i = Intersection(s, c); !IsEmpty(i))
                    stale.push_back(i);
    }
    // A screen that cannot be read is not asked again.
    m_staleRects = std::move(stale);
    ++m_captureGeneration;
}
