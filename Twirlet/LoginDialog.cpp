/*
 * Asks for the account and hands it to the core. OnInitDialog lays out the controls and takes the
 * remembered name from the file, which also decides the tick's first state. A click on the tick
 * only flips m_remember and repaints; the file is not touched until OnOK, which writes or removes
 * it after the core has the credentials. Quitting therefore leaves the file as it was.
 */
#include "Twirlet/LoginDialog.h"

#include "Twirlet/SkinColors.h"
#include "Twirlet/SkinLoader.h"
#include "Twirlet/TwirletCore.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

namespace {

// Right and bottom are exclusive, as InTick tests them: 74 to 83 and 112 to 121 give the 9 by 9
// pixels the tick picture is drawn in.
constexpr int kTickLeft = 74, kTickTop = 112, kTickRight = 83, kTickBottom = 121;

} // namespace

CLoginDialog::CLoginDialog() : CSkinWindow(kWidth, kHeight) {}

CLoginDialog::~CLoginDialog() = default;

void CLoginDialog::OnInitDialog()
{
    SetBounds(0, 0, kWidth, kHeight);
    CenterOn(nullptr);

    m_user.SetBounds(81, 48, 106, 15);
    m_user.SetLimit(kUserBytes);
    m_user.SetColours(skin_colors::kEditField, skin_colors::kEditText);
    m_password.SetBounds(81, 80, 106, 15);
    m_password.SetLimit(kPasswordBytes);
    m_password.SetPassword(true);
    m_password.SetColours(skin_colors::kEditField, skin_colors::kEditText);
    AddControl(m_user);
    AddControl(m_password);

    m_background = LoadSkin("UI_Twirl/LoginDlg/Login_Bg.png");
    m_tick = LoadSkin("UI_Twirl/LoginDlg/Login_Check.png");

    m_ok.LoadImages("UI_Twirl/LoginDlg/Login_OK", "png", 0);
    m_ok.Place(36, 132);
    m_ok.SetRegionFromImage();
    m_ok.SetClicked([this] { OnOK(); });
    m_cancel.LoadImages("UI_Twirl/LoginDlg/Login_Cancel", "png", 0);
    m_cancel.Place(124, 132);
    m_cancel.SetRegionFromImage();
    m_cancel.SetClicked([this] { OnCancel(); });
    AddControl(m_ok);
    AddControl(m_cancel);

    m_remember = false;
    if (const auto bytes = platform::ReadSmallFile(kFileName, kFileBytes)) {
        // The file's text up to its first zero byte, cut to what the name
        // may hold.
        std::string text(bytes->begin(), bytes->end());
        // Without a zero byte find gives npos, the largest size, so min keeps the whole text.
        text.resize(std::min(text.size(), text.find('\0')));
        const std::string_view name = gbk::CutAt(text, kUserBytes);
        // A file that is empty or starts with a zero byte counts as no remembered name: the field
        // stays blank and the tick off.
        if (!text.empty()) {
            m_remember = true;
            m_user.SetText(std::string(name));
        }
    }
    SetFocus(&m_user);
}

bool CLoginDialog::InTick(int x, int y) { return x >= kTickLeft && x < kTickRight && y >= kTickTop && y < kTickBottom; }

// The tick is painted, not a control, so it has to be named here to be kept out of the area that
// drags the dialog.
bool CLoginDialog::IsHotPoint(int x, int y) const { return InTick(x, y); }

void CLoginDialog::OnWindowMouseDown(int x, int y)
{
    if (!InTick(x, y))
        return;
    m_remember = !m_remember;
    Invalidate();
}

void CLoginDialog::PaintBackground(platform::Canvas& canvas)
{
    if (!m_background)
        return;
    canvas.DrawPicture(m_background.get(), 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
    if (m_remember && m_tick)
        canvas.DrawPicture(m_tick.get(), kTickLeft, kTickTop, 9, 9, 0, 0, 9, 9);
}

void CLoginDialog::OnOK()
{
    const std::string& user = m_user.GetText();
    if (CTwirletCore* core = GetTwirletCore())
        core->SetCredentials(user.c_str(), m_password.GetText().c_str());
    // The core holds the password now; the dialog keeps no copy.
    m_password.Clear();
    // An empty name with the tick on writes an empty file, which the next OnInitDialog reads as
    // nothing remembered.
    if (m_remember)
        platform::WriteFileAtomic(kFileName, user.data(), user.size());
    else
        platform::RemoveFile(kFileName);
    EndDialog(kOkCode);
}

void CLoginDialog::OnCancel() { EndDialog(kCancelCode); }
