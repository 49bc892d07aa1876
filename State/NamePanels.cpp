/*
 * Builds the controls that float over the stage figures, as a small tree under each UI panel: the
 * picture hangs on the panel, and the label and arrow hang on the picture. A panel that is missing
 * or a picture that fails skips the rest of that index. Slots are written only on success, so the
 * caller must pass arrays that already hold nulls.
 */
#include "State/NamePanels.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/FontMgr.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uint32_t kPlateColour = 0xFF2B2B2B;

} // namespace

void MakeNamePanels(std::array<CCtlStatic*, kNamePanels>& pictures, std::array<CCtlLabel*, kNamePlates>& labels,
                    std::array<CCtlBase*, kNamePlates>& arrows)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    CFontMgr* fonts = CFontMgr::GetInstance();
    for (int i = 0; i < kNamePanels; ++i) {
        CCtlStatic* panel = ui ? ui->GetPanel(i) : nullptr;
        if (!panel)
            continue;
        auto* picture = new CCtlStatic;
        const RECT rect{-50, -50, 50, 0};
        if (!picture->Create("empty.an", &rect, panel, -1)) {
            delete picture;
            continue;
        }
        picture->SetVisible(false);
        pictures[std::size_t(i)] = picture;
        // Indices 6 to 15 get a picture only; the label and arrow arrays end at 6.
        if (i >= kNamePlates)
            continue;
        auto* label = new CCtlLabel;
        label->SetFontHeight(14);
        if (label->Create("empty.an", &rect, picture, -1)) {
            // Without a font manager the label is still made and keeps the font it has.
            if (fonts)
                label->SetFont(fonts->GetFont(label->GetFace(), 0, 14, 700, false));
            label->SetTextColour(kPlateColour);
            label->m_renderFlags |= 3;
            labels[std::size_t(i)] = label;
        } else {
            delete label;
        }
        // Declared after the picture and label are created and gone at the end of this pass, so
        // only the arrow is created while it lives.
        const CUIFolderScope folder("Arrow\\");
        auto* arrow = new CCtlStatic;
        const RECT arrowRect{-10, -65, 10, -45};
        if (arrow->Create("arrow.an", &arrowRect, picture, -1)) {
            arrow->SetVisible(false);
            arrows[std::size_t(i)] = arrow;
        } else {
            delete arrow;
        }
    }
}
