#include "dialogs/TurnPlateDlg.h"

#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "System/FrameNow.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "sound/SoundMgr.h"

namespace {

constexpr int kSectors = 6;
// The spin-up from rest to the rotation's own speed.
constexpr std::uint32_t kSpinUpMs = 1000;



void PlaySound(std::int32_t effect)
{
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PlayEffect(effect, false, 0);
}

} // namespace

CTurnPlateDlg::CTurnPlateDlg() = default;

CTurnPlateDlg::~CTurnPlateDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

float CTurnPlateDlg::GetTargetAngle() const { return float(m_resultSector % kSectors) * kSectorAngle; }

void CTurnPlateDlg::Initialize()
{
    // The wheel's pictures stay loaded once the wheel has gone.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(kPictureFolder);
    dialog_ui::CreateModalScreen(kLayout);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        ui->ShowDialogShade(false);
        m_wheelEffect = dynamic_cast<CEftCircumgyrate*>(ui->FindEffect("Cirwin"));
    }
    m_openStamp = FrameNow();
}

void CTurnPlateDlg::Update()
{
    if (!m_stopped && !m_spinning && FrameElapsed(m_openStamp, kWaitMs)) {
        m_phaseStamp = FrameNow();
        m_spinning = 1;
        if (m_wheelEffect) {
            m_wheelEffect->Restart(kSpinUpMs, 0.0f);
            m_wheelEffect->Start();
        }
        PlaySound(kSpinSound);
    }
    if (!m_stopped && m_spinning && FrameElapsed(m_phaseStamp, kSpinMs)) {
        m_stopped = 1;
        if (m_wheelEffect)
            m_wheelEffect->GlideTo(kGlideMs, GetTargetAngle());
    }
    if (!m_stopped)
        return;
    if (m_spinning && FrameElapsed(m_phaseStamp, kResultMs)) {
        m_spinning = 0;
        PlaySound(m_resultSector == kNoPunishment ? kSparedSound : kPunishedSound);
    }
    // The wheel goes only once it has shown where it stopped: its glide first
    // waits up to a turn for the point to slow from, and a slow frame rate
    // loses time on its steps, so it may still be turning when the result's
    // time is over.
    if (!m_rested && WheelAtRest()) {
        m_rested = 1;
        m_restStamp = FrameNow();
    }
    if (!m_spinning && m_rested && FrameNow() - m_restStamp > kRestShownMs && FrameElapsed(m_phaseStamp, kShowMs))
        m_closed = true;
}

bool CTurnPlateDlg::WheelAtRest() const { return m_wheelEffect == nullptr || m_wheelEffect->GetStep() <= 0.0f; }
