/*
 * Shows a player's profile, and the spouse's, from the server's answers. Initialize looks the
 * controls up by name into m_controls, and the other methods reach them through Ctl, so a control
 * the layout lacks is skipped. Show requests the profile; OnMessage passes the answer to
 * ReadProfile, which stores it and, if it names a spouse, requests that record before drawing the
 * pages. ShowUserInfo draws the record chosen by the two tab boxes, clearing the collections
 * first. The local player's edits gather in m_details, apart from the record, until OnConfirm
 * sends them.
 */
#include "dialogs/PlayerInformationDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTab.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "game/ExpTable.h"
#include "game/GameMsg.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"
#include "world/Avatar.h"
#include "world/DressTable.h"

#include <algorithm>
#include <cstdio>

using profile_msg::SProfile;

namespace {

constexpr std::uint32_t kShadowColour = 0xFF000000, kOutlineColour = 0xFF395F86;
constexpr std::int32_t kShadow = 1, kOutline = 2;

// The labels with a drop shadow, and those drawn outlined.
constexpr const char* kShadowLabels[] = {"name", "level", "couplename", "couplelevel"};
constexpr const char* kOutlinedLabels[] = {
    "exp",         "costenergy_key", "costenergy_twt", "nextawardtime", "onlinetime",  "twirlettime", "address",
    "familyname",  "offer",          "zaixiantime",    "performance",   "rank",        "winrate",     "hitrate",
    "perfectrate", "goodrate",       "badrate",        "missrate",      "familyoffer", "privity",     "duanweidian",
    "duanwei",     "weeklyscore",    "weeklywin",      "bestscore",
};
// The fields a player can edit on his own profile; ShowUserInfo switches them on and off together
// with kSwitches.
constexpr const char* kEdits[] = {"age_edit", "city_edit", "QQ_edit", "constellation_edit"};
constexpr const char* kSwitches[] = {"OpenBill", "OpenInvite", "OpenInfo"};
// The buttons that act on another player.
constexpr const char* kActionButtons[] = {"Radar",     "Dialog",   "SendMail", "AddFriend",
                                          "DelFriend", "AddEnemy", "DelEnemy"};
// Looked up in Initialize merely so that Ctl can find them later. A name left out of all these
// lookups stays unknown to the dialog, and calls for it quietly do nothing.
constexpr const char* kOtherControls[] = {
    "close",   "checkme",    "checkcouple", "AvatarShow", "PlayerTWT",  "CoupleTWT",  "Confirm",     "playerTab",
    "pro_exp", "pro_weight", "mvp",         "CharBack",   "CoupleBack", "CoupleFore", "pro_duanwei", "PinTuTab",
};

// Numbered("Charm", 3) gives "Charm3".
std::string Numbered(const char* stem, int n)
{
    return stem + std::to_string(n);
}
// Puzzle and piece both count from 0: puzzle 1, piece 4 is "PinTu1_4".
std::string PieceName(int puzzle, int piece)
{
    return "PinTu" + std::to_string(puzzle) + "_" + std::to_string(piece);
}

// A value with two decimals and a per-cent sign.
std::string Percent(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", value);
    return text;
}

// A part of 3 in a whole of 8 gives "37.50%"; an empty whole gives "0.00%" instead of a division
// by zero.
std::string Percent(double part, double whole)
{
    return Percent(whole > 0 ? part / whole * 100 : 0.0);
}

std::string Hours(std::int64_t hours)
{
    return std::to_string(hours) + gbk::FromUtf8(" 小时");
}

} // namespace

CPlayerInformationDlg::CPlayerInformationDlg(const std::string& nickname)
    : m_player(std::make_unique<SProfile>()), m_couple(std::make_unique<SProfile>())
{
    // This name is what the profile request asks for and what ReadProfile compares answers with.
    // It is cut to one byte less than the name field.
    m_player->info.nickname = std::string(gbk::CutAt(nickname, SUserInfo::kNameSize - 1));
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

CPlayerInformationDlg::~CPlayerInformationDlg()
{
    // An unanswered confirmation box would call back into this object, so it is withdrawn before
    // the object goes.
    dialog_ui::DropConfirmation(this, m_boxAnswer);
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // Every background this dialog loaded frames into gives them back.
    for (const char* name : {"CharBack", "CoupleBack", "CoupleFore"})
        ReleaseFrames(name);
    // Comes after ReleaseFrames, which still needs the layout's controls. A dialog that was never
    // initialized has put up no screen, so there is none to close.
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

// Does nothing when the control is missing, is not a picture or has no background.
void CPlayerInformationDlg::ReleaseFrames(const char* name)
{
    if (auto* picture = Ctl<CCtlStatic>(name))
        if (CEftAnimation* frames = picture->GetBackground())
            frames->ReleaseFrames();
}

// Looks only among the controls Initialize stored, not in the live layout. The map does not own
// them; they belong to the layout.
CCtlBase* CPlayerInformationDlg::Ctl(const std::string& name) const
{
    const auto it = m_controls.find(name);
    return it == m_controls.end() ? nullptr : it->second;
}

void CPlayerInformationDlg::SetShown(const std::string& name, bool shown)
{
    if (CCtlBase* control = Ctl(name))
        control->SetVisible(shown);
}

// Changes visibility and enabling together, for buttons that come and go as a whole; SetShown
// leaves the enabled state alone.
void CPlayerInformationDlg::SetActive(const std::string& name, bool active)
{
    if (CCtlBase* control = Ctl(name)) {
        control->SetVisible(active);
        control->SetEnabled(active);
    }
}

// Labels and edits share this one call: the label type is tried first, then an edit with a working
// core. Any other control is left as it is.
void CPlayerInformationDlg::SetText(const std::string& name, const std::string& text)
{
    if (auto* label = Ctl<CCtlLabel>(name))
        label->SetText(text);
    else if (auto* edit = Ctl<CCtlEdit>(name); edit && edit->GetEditCore())
        edit->GetEditCore()->SetText(text.c_str());
}

void CPlayerInformationDlg::SetChecked(const std::string& name, bool checked)
{
    if (auto* box = Ctl<CCtl3StateButton>(name))
        box->SetTicked(checked);
}

// A box the layout lacks counts as unticked.
bool CPlayerInformationDlg::IsChecked(const std::string& name) const
{
    const auto* box = Ctl<CCtl3StateButton>(name);
    return box && box->IsTicked();
}

// The nickname must match exactly, letter case included; without a known local player nobody is
// local.
bool CPlayerInformationDlg::IsLocal(const std::string& nickname) const
{
    const CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    return local && local->nickname == nickname;
}

// Puzzles before the last take blocks of six item codes, so puzzle 1, piece 3 is kPieceItem + 9.
// The last puzzle has a range of its own.
std::int32_t CPlayerInformationDlg::PieceItem(int puzzle, int piece)
{
    return puzzle == kPuzzles - 1 ? kLastPuzzlePieceItem + piece : kPieceItem + 6 * puzzle + piece;
}

// Maps a value between two thresholds to 0 to 99, the range the progress bars are given. With 150
// between 100 and 300 the result is 25; reaching the upper threshold gives 99, not 100. Without a
// next threshold, or with an empty span, the bar stays at 0, which also avoids dividing by zero.
int CPlayerInformationDlg::BarPosition(std::int64_t value, std::int64_t lower, std::int64_t upper, bool hasNext)
{
    if (!hasNext || upper <= lower)
        return 0;
    const double position = double(value - lower) / double(upper - lower) * 100;
    return int(std::clamp<double>(position, 0, 99));
}

// Steps up one type for each limit reached, stopping at the fifth. For sex 0 the limits are 85,
// 95, 105 and 115, so a shape of 84 is the first type, 85 the second and 100 the third. For any
// other sex each limit is 20 higher.
std::string CPlayerInformationDlg::BodyTypeName(std::int32_t shape, std::uint8_t sex)
{
    static const char* const kTypes[] = {"苗条", "标准", "丰满", "微胖", "肥胖"};
    const std::int32_t first = sex == 0 ? 85 : 105;
    int type = 0;
    while (type < 4 && shape >= first + 10 * type)
        ++type;
    return gbk::FromUtf8(kTypes[type]);
}

// The span of 50 covers the five types of BodyTypeName at ten units each, so each takes a fifth of
// the bar. For sex 0 it runs from 75 to 125, and a shape of 100 lands on 50.
int CPlayerInformationDlg::BodyPosition(std::int32_t shape, std::uint8_t sex)
{
    const std::int64_t lower = sex == 0 ? 75 : 95;
    return BarPosition(shape, lower, lower + 50, true);
}

// Counts beyond the last picture reuse it, so the name stays within the kMvpPictures pictures
// numbered from 0.
std::string CPlayerInformationDlg::MvpPicture(std::uint32_t count)
{
    return "PlayerMvp" + std::to_string(std::min<std::uint32_t>(count, kMvpPictures - 1)) + ".an";
}

// Kinds 100 to 105 become pictures 1 to 6: kind 102 gives "202003_CoupleBack3_", to which
// ShowBackgrounds adds "B.an" or "F.an". Any other kind gives an empty string, meaning no
// background.
std::string CPlayerInformationDlg::CoupleBackground(std::uint8_t ringKind)
{
    if (ringKind < 100 || ringKind > 105)
        return std::string();
    const int n = ringKind - 99;
    return "20200" + std::to_string(n) + "_CoupleBack" + std::to_string(n) + "_";
}

// Each call asks for the profile afresh; the pages are filled only when the answer reaches
// ReadProfile.
void CPlayerInformationDlg::Show()
{
    SendNamed(kMsgPlayerProfileReq, true);
    if (m_avatar)
        m_avatar->SetVisible(true);
}

void CPlayerInformationDlg::Hide()
{
    // The figure is not drawn through the opening and closing effects.
    if (m_avatar)
        m_avatar->SetVisible(false);
}

bool CPlayerInformationDlg::SendNamed(std::uint16_t id, bool expectReply)
{
    CMsg message;
    if (id == kMsgPlayerProfileReq)
        profile_msg::WritePlayerProfileReq(message, m_player->info.nickname);
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&message, expectReply, 0);
}

// Order matters here: the layout is created first, then the controls are looked up, and only then
// can the helpers that go through Ctl, such as ResetCollections, find anything.
void CPlayerInformationDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;

    // Stores only controls that exist, so a null from Ctl later means the layout lacks the
    // control.
    const auto find = [this](const std::string& name) {
        if (CCtlBase* control = screen_ui::Find(name))
            m_controls[name] = control;
        return Ctl(name);
    };
    for (const char* name : kShadowLabels)
        if (auto* label = dynamic_cast<CCtlLabel*>(find(name))) {
            label->SetText("");
            label->m_textEffectKind = kShadow;
            label->m_textEffectColour = kShadowColour;
        }
    for (const char* name : kOutlinedLabels)
        if (auto* label = dynamic_cast<CCtlLabel*>(find(name))) {
            label->m_textEffectKind = kOutline;
            label->m_textEffectColour = kOutlineColour;
        }
    for (const char* name : kEdits)
        if (auto* edit = dynamic_cast<CCtlEdit*>(find(name))) {
            edit->m_textEffectKind = kOutline;
            edit->m_textEffectColour = kOutlineColour;
            // Locked until ShowUserInfo finds that the shown record is the local player's own.
            edit->SetEnabled(false);
            edit->GetTextChangedList().Add(MakeDelegate(this, &CPlayerInformationDlg::OnDetailChanged));
        }
    for (const char* name : kSwitches)
        if (CCtlBase* box = find(name)) {
            box->SetEnabled(false);
            box->GetClickList().Add(MakeDelegate(this, &CPlayerInformationDlg::OnPrivacy));
        }
    for (const char* name : kActionButtons)
        if (CCtlBase* button = find(name)) {
            // Which of these appear depends on whose profile arrives, so they start hidden and
            // ShowUserInfo brings back the right ones.
            button->SetVisible(false);
            button->SetEnabled(false);
        }
    for (const char* name : kOtherControls)
        find(name);
    for (int i = 1; i <= kHonourIcons; ++i)
        if (CCtlBase* icon = find(Numbered("Charm", i)))
            icon->SetVisible(false);
    for (int i = 1; i <= kMedals; ++i) {
        find(Numbered("AvtXunzhang", i));
        if (CCtlBase* button = find(Numbered("BtnXunzhang", i))) {
            button->SetEnabled(false);
            // Control names count from 1 but the zodiac names from 0, so "BtnXunzhang1" takes name
            // 0.
            button->SetTipText(std::string(ZodiacName(i - 1)));
        }
    }
    for (int p = 0; p < kPuzzles; ++p) {
        for (const char* stem : {"PinTuTabCheck", "PinTuTabWindow", "PinTuComplete", "PinTuNotComplete", "PinTuNone",
                                 "PinTu", "Complete", "All"})
            find(Numbered(stem, p));
        // Each piece gets its item once, here; afterwards ShowJigsaw and HidePuzzle merely show or
        // hide it.
        for (int j = 0; j < PieceCount(p); ++j)
            if (auto* piece = dynamic_cast<CCtlAvtShow*>(find(PieceName(p, j))))
                piece->ShowItem(PieceItem(p, j), true);
        if (CCtlBase* merge = Ctl(Numbered("PinTu", p)))
            merge->GetClickList().Add(MakeDelegate(this, &CPlayerInformationDlg::OnMerge));
    }
    // Needs the lookups above, since it reaches the medals, icons and puzzles through Ctl.
    ResetCollections();
    SetText("zaixiantime", "");

    const auto click = [this](const char* name, void (CPlayerInformationDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        if (CCtlBase* control = Ctl(name))
            control->GetClickList().Add(MakeDelegate(this, handler));
    };
    click("close", &CPlayerInformationDlg::OnClose);
    click("checkme", &CPlayerInformationDlg::OnTab);
    click("checkcouple", &CPlayerInformationDlg::OnTab);
    click("Confirm", &CPlayerInformationDlg::OnConfirm);
    click("Radar", &CPlayerInformationDlg::OnRadar);
    click("AddFriend", &CPlayerInformationDlg::OnAddFriend);
    click("DelFriend", &CPlayerInformationDlg::OnDelFriend);
    click("AddEnemy", &CPlayerInformationDlg::OnAddEnemy);
    click("DelEnemy", &CPlayerInformationDlg::OnDelEnemy);
    click("Dialog", &CPlayerInformationDlg::OnWhisper);
    click("SendMail", &CPlayerInformationDlg::OnSendMail);
    m_closeControl = Ctl("close");

    // These two ticks are the dialog's record of which profile is shown: ShownRecord reads them
    // and OnTab keeps exactly one set. The spouse's tab stays disabled until ReadProfile finds a
    // spouse's name.
    SetChecked("checkme", true);
    SetChecked("checkcouple", false);
    if (CCtlBase* couple = Ctl("checkcouple"))
        couple->SetEnabled(false);
    SetChecked("Dialog", false);
    // Enabled by ShowUserInfo once a profile has been read. Before that m_details holds nothing
    // from the server, and confirming would have no real details to save.
    if (CCtlBase* confirm = Ctl("Confirm"))
        confirm->SetEnabled(false);
    if ((m_avatar = Ctl<CCtlAvtShow>("AvatarShow"))) {
        m_avatar->SetPlacement(D3DXVECTOR3(0, kModelLift, 0), kModelScale);
        m_avatar->SetVisible(false);
    }
    for (const char* name :
         {"PlayerTWT", "CoupleTWT", "exp", "nextawardtime", "onlinetime", "CharBack", "CoupleBack", "CoupleFore"})
        SetShown(name, false);
    for (const char* name : {"pro_exp", "pro_weight", "pro_duanwei"})
        if (auto* bar = Ctl<CCtlProgressBar>(name)) {
            // Matches the 0 to 99 that BarPosition returns.
            bar->SetRange(0, 99);
            bar->SetPos(0);
        }
    if (auto* weight = Ctl<CCtlProgressBar>("pro_weight"))
        weight->SetFixedText(" ");

    m_whisperPending = m_mailPending = false;
    m_charBackShown = m_coupleBackShown = false;
    // The tabs pair their buttons and pages now rather than at their first
    // tick, so that a page can be chosen at once.
    if ((m_playerTab = Ctl<CCtlTab>("playerTab"))) {
        m_playerTab->Tick();
        m_playerTab->Select(kPlayerPage);
    }
    if ((m_jigsawTab = Ctl<CCtlTab>("PinTuTab")))
        m_jigsawTab->Tick();
    for (int p = 0; p < kPuzzles; ++p)
        SetShown(Numbered("PinTuTabCheck", p), false);
    // No puzzle button is visible yet, so this hides the jigsaw pages until a profile brings
    // pieces.
    SelectFirstJigsaw();
}

void CPlayerInformationDlg::Update()
{
    // A search changes nothing: it may be asked again.
    if (m_radarWait.Update()) {
        // The search is over without an answer, so the button comes back, but only where it is
        // visible; on the local player's own profile it stays disabled.
        if (CCtlBase* radar = Ctl("Radar"))
            radar->SetEnabled(radar->IsVisible());
        screen_ui::ShowBox(1, CAnswerWait::TimeOutText());
    }
}

void CPlayerInformationDlg::OnClose(int, CCtlBase*, std::uint32_t)
{
    StartClose();
}

// The pointer refers to a record the dialog owns. ReadProfile overwrites the records in place, so
// it stays valid while the dialog lives, though its contents may change with the next answer. Null
// means neither tab box is ticked.
SProfile* CPlayerInformationDlg::ShownRecord() const
{
    if (IsChecked("checkme"))
        return m_player.get();
    if (IsChecked("checkcouple"))
        return m_couple.get();
    return nullptr;
}

// On false the caller's string is left untouched.
bool CPlayerInformationDlg::ShownNickname(std::string& out) const
{
    const SProfile* shown = ShownRecord();
    if (!shown)
        return false;
    out = shown->info.nickname;
    return true;
}

// Adding and deleting share one handler each, told apart by the flag. Other message ids are
// ignored.
void CPlayerInformationDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgPlayerProfileAck: ReadProfile(message); break;
    case kMsgFriendAddAck: OnFriendAnswer(message, true); break;
    case kMsgFriendDelAck: OnFriendAnswer(message, false); break;
    case kMsgBlackAddAck: OnBlackAnswer(message, true); break;
    case kMsgBlackDelAck: OnBlackAnswer(message, false); break;
    case kMsgRadarSearchAck: OnRadarAnswer(message); break;
    case kMsgPieceMergeAck: OnMergeResult(message); break;
    default: break;
    }
}

// Files an answer under the player or the spouse and draws it. A player with a spouse takes two
// rounds: the first answer stores the record and requests the spouse's, and the pages and the
// figures follow with the second.
void CPlayerInformationDlg::ReadProfile(CMsg& message)
{
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
    std::int32_t status = 0;
    // Read into a local record first, so a failed answer leaves the stored ones as they were.
    SProfile read;
    // An answer cut short is no profile either: the player is told, rather
    // than left before empty pages that no answer will fill.
    if (!profile_msg::ReadPlayerProfileAck(message, local ? &local->nickname : nullptr, status, read) ||
        status != 0) {
        screen_ui::ShowBox(1, gbk::FromUtf8("读取用户信息失败"));
        StartClose();
        return;
    }
    // Each answer goes to the record whose nickname it carries: a profile
    // asked for again after the spouse's keeps to the player's record.
    const auto same = [](const std::string& a, const std::string& b) {
        // Empty names match nothing; otherwise a player without a spouse would match an answer
        // that carries no nickname.
        return !a.empty() && gbk::ToLowerAscii(a) == gbk::ToLowerAscii(b);
    };
    // Decides only for an answer whose name fits neither record: once the spouse has been
    // requested, it is taken as the spouse's. A matching name overrides this.
    bool couple = m_coupleRequests == 1;
    if (same(read.info.nickname, m_player->info.nickname))
        couple = false;
    else if (same(read.info.nickname, m_player->info.coupleName) || same(read.info.nickname, m_couple->info.nickname))
        couple = true;
    SProfile& target = couple ? *m_couple : *m_player;
    target = std::move(read);
    // The answer has been moved into the record, so everything below must use this reference and
    // not the local copy.
    SUserInfo& r = target.info;
    const SUserInfo* known = players ? players->FindPlayer(r.nickname) : nullptr;
    // Both marks come from the client's own player list, not from the answer; someone the list
    // does not know is neither friend nor blacklisted.
    r.isFriend = known ? known->isFriend : 0;
    r.isBlacklisted = known ? known->isBlacklisted : 0;

    if (!couple) {
        // The editable copy is filled from the player's record and from then on changed by the
        // edits and switches. A later answer for the player fills it anew.
        m_details.receiveBills = r.privacyFlag1 == 1;
        m_details.receiveInvitations = r.privacyFlag2 == 1;
        m_details.openDetails = r.detailsPublic == 1;
        m_details.ageText = std::to_string(r.age);
        m_details.city = r.city;
        m_details.qqNumber = r.qqNumber;
        m_details.constellation = r.constellation;
        m_details.privateText = r.longText;
        SetText("name", r.nickname);
        SetText("level", "Level:" + std::to_string(r.level));
        SetShown("PlayerTWT", r.inputKind == 0);
        if (!r.coupleName.empty()) {
            if (CCtlBase* tab = Ctl("checkcouple"))
                tab->SetEnabled(true);
            // Marked before the request goes out, so that the coming answer can be recognised as
            // the spouse's.
            m_coupleRequests = 1;
            CMsg request;
            profile_msg::WritePlayerProfileReq(request, r.coupleName);
            if (CGameNetHandler* net = screen_ui::Net())
                net->Send(&request, true, 0);
            // Nothing more is drawn yet: the spouse's answer draws the pages and both figures
            // together.
            return;
        }
        // The page follows the tab the player has open; if neither box is ticked it falls back to
        // the player's record.
        ShowUserInfo(ShownRecord() ? ShownRecord() : m_player.get());
        ShowAvatar(false);
        return;
    }
    SetText("couplename", r.nickname);
    SetText("couplelevel", "Level:" + std::to_string(r.level));
    SetShown("CoupleTWT", r.inputKind == 0);
    ShowUserInfo(ShownRecord() ? ShownRecord() : m_player.get());
    ShowAvatar(true);
}

// Loads one figure or the pair. Both records must be filled before the pair is asked for, which is
// why ReadProfile does so only after the spouse's answer.
void CPlayerInformationDlg::ShowAvatar(bool couple)
{
    if (!m_avatar)
        return;
    const SUserInfo& player = m_player->info;
    // The archive folder is a setting shared with other loading code, so the caller's folder is
    // kept here and put back at the end.
    const std::string callers = GetArcFolder();
    SetArcFolder("Datas\\Avatar.bin");
    const bool male = player.sex == 1;
    if (!couple) {
        m_avatar->SetModel(CreateAvatar(player), male);
        m_avatar->SetMotion(kSingleMotion, true);
    } else {
        m_avatar->SetModelPair(CreateAvatar(player), CreateAvatar(m_couple->info), male);
        // The preview stands both figures on its centre: the pair is set
        // side by side, the player on the left.
        if (CAvatar* model = m_avatar->GetModel())
            model->SetObjectPositionXYZ(-kCoupleSpacing, kFloorY, 0);
        if (CAvatar* partner = m_avatar->GetPartner())
            partner->SetObjectPositionXYZ(kCoupleSpacing, kFloorY, 0);
        // A sex other than 0 or 1 has no couple motion to choose, so none is set.
        if (player.sex <= 1)
            m_avatar->SetMotion(male ? kCoupleManMotion : kCoupleWomanMotion, true);
    }
    SetArcFolder(callers);
}

// Shows a record's own flags and details, for profiles that cannot be edited here; the local
// player's own page is drawn from m_details instead.
void CPlayerInformationDlg::ShowPrivacy(const SUserInfo& record)
{
    const auto show = [this](const char* name, std::uint8_t flag, std::uint8_t checkedWhen) {
        // A flag that is neither 0 nor 1 leaves the box as it was.
        if (flag <= 1)
            SetChecked(name, flag == checkedWhen);
    };
    // The first two boxes are the reverse of their flags: ticked means the player does not
    // receive, flag 0. "OpenInfo" is ticked on 1, when the details are public.
    show("OpenBill", record.privacyFlag1, 0);
    show("OpenInvite", record.privacyFlag2, 0);
    show("OpenInfo", record.detailsPublic, 1);
    SetText("age_edit", std::to_string(record.age));
    SetText("city_edit", record.city);
    SetText("QQ_edit", record.qqNumber);
    SetText("constellation_edit", record.constellation);
}

// Redraws everything that depends on the chosen record, after an answer or a tab change. Someone
// else's profile gets the action buttons and locked details, the local player's own gets the
// editable ones.
void CPlayerInformationDlg::ShowUserInfo(SProfile* record)
{
    if (!record)
        return;
    if (CCtlBase* confirm = Ctl("Confirm"))
        confirm->SetEnabled(true);
    const SUserInfo& r = record->info;
    const auto enableDetails = [this](bool on) {
        for (const char* name : kSwitches)
            if (CCtlBase* control = Ctl(name))
                control->SetEnabled(on);
        for (const char* name : kEdits)
            if (CCtlBase* control = Ctl(name))
                control->SetEnabled(on);
    };
    if (!IsLocal(r.nickname)) {
        enableDetails(false);
        SetActive("Radar", !m_radarWait.IsWaiting());
        // SetActive also hides the button while a search is running; showing it again leaves it
        // visible but greyed until the answer or the time-out.
        SetShown("Radar", true);
        SetActive("Dialog", true);
        SetActive("SendMail", true);
        // Each pair shows one button: add when the mark is 0, delete otherwise.
        SetActive("AddFriend", r.isFriend == 0);
        SetActive("DelFriend", r.isFriend != 0);
        SetActive("AddEnemy", r.isBlacklisted == 0);
        SetActive("DelEnemy", r.isBlacklisted != 0);
        ShowPrivacy(r);
    } else {
        enableDetails(true);
        for (const char* name : kActionButtons)
            SetActive(name, false);
        // Drawn from m_details rather than the record, so that edits not yet confirmed survive a
        // switch to the spouse's tab and back.
        if (record == m_player.get()) {
            // Ticked means "do not receive", hence the negation, as in ShowPrivacy.
            SetChecked("OpenBill", !m_details.receiveBills);
            SetChecked("OpenInvite", !m_details.receiveInvitations);
            SetChecked("OpenInfo", m_details.openDetails);
            SetText("age_edit", m_details.ageText);
            SetText("city_edit", m_details.city);
            SetText("QQ_edit", m_details.qqNumber);
            SetText("constellation_edit", m_details.constellation);
            const CPlayerMgr* players = CPlayerMgr::GetInstance();
            const SUserInfo* local = players ? players->GetLocalPlayer() : nullptr;
            // Whole hours, rounded down: 150 minutes show as 2. "N/A" appears when the time is
            // marked unknown.
            if (local)
                SetText("zaixiantime", local->onlineTimeUnknown == 0
                                           ? std::to_string(std::int64_t(local->currentOnlineMinutes) / 60)
                                           : "N/A");
        } else {
            // The local player shown as another player's spouse: his own
            // details are edited on his own profile only.
            ShowPrivacy(r);
            // Undoes the unlocking at the top of this branch.
            enableDetails(false);
        }
    }
    // The calls below mostly switch on what the record has. Without the reset, medals, honour
    // icons and pieces of the record shown before would remain.
    ResetCollections();
    ShowStatistics(*record);
    ShowBackgrounds(*record);
    for (int i = 0; i < kMedals; ++i)
        if (r.medalBits & (1u << i)) {
            if (auto* medal = Ctl<CCtlAvtShow>(Numbered("AvtXunzhang", i + 1)))
                medal->ShowItem(kMedalItem + 1 + i, true);
            if (CCtlBase* button = Ctl(Numbered("BtnXunzhang", i + 1)))
                button->SetEnabled(true);
        }
    ShowJigsaw(*record);
}

void CPlayerInformationDlg::ShowStatistics(const SProfile& record)
{
    const SUserInfo& r = record.info;
    SetText("exp", std::to_string(r.experience));
    // The bar runs from this level's threshold to the next one's; the last level has no next and
    // shows 0. The level is widened before adding 1 so that the sum cannot overflow.
    if (auto* bar = Ctl<CCtlProgressBar>("pro_exp"))
        bar->SetPos(BarPosition(r.experience, ExpThreshold(r.level), ExpThreshold(std::int64_t(r.level) + 1),
                                r.level < kExpLevelCount - 1));
    if (auto* key = Ctl<CCtlLabel>("costenergy_key"))
        key->SetNumber(std::int32_t(record.keyEnergy));
    if (auto* mat = Ctl<CCtlLabel>("costenergy_twt"))
        mat->SetNumber(std::int32_t(record.matEnergy));
    if (auto* weight = Ctl<CCtlProgressBar>("pro_weight")) {
        weight->SetTipText(BodyTypeName(r.bodyShape, r.sex));
        weight->SetPos(BodyPosition(r.bodyShape, r.sex));
    }
    if (CCtlBase* mvp = Ctl("mvp"))
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
            // The picture is fetched with the archive folder switched to the UI archive, and the
            // caller's folder is put back afterwards.
            const std::string callers = GetArcFolder();
            SetArcFolder("Datas\\UI.bin");
            screen_ui::SetPicture(mvp, pictures->GetPic(kPictureFolder + MvpPicture(r.mvpGrade)));
            SetArcFolder(callers);
        }
    // Shows the first icons up to the charm count, capped at the icons the layout has;
    // ResetCollections has hidden them all beforehand.
    for (int i = 1; i <= std::int64_t(std::min<std::uint32_t>(r.charmCount, kHonourIcons)); ++i)
        SetShown(Numbered("Charm", i), true);
    // Both times are cut to whole hours before subtracting: 119 minutes online and an award at 180
    // give 3 - 1 = 2 hours. An award already due shows 0 rather than a negative time.
    const std::int64_t online = r.onlineMinutes / 60, award = r.nextAwardMinutes / 60;
    SetText("nextawardtime", Hours(std::max<std::int64_t>(0, award - online)));
    SetText("onlinetime", Hours(online));
    SetText("twirlettime", Hours(r.companionMinutes / 60));
    SetText("address", std::string(gbk::CutAt(r.address, SUserInfo::kAddressSize - 1)));
    SetText("familyname", r.familyName);
    SetText("offer", std::to_string(r.familyContribution));
    SetText("performance", "     " + std::to_string(r.wins) + gbk::FromUtf8("胜     ") + std::to_string(r.draws) +
                               gbk::FromUtf8("平     ") + std::to_string(r.losses) + gbk::FromUtf8("负"));
    if (auto* rank = Ctl<CCtlLabel>("rank")) {
        // A rank of 0 or less means the player is not on the board, and a text replaces the
        // number.
        if (r.leaderboardRank > 0)
            rank->SetNumber(r.leaderboardRank);
        else
            rank->SetText(gbk::FromUtf8("排行榜外"));
    }
    // Summed as doubles, so large counts cannot overflow an integer.
    const double results = double(r.wins) + r.draws + r.losses;
    SetText("winrate", Percent(r.gamesPlayed ? r.wins : 0, results));
    // The five rates share this total. With 60 perfect, 20 good, 10 bad and 10 missed the hit rate
    // is 80.00%, perfect and good together.
    const double judged = double(r.perfectTotal) + r.goodTotal + r.badTotal + r.missTotal;
    SetText("hitrate", Percent(double(r.perfectTotal) + r.goodTotal, judged));
    SetText("perfectrate", Percent(r.perfectTotal, judged));
    SetText("goodrate", Percent(r.goodTotal, judged));
    SetText("badrate", Percent(r.badTotal, judged));
    SetText("missrate", Percent(r.missTotal, judged));
    SetText("familyoffer", std::to_string(r.familyContribution));
    SetText("privity", std::to_string(r.privity));
    SetText("duanweidian", std::to_string(r.danPoints));
    SetText("duanwei", std::to_string(r.danGrade));
    // Works as the experience bar does, with the dan thresholds; the top grade shows 0.
    if (auto* bar = Ctl<CCtlProgressBar>("pro_duanwei"))
        bar->SetPos(BarPosition(r.danPoints, DanThreshold(r.danGrade), DanThreshold(std::int64_t(r.danGrade) + 1),
                                r.danGrade < kDanGradeCount - 1));
    SetText("weeklyscore", std::to_string(r.weeklyScore));
    // A win value of 45 over a game value of 10 shows 45.00%; a game value of 0 shows 0.00%
    // instead of dividing by zero.
    SetText("weeklywin", Percent(r.weeklyGameValue ? double(r.weeklyWinValue) / double(r.weeklyGameValue) * 10 : 0.0));
    // The field is unsigned on the wire: all ones is "no best score".
    SetText("bestscore",
            std::uint32_t(r.bestScore) == 0xFFFFFFFFu ? std::string() : std::to_string(std::uint32_t(r.bestScore)));
}

// Two backgrounds with different rules: the couple's picture is loaded once and kept for both
// tabs, while the title's belongs to the player's record and is decided again whenever that record
// is drawn.
void CPlayerInformationDlg::ShowBackgrounds(const SProfile& record)
{
    const SUserInfo& r = record.info;
    // Gives false when there is no picture control with a background to load into. The archive
    // folder is switched for the load alone and then restored.
    const auto load = [](CCtlBase* control, const std::string& file) {
        auto* picture = dynamic_cast<CCtlStatic*>(control);
        CEftAnimation* frames = picture ? picture->GetBackground() : nullptr;
        if (!frames)
            return false;
        const std::string callers = GetArcFolder();
        SetArcFolder(kBackgroundFolder);
        frames->LoadFrames(file);
        SetArcFolder(callers);
        picture->SetVisible(true);
        return true;
    };
    // Once loaded, the couple's picture is not loaded again at each tab change. Until then every
    // record drawn gets its chance.
    if (!m_coupleBackShown) {
        if (!r.coupleName.empty()) {
            const std::string prefix = CoupleBackground(r.coupleStyle);
            if (!prefix.empty()) {
                load(Ctl("CoupleBack"), prefix + "B.an");
                load(Ctl("CoupleFore"), prefix + "F.an");
                m_coupleBackShown = true;
            }
        } else {
            SetShown("CoupleBack", false);
            SetShown("CoupleFore", false);
        }
    }
    // Compares addresses, not names: drawing the spouse's record leaves the player's title
    // background as it is.
    if (&record != m_player.get())
        return;
    const std::int32_t code = r.activeItems[SUserInfo::kTitle].code;
    // Only title codes 200000 to 200999 have a background; the range is tested first, so the dress
    // table is not asked and nothing is loaded for other codes.
    if (code >= 200000 && code <= 200999 && load(Ctl("CharBack"), GetDressTable().Find(code).modelFile)) {
        m_charBackShown = true;
    } else {
        SetShown("CharBack", false);
        m_charBackShown = false;
    }
}

// Puts medals, honour icons and puzzles back to the empty state from which ShowStatistics,
// ShowUserInfo and ShowJigsaw build up.
void CPlayerInformationDlg::ResetCollections()
{
    for (int i = 1; i <= kHonourIcons; ++i)
        SetShown(Numbered("Charm", i), false);
    for (int i = 1; i <= kMedals; ++i) {
        if (auto* medal = Ctl<CCtlAvtShow>(Numbered("AvtXunzhang", i)))
            medal->ShowItem(CCtlAvtShow::kNoItem, true);
        if (CCtlBase* button = Ctl(Numbered("BtnXunzhang", i)))
            button->SetEnabled(false);
    }
    for (int p = 0; p < kPuzzles; ++p)
        HidePuzzle(p);
}

// Hides a puzzle's button, marks and pieces and zeroes its two numbers, but does not choose
// another page. SelectFirstJigsaw has to follow, or the tab could stay on a puzzle that is gone.
void CPlayerInformationDlg::HidePuzzle(int p)
{
    for (const char* stem : {"PinTuTabCheck", "PinTuComplete", "PinTuNotComplete", "PinTu"})
        SetShown(Numbered(stem, p), false);
    for (const char* stem : {"Complete", "All"})
        if (auto* number = Ctl<CCtlNumLabel>(Numbered(stem, p)))
            number->SetNumber(0);
    for (int j = 0; j < PieceCount(p); ++j)
        SetShown(PieceName(p, j), false);
}

// Only adds to what ResetCollections has cleared; it does not hide anything left from another
// record itself.
void CPlayerInformationDlg::ShowJigsaw(const SProfile& record)
{
    for (int p = 0; p < kPuzzles; ++p) {
        const std::uint32_t mask = record.jigsawMasks[std::size_t(p)];
        // A puzzle without a single piece keeps its tab button hidden, so SelectFirstJigsaw passes
        // over it.
        if (mask == 0)
            continue;
        SetShown(Numbered("PinTuTabCheck", p), true);
        int count = 0;
        // Bit j stands for piece j: a mask of 1011 in binary shows pieces 0, 1 and 3 and counts 3.
        // Bits beyond the puzzle's piece count are ignored.
        for (int j = 0; j < PieceCount(p); ++j)
            if (mask & (1u << j)) {
                SetShown(PieceName(p, j), true);
                ++count;
            }
        if (auto* collected = Ctl<CCtlNumLabel>(Numbered("Complete", p)))
            collected->SetNumber(count);
        if (auto* needed = Ctl<CCtlNumLabel>(Numbered("All", p)))
            needed->SetNumber(PieceCount(p));
        SetShown(Numbered("PinTuNotComplete", p), true);
        if (count == PieceCount(p)) {
            SetShown(Numbered("PinTuComplete", p), true);
            // The merge button appears only for a full set on the local player's own profile, as
            // the merge request names a puzzle but no player.
            if (IsLocal(record.info.nickname))
                SetShown(Numbered("PinTu", p), true);
        }
    }
    SelectFirstJigsaw();
}

// Goes by the visibility of the puzzle buttons, so it must run after they have been shown or
// hidden. The lowest visible puzzle wins; with none visible, the pages are all hidden.
void CPlayerInformationDlg::SelectFirstJigsaw()
{
    if (!m_jigsawTab)
        return;
    for (int p = 0; p < kPuzzles; ++p) {
        const CCtlBase* check = Ctl(Numbered("PinTuTabCheck", p));
        if (check && check->IsVisible()) {
            m_jigsawTab->Select(p);
            return;
        }
    }
    m_jigsawTab->HideAll();
}

void CPlayerInformationDlg::OnTab(int, CCtlBase* sender, std::uint32_t)
{
    // Any sender other than the spouse's box selects the player.
    const bool couple = sender && sender == Ctl("checkcouple");
    // Both boxes are set outright, so exactly one ends up ticked even when the player clicks the
    // one already chosen.
    SetChecked("checkme", !couple);
    SetChecked("checkcouple", couple);
    ShowUserInfo(couple ? m_couple.get() : m_player.get());
}

// Copies the raw text into m_details as it is typed. Nothing is checked here; the age is tested
// when OnConfirm writes the request.
void CPlayerInformationDlg::OnDetailChanged(CCtlBase* sender)
{
    auto* edit = dynamic_cast<CCtlEdit*>(sender);
    if (!edit || !edit->GetEditCore())
        return;
    const std::string text = edit->GetEditCore()->GetText();
    if (sender == Ctl("age_edit"))
        m_details.ageText = text;
    else if (sender == Ctl("city_edit"))
        m_details.city = text;
    else if (sender == Ctl("QQ_edit"))
        m_details.qqNumber = text;
    else if (sender == Ctl("constellation_edit"))
        m_details.constellation = text;
}

// Flips the flag in m_details with each click instead of reading the box, so "OpenBill" and
// "OpenInvite" need no reversal here. Nothing is sent before OnConfirm.
void CPlayerInformationDlg::OnPrivacy(int, CCtlBase* sender, std::uint32_t)
{
    if (!IsLocal(m_player->info.nickname))
        return;
    if (sender == Ctl("OpenBill"))
        m_details.receiveBills = !m_details.receiveBills;
    else if (sender == Ctl("OpenInvite"))
        m_details.receiveInvitations = !m_details.receiveInvitations;
    else if (sender == Ctl("OpenInfo"))
        m_details.openDetails = !m_details.openDetails;
}

// Saves the details when the player's record is the local player's, and closes in either case. On
// someone else's profile it simply closes the dialog.
void CPlayerInformationDlg::OnConfirm(int, CCtlBase*, std::uint32_t)
{
    if (IsLocal(m_player->info.nickname)) {
        CMsg request;
        if (!profile_msg::WritePersonalInfoSaveReq(request, m_details)) {
            // An age the server cannot take: the player corrects it.
            screen_ui::ShowBox(1, gbk::FromUtf8("年龄请填写0到255之间的数字"));
            // The dialog stays open with the text as typed, so nothing entered is lost.
            return;
        }
        if (CGameNetHandler* net = screen_ui::Net())
            net->Send(&request, true, 0);
    }
    // Does not wait for the server's answer to the save.
    StartClose();
}
