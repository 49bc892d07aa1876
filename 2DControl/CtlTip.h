/*
 * CCtlTip: a tooltip window from a "Tip" layout. It owns the label that
 * shows the text its control sets (black, left aligned, vertically centred,
 * several lines), at (0, 0) with the size 59 by 14 until the layout places
 * it. The fade it is given is never started: the tip draws with its own
 * alpha.
 */
#pragma once

#include "2DControl/CtlStatic.h"

class CCtlLabel;

class CCtlTip : public CCtlStatic {
public:
    CCtlTip();
    ~CCtlTip() override;

    bool Create(const char* picture, const RECT* rect, CCtlBase* parent);
    void AddFade();
    CCtlLabel* GetTextLabel() override { return m_label; }

private:
    // A child of the tip, deleted with it.
    CCtlLabel* m_label = nullptr;
};
