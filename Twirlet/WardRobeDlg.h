/*
 * The wardrobe: the dressed avatar in its rest motion beside the player's
 * items in pages of six cells. Each item's cell shows a small rendering of
 * it, made once when the wardrobe is built (the twelve pack items show their
 * flat pictures instead); the cell under the pointer is lit and a worn item
 * wears its own frame. A double click on a cell tries the item on: the
 * server's answers re-dress this preview and the avatar on the desktop.
 * Every 3D picture is drawn off screen on the companion's device and read
 * back; a 30 ms timer moves the preview and the lit cell, also while the
 * window is hidden. Closing, "OK" and "Close" hide the window.
 */
#pragma once

#include "Twirlet/OwnerDrawButton.h"
#include "Twirlet/SkinWindow.h"
#include "Twirlet/SysServices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CAvatar;
class CMsg;
class CTwirletCore;
namespace platform {
class D3D9Surface;
}

class CWardRobeDlg final : public CSkinWindow {
public:
    static constexpr int kWidth = 410, kHeight = 277;
    static constexpr int kCellWidth = 65, kCellHeight = 81, kCellsPerPage = 6;
    static constexpr int kPreviewX = 12, kPreviewY = 52, kPreviewWidth = 142, kPreviewHeight = 191;
    static constexpr int kGridX = 185, kGridY = 60, kGridWidth = 207, kGridHeight = 167;
    static constexpr int kPageX = 335, kPageY = 239, kPageWidth = 38, kPageHeight = 21;
    // Pictures are made for at least this many items; the pool grows past it.
    static constexpr int kItemPictures = 96;
    static constexpr std::int32_t kFirstPackItem = 1421, kLastPackItem = 1432;
    static constexpr std::uint32_t kTimerMs = 30;

    explicit CWardRobeDlg(CTwirletCore& core);
    ~CWardRobeDlg() override;

    // The core's render targets come and go with these.
    void CreateTargets(bool targetsOnly);
    void ReleaseTargets(bool targetsOnly);
    void BuildWardrobe();
    void UpdatePreviewAvatar();
    void TryOn(int cell);
    void OnMessage(CMsg* message);
    void OnPrevPage();
    void OnNextPage();
    void RenderPreview();
    void DrawItemPage();
    void DrawPageNumbers();

    // The cell (0 to 5) holding the point, both edges included; -1 for none.
    static int CellAt(int x, int y);
    // The slot an item of the dress kind is tried on in, and its placement
    // in its cell's picture (scale and height); false for a kind not placed.
    static int SlotOfKind(int kind);
    static bool PlacementOfKind(int kind, float& scale, float& height);

    int GetPage() const { return m_page; }
    int GetPages() const { return m_pages; }
    int GetPageStart() const { return m_pageStart; }
    CAvatar* GetPreviewAvatar() const { return m_previewAvatar; }
    const platform::Picture* AvatarCanvas() const { return m_avatarCanvas.get(); }
    const platform::Picture* GridCanvas() const { return m_gridCanvas.get(); }
    // The item's rendered picture (null for pack items or before the build).
    const platform::Picture* ItemPicture(int index) const;
    COwnerDrawButton& PrevButton() { return m_prev; }
    COwnerDrawButton& NextButton() { return m_next; }
    COwnerDrawButton& CloseButton() { return m_close; }
    COwnerDrawButton& OkButton() { return m_ok; }
    // The pointer's place in the window; none outside it.
    void SetHover(int x, int y);

    void OnMouseDown(int x, int y, int button, int clicks) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;

protected:
    void OnInitDialog() override;
    void OnShow() override;
    void PaintBackground(platform::Canvas& canvas) override;
    bool IsHotPoint(int x, int y) const override { return CellAt(x, y) >= 0; }
    void OnOK() override {}
    void OnEscape() override {}

private:
    void OnTimer();
    void RenderItem(int index);
    bool BeginTarget(const std::shared_ptr<platform::D3D9Surface>& target);
    void EndTarget();
    std::unique_ptr<platform::Picture> ReadBack(const std::shared_ptr<platform::D3D9Surface>& target,
                                                std::uint32_t texture, int width, int height);
    void DeletePreview();

    CTwirletCore& m_core;
    CSysServices* m_services = nullptr;
    int m_timer = 0;
    std::unique_ptr<platform::Picture> m_mainCanvas, m_avatarCanvas, m_gridCanvas, m_pageCanvas, m_background;
    std::unique_ptr<platform::Picture> m_backNormal, m_foreNormal, m_backSelect;
    std::array<std::unique_ptr<platform::Picture>, kLastPackItem - kFirstPackItem + 1> m_packPictures;
    COwnerDrawButton m_prev, m_next, m_close, m_ok;
    CAvatar* m_previewAvatar = nullptr;
    std::uint32_t m_avatarTexture = 0;
    std::vector<std::uint32_t> m_itemTextures;
    // The rendered items, read back once when they were drawn.
    std::vector<std::unique_ptr<platform::Picture>> m_itemPictures;
    std::shared_ptr<platform::D3D9Surface> m_savedTarget, m_avatarTarget, m_itemTarget;
    std::uint32_t m_avatarTargetTexture = 0, m_itemTargetTexture = 0;
    int m_pageStart = 0, m_page = 1, m_pages = 1;
    int m_hoverX = -1, m_hoverY = -1;
};
