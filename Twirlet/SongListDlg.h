/*
 * The jukebox: the server's songs (the library) and the core's play list on
 * two tabs of eleven rows a page, paid plays, stop, random and repeat, the
 * player's coupons and the playing song's progress. Songs are song numbers
 * of the song list's group-1 list; a number outside it shows an empty row of
 * 00'00". The selections are kept by song number, so they hold across pages
 * and a page change never loses them; the play list itself is the core's,
 * changed only through it. The library is built once, when the window is
 * initialised, in the dialog's own list: the configuration is only read.
 * Main thread only; the coupons are drawn again when the server answers a
 * play (3805), after the core has read the answer.
 */
#pragma once

#include "Twirlet/OwnerDrawButton.h"
#include "Twirlet/OwnerDrawList.h"
#include "Twirlet/OwnerDrawSlider.h"
#include "Twirlet/SkinWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class CGameConfig;
class CMsg;
class CSysServices;
class CTwirletCore;

// The library: the songs of each of the six server groups' list A in group
// order, each song once.
std::vector<int> BuildLibrary(const CGameConfig& config);

// The progress of the playing song: a plain, disabled slider.
class CProgressSlider final : public COwnerDrawSlider {
public:
    void Paint(platform::Canvas& canvas) override;
};

class CSongListDlg final : public CSkinWindow {
public:
    static constexpr int kWidth = 377, kHeight = 310;
    static constexpr int kPageRows = 11;
    static constexpr int kTimerMs = 500;
    // The list views' place and their columns: number, name, length, singer.
    static constexpr int kListX = 10, kListY = 87, kListW = 357, kListH = 156;
    static constexpr int kRowHeight = 14;
    // The length's full-width marks make it 48 pixels at the list's text
    // size: its column takes what it needs from the name's.
    static constexpr int kColumnWidths[4] = {42, 116, 78, 121};
    // The canvases: page numbers, coupons, the captions of the two boxes.
    static constexpr int kPageX = 33, kPageY = 245, kPageW = 38, kPageH = 44;
    static constexpr int kCouponX = 238, kCouponY = 41, kCouponW = 126, kCouponH = 11;
    static constexpr int kCaptionX = 191, kCaptionY = 250, kCaptionW = 126, kCaptionH = 11;
    static constexpr int kTextPixels = 16; // 12 pt
    // The coupons' canvas is 11 pixels high: their digits at 9 pt fit it.
    static constexpr int kCouponPixels = 12;
    static constexpr int kSliderX = 99, kSliderY = 284, kSliderW = 200, kSliderH = 12;

    explicit CSongListDlg(CTwirletCore& core);
    ~CSongListDlg() override;

    // Called by the core as a song starts.
    void ShowPlayListPageOf(int index);
    void MarkPlayingSong(int song);
    // The network handler's listener: 3805 draws the coupons again.
    void OnMessage(CMsg* message);

    // What the player sees and holds.
    int Tab() const { return m_tab; }
    const std::vector<int>& Library() const { return m_library; }
    const std::vector<int>& LibrarySelection() const { return m_libSelection; }
    const std::vector<int>& PlayListSelection() const { return m_plSelection; }
    int LibraryStart() const { return m_libStart; }
    int PlayListStart() const { return m_plStart; }
    int LibraryPage() const { return m_libPage; }
    int LibraryPages() const { return m_libPages; }
    int PlayListPage() const { return m_plPage; }
    int PlayListPages() const { return m_plPages; }
    COwnerDrawList& LibraryView() { return m_libView; }
    COwnerDrawList& PlayListView() { return m_plView; }
    COwnerDrawSlider& Progress() { return m_progress; }

    // The controls by their dialog ids.
    enum Control {
        kClose = 1043, kLibraryTab = 1044, kPlayListTab = 1045, kSelectAllLibrary = 1018,
        kSelectAllPlayList = 1022, kLibraryPrev = 1046, kLibraryNext = 1047, kPlayListPrev = 1048,
        kPlayListNext = 1049, kAdd = 1017, kRemove = 1024, kPlay = 1019, kStop = 1023, kRepeat = 1021,
        kRandom = 1020,
    };
    COwnerDrawButton& Button(Control id);

    // Hands the modifiers of every key to both lists before the focus
    // takes the key.
    void OnKey(bool down, std::uint32_t virtualKey, int modifiers) override;

protected:
    void OnInitDialog() override;
    void PaintBackground(platform::Canvas& canvas) override;

private:
    struct SButton {
        Control id;
        const char* base;
        int kind;
        int x, y;
        bool region;
    };
    static const SButton kButtons[];

    void SetUpButton(const SButton& entry);
    void FillRow(COwnerDrawList& view, int row, int song);
    void RefillLibrary();
    void RefillPlayList();
    void ShowTab(int tab);
    void DrawPageNumbers();
    void DrawCoupons();
    void DrawCheckCaptions();
    void RefreshCoupons();
    void UpdateProgress();
    int PlayListPagesFor(int size) const { return std::max(1, (size + 10) / kPageRows); }
    // The play-list view again from the list's first entry, every entry a
    // row, the selection gone, the first page.
    void RefillPlayListFromStart();

    void OnPlay();
    void OnStop();
    void OnLibraryTab();
    void OnPlayListTab();
    void OnAdd();
    void OnRemove();
    void OnRandom();
    void OnRepeat();
    void OnSelectAllLibrary();
    void OnSelectAllPlayList();
    void OnLibraryPrev();
    void OnLibraryNext();
    void OnPlayListPrev();
    void OnPlayListNext();
    void OnLibraryItemChanged(int row, unsigned oldState, unsigned newState);
    void OnPlayListItemChanged(int row, unsigned oldState, unsigned newState);
    // The selection rules both lists share; the song of the row given.
    void OnItemChanged(COwnerDrawList& view, std::vector<int>& selection, int song, unsigned oldState,
                       unsigned newState);

    CTwirletCore& m_core;
    std::unique_ptr<platform::Picture> m_captionCanvas, m_couponCanvas, m_pageCanvas, m_background, m_captionFg,
        m_captionMask;
    std::vector<std::unique_ptr<COwnerDrawButton>> m_buttons;
    int m_tab = 0;
    COwnerDrawList m_libView, m_plView;
    std::vector<int> m_library;
    int m_libStart = 0;
    std::vector<int> m_libSelection;
    int m_plStart = 0;
    std::vector<int> m_plSelection;
    int m_libPage = 0, m_libPages = 0, m_plPage = 0, m_plPages = 0;
    CProgressSlider m_progress;
    int m_timer = 0;
    // The services whose network handler holds the listener (a reference).
    CSysServices* m_services = nullptr;
};
