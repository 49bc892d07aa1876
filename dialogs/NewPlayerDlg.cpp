#include "dialogs/NewPlayerDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "Lerko/Msg.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "dialogs/DialogHelpers.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "world/Avatar.h"

#include <algorithm>

using screen_ui::Find;

namespace {

struct SChoice {
    std::int32_t value;
    const char* name; // UTF-8
};

// By row, then by sex (woman, man), then by choice; garments have two.
constexpr int kMostChoices = 3;
using RowChoices = std::array<std::array<SChoice, kMostChoices>, 2>;
constexpr std::array<RowChoices, CNewPlayerDlg::kRows> kAppearanceChoices = {{
    {{{{{0, "正常"}, {2, "褐色"}, {3, "浅黑"}}}, {{{0, "正常"}, {2, "褐色"}, {3, "浅黑"}}}}},
    {{{{{80, "偏瘦"}, {90, "正常"}, {100, "丰满"}}}, {{{100, "偏瘦"}, {110, "正常"}, {120, "丰满"}}}}},
    {{{{{900008, "长发"}, {900017, "短发"}, {}}}, {{{900002, "红发"}, {900013, "蓝发"}, {}}}}},
    {{{{{900009, "白色上衣"}, {900018, "蓝色上衣"}, {}}}, {{{900003, "白色运动短衫"}, {900014, "红色运动短衫"}, {}}}}},
    {{{{{900010, "白色短裤"}, {900019, "红色短裤"}, {}}}, {{{900004, "迷彩休闲裤"}, {900015, "黑色休闲裤"}, {}}}}},
    {{{{{900012, "深色套鞋"}, {900020, "浅色套鞋"}, {}}}, {{{900006, "红色鞋子"}, {900016, "蓝色鞋子"}, {}}}}},
}};

// The part slot of the shown figure each garment row dresses.
constexpr std::array<int, CNewPlayerDlg::kRows> kRowSlot = {-1, -1, 1, 2, 3, 5};

constexpr std::int32_t kManFace = 900001, kWomanFace = 900007, kManHand = 900005, kWomanHand = 900011;

const SChoice& ChoiceOf(std::uint8_t sex, int row, int choice)
{
    const int r = std::clamp(row, 0, CNewPlayerDlg::kRows - 1);
    const int c = std::clamp(choice, 0, CNewPlayerDlg::ChoiceCount(r) - 1);
    return kAppearanceChoices[std::size_t(r)][sex != 0 ? 1 : 0][std::size_t(c)];
}

int RowOf(const std::array<CCtlBase*, CNewPlayerDlg::kRows>& arrows, const CCtlBase* sender)
{
    const auto it = std::find(arrows.begin(), arrows.end(), sender);
    return sender && it != arrows.end() ? int(it - arrows.begin()) : -1;
}

} // namespace

CNewPlayerDlg::CNewPlayerDlg(const std::string& nickname, std::uint8_t sex) : m_nickname(nickname), m_sex(sex)
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CNewPlayerDlg::~CNewPlayerDlg()
{
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CloseDialogScreen();
}

void CNewPlayerDlg::Show()
{
    if (m_avatar)
        m_avatar->SetVisible(true);
}

void CNewPlayerDlg::Hide()
{
    if (m_avatar)
        m_avatar->SetVisible(false);
}

int CNewPlayerDlg::ChoiceCount(int row) { return row == kSkinRow || row == kBodyRow ? 3 : 2; }

int CNewPlayerDlg::StepChoice(int row, int choice, bool right)
{
    const int count = ChoiceCount(row);
    return ((choice + (right ? 1 : count - 1)) % count + count) % count;
}

std::int32_t CNewPlayerDlg::ChoiceValue(std::uint8_t sex, int row, int choice)
{
    return ChoiceOf(sex, row, choice).value;
}

std::string CNewPlayerDlg::ChoiceName(std::uint8_t sex, int row, int choice)
{
    return gbk::FromUtf8(ChoiceOf(sex, row, choice).name);
}

int CNewPlayerDlg::GetChoice(int row) const
{
    return row >= 0 && row < kRows ? m_choices[std::size_t(row)] : 0;
}

dialog_msg::SAvatarLook CNewPlayerDlg::GetLook() const
{
    const auto value = [this](int row) { return ChoiceValue(m_sex, row, m_choices[std::size_t(row)]); };
    dialog_msg::SAvatarLook look;
    look.skin = std::uint8_t(value(0));
    look.body = std::uint8_t(value(1));
    look.hair = value(2);
    look.top = value(3);
    look.trousers = value(4);
    look.shoes = value(5);
    return look;
}

void CNewPlayerDlg::Initialize()
{
    m_closed = false;
    dialog_ui::CreateModalScreen(kLayout);

    if ((m_avatar = Find<CCtlAvtShow>("Avtar"))) {
        m_avatar->SetPlacement(D3DXVECTOR3(0, 6, 0), 2.5f);
        // The player may turn the figure round with the mouse.
        m_avatar->SetRotatable(true);
    }
    if ((m_nick = Find<CCtlLabel>("nick"))) {
        m_nick->SetText(m_nickname);
        m_nick->m_textEffectKind = 2;
        m_nick->m_textEffectColour = 0x8FDD0087;
    }
    for (int row = 0; row < kRows; ++row) {
        const std::string number = std::to_string(row);
        const std::size_t at = std::size_t(row);
        m_labels[at] = Find<CCtlLabel>("Label" + number);
        if ((m_left[at] = Find("left" + number)))
            m_left[at]->GetClickList().Add(MakeDelegate(this, &CNewPlayerDlg::OnArrow));
        if ((m_right[at] = Find("right" + number)))
            m_right[at]->GetClickList().Add(MakeDelegate(this, &CNewPlayerDlg::OnArrow));
    }
    ShowChoices();
    if ((m_ok = Find("OK")))
        m_ok->GetClickList().Add(MakeDelegate(this, &CNewPlayerDlg::OnOk));

    FillPreviewRecord();
    BuildPreview();
}

void CNewPlayerDlg::FillPreviewRecord()
{
    if (!m_preview)
        m_preview = std::make_unique<SUserInfo>();
    SUserInfo& record = *m_preview;
    const dialog_msg::SAvatarLook look = GetLook();
    const bool man = m_sex != 0;
    record.sex = m_sex;
    record.skinColour = look.skin;
    record.bodyShape = look.body;
    record.wornItems.fill(CCtlAvtShow::kNoItem);
    record.wornItems[0] = man ? kManFace : kWomanFace;
    record.wornItems[1] = look.hair;
    record.wornItems[2] = look.top;
    record.wornItems[3] = look.trousers;
    record.wornItems[4] = man ? kManHand : kWomanHand;
    record.wornItems[5] = look.shoes;
}

void CNewPlayerDlg::BuildPreview()
{
    if (!m_avatar || !m_preview)
        return;
    const std::string callers = GetArcFolder();
    SetArcFolder("Datas\\Avatar.bin");
    m_avatar->SetModel(CreateAvatar(*m_preview), m_sex != 0);
    SetArcFolder(callers);
    m_avatar->SetTurn(kYaw, kPitch);
    m_avatar->SetMotion(kPreviewMotion, true);
}

void CNewPlayerDlg::ShowChoices()
{
    for (int row = 0; row < kRows; ++row)
        if (CCtlLabel* label = m_labels[std::size_t(row)])
            label->SetText(ChoiceName(m_sex, row, m_choices[std::size_t(row)]));
}

void CNewPlayerDlg::OnArrow(int, CCtlBase* sender, std::uint32_t)
{
    const int leftRow = RowOf(m_left, sender);
    const int row = leftRow >= 0 ? leftRow : RowOf(m_right, sender);
    if (row < 0)
        return;
    int& choice = m_choices[std::size_t(row)];
    choice = StepChoice(row, choice, leftRow < 0);
    const dialog_msg::SAvatarLook look = GetLook();
    CAvatar* shown = m_avatar ? m_avatar->GetModel() : nullptr;
    if (row == kSkinRow) {
        FillPreviewRecord();
        BuildPreview();
    } else if (row == kBodyRow) {
        if (shown)
            shown->SetBodyShape(1.0f, CAvatar::BodyShapeFactor(look.body, m_sex));
    } else if (m_avatar) {
        // The new part arrives in the skin's default colours; the part and
        // the skin's textures both come from the figures' archive.
        const std::string callers = GetArcFolder();
        SetArcFolder("Datas\\Avatar.bin");
        m_avatar->ChangePart(kRowSlot[std::size_t(row)], ChoiceValue(m_sex, row, choice), false);
        if (shown)
            shown->SetSkinColour(look.skin, m_sex);
        SetArcFolder(callers);
    }
    if (m_avatar)
        m_avatar->SetTurn(kYaw, kPitch);
    ShowChoices();
}

void CNewPlayerDlg::OnOk(int, CCtlBase*, std::uint32_t)
{
    // A request past its wait may still make the character: a second one
    // would only be refused.
    if (m_made || m_wait.IsOwed())
        return;
    CMsg message;
    dialog_msg::WriteCreateAvatarReq(message, GetLook());
    if (!m_wait.Send(message, kMsgCreateAvatarAck, gbk::FromUtf8("请稍候")))
        return;
    if (m_ok)
        m_ok->SetEnabled(false);
}

void CNewPlayerDlg::Update()
{
    // The wait's box tells that the result is not known.
    m_wait.Update();
    if (m_ok && !m_made)
        m_ok->SetEnabled(!m_wait.IsOwed());
}

void CNewPlayerDlg::OnMessage(CMsg& message)
{
    if (message.GetID() != kMsgCreateAvatarAck)
        return;
    const bool waiting = m_wait.IsWaiting();
    const bool mine = m_wait.IsMine(message);
    if (mine && waiting)
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->CloseTopDialog();
    if (dialog_msg::ReadCreateAvatarAck(message) == dialog_msg::kAvatarRefused) {
        if (mine) {
            screen_ui::ShowBox(1, gbk::FromUtf8("角色创建失败，请重新选择"));
            if (m_ok)
                m_ok->SetEnabled(true);
        }
        return;
    }
    // Any other answer, the account's character made before included:
    // the server has the character now.
    m_made = true;
    if (CGameConfig* config = CGameConfig::GetInstance())
        config->m_characterFlag = 1;
    StartClose();
}
