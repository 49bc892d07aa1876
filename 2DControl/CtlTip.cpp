/*
 * Builds a tooltip whose text label exists from construction on, before Create gives the tip its
 * picture and place.
 */
#include "2DControl/CtlTip.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/EftTimed.h"

namespace {
constexpr std::uint32_t kLeft = 0, kVCentre = 4, kMultiLine = 0;
}

CCtlTip::CCtlTip()
{
    auto* label = new CCtlLabel;
    label->SetTextColour(0xFF000000);
    label->SetFormat(kLeft, kVCentre, kMultiLine);
    const RECT rect{0, 0, 59, 14};
    // If its creation fails, the label is deleted at once and GetTextLabel returns null.
    if (label->Create(nullptr, &rect, this, -1))
        m_label = label;
    else
        delete label;
}

CCtlTip::~CCtlTip() = default;

bool CCtlTip::Create(const char* picture, const RECT* rect, CCtlBase* parent)
{
    return CCtlStatic::Create(picture, rect, parent, -1);
}

void CCtlTip::AddFade() { new CEftAlphaBlend(this, 50, 0.65f, 0.65f, 0, 1000, false, 1); }
