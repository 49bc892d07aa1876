/*
 * CCtlProgressBar: a back picture with a fore picture over it that shows
 * how far the position is between the minimum and the maximum, filled from
 * the left, from the right, or sliding in whole from the left, and a text
 * over both: a fixed text, or the percentage. The position stays between
 * the minimum and the maximum however it is set or stepped, and the fill is
 * worked out in 64 bits, so any range of 32-bit values draws right. A bar
 * whose minimum is its maximum shows no percentage and never moves its fore
 * picture. The step is added every tick.
 */
#pragma once

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"

#include <cstdint>
#include <string>

class CCtlProgressBar : public CCtlStatic {
public:
    static constexpr std::int32_t kFromLeft = 0, kFromRight = 1, kSlideIn = 2;

    CCtlProgressBar();
    ~CCtlProgressBar() override;

    bool Create(const char* fore, const char* back, const RECT* rect, CCtlBase* parent);
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetPos(std::int32_t position);
    void SetStep(std::int32_t step) { m_step = step; }
    void SetFillMode(std::int32_t mode) { m_fillMode = mode; }
    void SetFixedText(const std::string& text) { m_fixedText = text; }
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;

    std::int32_t GetPos() const { return m_position; }
    CCtlStatic* GetFore() const { return m_fore; }
    CCtlLabel* GetTextLabel() override { return m_text; }

private:
    void UpdateBar();

    std::string m_fixedText;
    std::int32_t m_minimum = 0, m_maximum = 0;
    std::int32_t m_step = 0;
    std::int32_t m_lastDrawn = 100;
    bool m_drawn = false;
    std::int32_t m_position = 0;
    std::int32_t m_foreWidth = 0;
    std::int32_t m_fillMode = kFromLeft;
    CCtlStatic* m_fore = nullptr; // a child
    CCtlLabel* m_text = nullptr;  // a child of the fore picture
};
