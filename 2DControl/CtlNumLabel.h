/*
 * CCtlNumLabel: a number drawn with digit pictures, one child label per
 * digit showing one frame (0 to 9) of the digit picture. Leading zeros can
 * be hidden; the last digit always shows. A value is clamped to what the
 * digits can show (0 to 10^n - 1). While rolling is on, RollTo counts from
 * the shown value to the new one in steps of a twentieth every 50 ms, each
 * digit swelling once, and shows the new value at the latest after a
 * second. Time is the frame timer's.
 */
#pragma once

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"

#include <cstdint>
#include <vector>

class CEftScale;

class CCtlNumLabel : public CCtlStatic {
public:
    static constexpr std::uint8_t kRolling = 0, kIdle = 2;

    CCtlNumLabel();
    ~CCtlNumLabel() override;

    // `digits` is a picture of the current folder whose ten frames are the
    // digits 0 to 9.
    bool Create(const RECT* rect, std::int32_t value, const char* digits, std::int16_t count, CCtlBase* parent);
    void SetNumber(std::int32_t value);
    void SetRolling(bool on) { m_rolling = on; }
    // Before Create: pixels between the digit pictures.
    void SetSpacing(std::int32_t pixels) { m_spacing = pixels; }
    void SetHideZero(bool on) { m_hideZero = on; }
    void RollTo(std::int32_t value);
    void Tick() override;

    std::int32_t GetShown() const { return m_shown; }
    std::int32_t GetTarget() const { return m_target; }
    std::uint8_t GetRollState() const { return m_rollState; }
    CCtlLabel* GetDigit(std::size_t index) const { return index < m_digits.size() ? m_digits[index] : nullptr; }
    std::size_t GetDigitCount() const { return m_digits.size(); }

private:
    std::int32_t Clamp(std::int64_t value) const;

    bool m_hideZero = false;
    bool m_rolling = false;
    std::uint8_t m_rollState = kIdle;
    std::int32_t m_shown = 0, m_target = 0, m_step = 0, m_rollingValue = 0;
    std::uint32_t m_rollStart = std::uint32_t(-1), m_lastStep = std::uint32_t(-1);
    std::int32_t m_spacing = 0;
    std::int16_t m_count = 0;
    std::vector<CCtlLabel*> m_digits; // children
    std::vector<TextureHandle> m_pictures;
};
