/*
 * The prize wheel of a men-versus-women ending: six sectors of 60 degrees
 * that wait a second, spin for three, glide for three onto the sector of
 * the drawn punishment (-1 none, 0 to 4 a costume), sound the result and
 * close themselves, 9.5 seconds after the first tick at the earliest. The
 * wheel takes no input, and Escape leaves it turning: only its timetable
 * closes it. The owner sets the result before the first tick, ticks the
 * wheel every frame and deletes it once it reports closed; deleting it at
 * any time removes its layout.
 *
 * A result outside -1 to 4 still turns the wheel to (result mod 6) x 60
 * degrees, the remainder keeping the result's sign. Without the layout's
 * rotation "Cirwin" the timetable and its sounds run all the same.
 */
#pragma once

#include "2DControl/DlgBase.h"

#include <cstdint>

class CEftCircumgyrate;

class CTurnPlateDlg : public CDlgBase {
public:
    static constexpr const char* kLayout = "GamePlayDlg\\TurnPlateDlg.xml";
    static constexpr const char* kPictureFolder = "GamePlayDlg\\";
    // The wait before the spin, the free spin, the glide, the glide's start
    // to the result sound, and the result shown before the wheel closes.
    static constexpr std::uint32_t kWaitMs = 1000, kSpinMs = 3000, kGlideMs = 3000, kResultMs = 3500,
                                   kShowMs = 2000;
    // The least time the wheel stands still on its sector before it closes.
    static constexpr std::uint32_t kRestShownMs = 1000;
    static constexpr std::int32_t kSpinSound = 35, kPunishedSound = 59, kSparedSound = 60;
    static constexpr std::int32_t kNoPunishment = -1;
    // One sector, in radians.
    static constexpr float kSectorAngle = 1.0471976f;

    CTurnPlateDlg();
    ~CTurnPlateDlg() override;

    void Initialize() override;
    void Update() override;
    void Close() override {}

    void SetResult(std::int32_t result) { m_resultSector = result; }
    std::int32_t GetResult() const { return m_resultSector; }
    // Where the glide stops, in radians: (result mod 6) sectors.
    float GetTargetAngle() const;
    bool IsSpinning() const { return m_spinning != 0; }
    bool IsStopped() const { return m_stopped != 0; }
    CEftCircumgyrate* GetWheelEffect() const { return m_wheelEffect; }

private:
    bool WheelAtRest() const;

    CEftCircumgyrate* m_wheelEffect = nullptr;
    std::int32_t m_resultSector = kNoPunishment;
    std::uint32_t m_phaseStamp = 0;
    std::uint32_t m_openStamp = 0;
    std::uint8_t m_spinning = 0;
    std::uint8_t m_stopped = 0;
    std::uint8_t m_rested = 0;
    std::uint32_t m_restStamp = 0;
};
