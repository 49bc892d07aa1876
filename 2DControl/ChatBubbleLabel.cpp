#include "2DControl/ChatBubbleLabel.h"

CChatBubbleLabel::CChatBubbleLabel()
{
    SetCapacity(kDefaultLineLimit);
    SetLifetime(kLineLifetime);
}

CChatBubbleLabel::~CChatBubbleLabel() = default;

void CChatBubbleLabel::SetColour(std::uint32_t colour)
{
    SetBubbleColour(colour);
    if (CCtlEdit* edit = GetEdit())
        edit->SetTextColor(colour);
}

CChatBubbleLabel* CChatBubbleLabel::CreateSeatBubble(CCtlBase* panel, std::uint32_t colour, bool editable)
{
    auto* bubble = new CChatBubbleLabel;
    bubble->SetPicFolder(kPicFolder);
    bubble->GetEdit()->SetLimitText(kSeatTextLimit);
    bubble->SetLineLimit(kSeatLineLimit);
    bubble->SetColour(colour);
    // A failed creation may already have hung the bubble's parts on it, but
    // not the bubble on the panel: it goes with them.
    if (!bubble->Create(&kSeatRect, panel, editable)) {
        delete bubble;
        return nullptr;
    }
    bubble->SetActive(true);
    return bubble;
}
