/*
 * Runs the three-page computer screen in the player's house, from building its controls to showing
 * what the server answers. Initialize binds the controls, takes the song pool and sends the
 * profile and history requests. OnMessage then hands each known answer to its handler, and a
 * readable history answer starts the first statistics request. The order of m_pool ties the rest
 * together: a song's position there is its row in the list, the base for the page count and the
 * total for the played share. Mode and level choose which statistics are asked for and which
 * answers are accepted.
 */
#include "State/HouseComputerDlg.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTab.h"
#include "2DControl/Delegate.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogText.h"
#include "dialogs/ProfileMsg.h"
#include "game/ExpTable.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "platform/Gbk.h"
#include "world/Avatar.h"

#include <algorithm>
#include <cstdio>
#include <limits>

using screen_ui::Find;

namespace {

using dialog_ui::G;

constexpr int kCloseOnlyBox = 1;
constexpr std::int32_t kOutlineEffect = 2;
constexpr std::int32_t kBarMinimum = 0, kBarMaximum = 100;
// The three name tables share one index, the page number, so their order must agree with
// kUserInfoPage, kStatisticPage and kMusicListPage.
constexpr const char* kPageButtonNames[] = {"UserInfoButton", "StatisticButton", "MusicListButton"};
constexpr const char* kPageWindowNames[] = {"UserInfoWin", "StatisticWin", "MusicListWin"};
constexpr const char* kCloseButtonNames[] = {"CloseButton1", "CloseButton2", "CloseButton3"};
// The index is the mode value itself: entry 0 stands for m_mode 0 and goes into the statistics
// request as such. The level names below work the same way with m_level, so reordering either
// table changes what is asked for.
constexpr const char* kModeButtonNames[] = {"ModeBlanket", "ModeKeyboard"};
constexpr const char* kLevelButtonNames[] = {"LevelEasy", "LevelNormal", "LevelHard"};
// Matched by position with the rates array in OnProfileAck; the two must be reordered together.
constexpr const char* kRateLabels[] = {"HitRate", "CoolRate", "BadRate", "MissRate", "PerfectRate"};


// Gives false when there is no net handler or the handler refuses the message. The callers here
// ignore the result, so an unsent request simply leaves its part of the screen unfilled.
bool Send(CMsg& request, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&request, expectReply, 0);
}

template <class Method>
void OnClick(CCtlBase* control, CHouseComputerDlg* dialog, Method method)
{
    if (control)
        control->GetClickList().Add(MakeDelegate(dialog, method));
}

void SetTicked(CCtl3StateButton* button, bool ticked)
{
    if (button)
        button->SetTicked(ticked);
}

// A control that is absent from the layout counts as not ticked, and OnSubmit would save its
// switch as off.
bool IsTicked(const char* name)
{
    const auto* button = Find<CCtl3StateButton>(name);
    return button && button->IsTicked();
}

void SetNumber(const char* name, std::int32_t value)
{
    if (auto* label = Find<CCtlNumLabel>(name))
        label->SetNumber(value);
}

// "%.2f%%" of the value.
std::string Percent(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", value);
    return text;
}

using screen_ui::LocalPlayer;

} // namespace

CHouseComputerDlg::CHouseComputerDlg()
{
    m_enabled[kFade] = true;
    m_enabled[kRotation] = true;
    m_enabled[kScale] = true;
}

// Initialize is what opens the modal screen, so a dialog deleted before its first tick must not
// close one: the screen on top would belong to somebody else.
CHouseComputerDlg::~CHouseComputerDlg()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui && IsInitialized())
        ui->CloseDialogScreen();
}

// Showing and hiding the dialog switch only the avatar control; the other controls keep their
// state.
void CHouseComputerDlg::Show() { screen_ui::Show(Find("AvatarShow"), true); }

void CHouseComputerDlg::Hide() { screen_ui::Show(Find("AvatarShow"), false); }

std::int32_t CHouseComputerDlg::ExpBarPosition(std::int64_t level, std::int64_t experience)
{
    // The next level's threshold is read below, so level + 1 must still be an index inside the
    // table.
    if (level < 0 || level + 1 >= std::int64_t(kExpLevelCount))
        return kBarMinimum;
    const std::int64_t lower = ExpThreshold(level), upper = ExpThreshold(level + 1);
    // Keeps the division below from a zero or negative span.
    if (upper <= lower)
        return kBarMinimum;
    // Multiplying before dividing keeps the fraction. With thresholds 100 and 300, an experience
    // of 150 gives 50 * 100 / 200 = 25. Experience under the level's own threshold comes out
    // negative and is raised to 0 by the clamp.
    const std::int64_t percent = (experience - lower) * 100 / (upper - lower);
    return std::int32_t(std::clamp<std::int64_t>(percent, kBarMinimum, kBarMaximum));
}

// A negative result from ParseAge is turned into 255, the largest value the byte can hold.
std::uint8_t CHouseComputerDlg::ClampedAge(const std::string& text)
{
    const int age = profile_msg::ParseAge(text);
    return age < 0 ? 255 : std::uint8_t(age);
}

bool CHouseComputerDlg::WriteDetailsSaveReq(CMsg& message, bool receiveBills, bool receiveInvitations,
                                            bool openDetails, const std::string& ageText, const std::string& city,
                                            const std::string& qqNumber, const std::string& constellation)
{
    profile_msg::SPersonalInfo info;
    info.receiveBills = receiveBills;
    info.receiveInvitations = receiveInvitations;
    info.openDetails = openDetails;
    // The age goes through ClampedAge here as well, so a caller may pass raw text. Text that was
    // clamped before comes out unchanged.
    info.ageText = std::to_string(ClampedAge(ageText));
    info.city = city;
    info.qqNumber = qqNumber;
    info.constellation = constellation;
    // The profile's own request with an empty private text, less that
    // text's terminating NUL: the same fields, cut the same way.
    CMsg full;
    // The fields are written to a scratch message first, which is why a refusal leaves the
    // caller's message untouched.
    if (!profile_msg::WritePersonalInfoSaveReq(full, info))
        return false;
    message.ID(kMsgPersonalInfoSaveReq);
    // Copies the payload without the header and without its last byte. With 60 payload bytes in
    // the scratch message, 59 are copied. This holds only while the private text is the last field
    // and empty, so that the byte dropped is its NUL.
    message.WriteData(full.GetBuff() + CMsg::kHeaderSize, full.WritePosition() - CMsg::kHeaderSize - 1);
    return true;
}

// The screen has to exist before any Find, since the controls are looked up by name in it.
// Controls missing from the layout stay null, and the code that uses them tests for that.
void CHouseComputerDlg::Initialize()
{
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    for (int k = 0; k < kPages; ++k) {
        m_pageButtons[k] = Find<CCtl3StateButton>(kPageButtonNames[k]);
        OnClick(m_pageButtons[k], this, &CHouseComputerDlg::OnPageButton);
        m_pageWindows[k] = Find(kPageWindowNames[k]);
        m_closeButtons[k] = Find(kCloseButtonNames[k]);
        OnClick(m_closeButtons[k], this, &CHouseComputerDlg::OnCloseButton);
    }
    // There is room for one close control, so the first page's button takes it. The other two
    // close the dialog through the click handler bound above.
    m_closeControl = m_closeButtons[0];
    // Must follow the loop: ShowPage works on the button and window arrays filled there.
    ShowPage(kUserInfoPage);
    OnClick(Find("SubmitButton"), this, &CHouseComputerDlg::OnSubmit);
    for (int m = 0; m < 2; ++m) {
        m_modeButtons[m] = Find<CCtl3StateButton>(kModeButtonNames[m]);
        OnClick(m_modeButtons[m], this, &CHouseComputerDlg::OnModeButton);
    }
    for (int l = 0; l < 3; ++l) {
        m_levelButtons[l] = Find<CCtl3StateButton>(kLevelButtonNames[l]);
        OnClick(m_levelButtons[l], this, &CHouseComputerDlg::OnLevelButton);
    }
    m_musicPageUp = Find("MusicPageUp");
    m_musicPageDown = Find("MusicPageDown");
    OnClick(m_musicPageUp, this, &CHouseComputerDlg::OnMusicPageButton);
    OnClick(m_musicPageDown, this, &CHouseComputerDlg::OnMusicPageButton);
    if ((m_musicList = Find<CCtlReportList>("MusicList"))) {
        m_musicList->m_picAlignH = CCtlReportList::kPicCentreX;
        m_musicList->m_picAlignV = CCtlReportList::kPicCentreY;
    }
    if (auto* bar = Find<CCtlProgressBar>("ExpProgress")) {
        bar->SetRange(kBarMinimum, kBarMaximum);
        bar->SetPos(kBarMinimum);
        // The percentage stands half over the fill and half over the
        // groove: white with a dark outline reads on both.
        if (CCtlLabel* text = bar->GetTextLabel()) {
            text->SetTextColour(0xFFFFFFFF);
            text->m_textEffectKind = kOutlineEffect;
            text->m_textEffectColour = 0xFF06101E;
        }
    }

    CreateGraph();
    // The experience figure is hidden and the bar shows the progress instead; OnProfileAck still
    // writes the label's text.
    screen_ui::Show(Find("Exp"), false);

    // Without a configuration or a room the pool stays empty, and the list and its paging with it.
    // Once filled, the pool must keep its order, because the rows are found by position in it.
    const CRoomState* room = CRoomState::GetInstance();
    if (const CGameConfig* config = CGameConfig::GetInstance(); config && room)
        m_pool = config->GroupSongs(room->serverIndex);
    m_musicPage = 1;
    // Rounds up, so a part-filled last page counts: 25 songs give (25 + 9) / 10 = 3 pages, 20
    // songs give 2.
    m_musicPages = std::int32_t((m_pool.size() + kRowsPerPage - 1) / kRowsPerPage);
    // An empty pool has no page to turn to.
    if (m_pool.empty())
        m_musicPage = 0;
    screen_ui::Enable(m_musicPageUp, !m_pool.empty());
    screen_ui::Enable(m_musicPageDown, !m_pool.empty());
    SetNumber("MusicPage", m_musicPage);
    SetNumber("AllMusicPage", m_musicPages);

    const SUserInfo* local = LocalPlayer();
    // Input kind 0 starts in mode 0. Any other kind, or no local player at all, starts in mode 1.
    m_mode = local && local->inputKind == 0 ? 0 : 1;
    SetTicked(m_modeButtons[0], m_mode == 0);
    SetTicked(m_modeButtons[1], m_mode != 0);
    m_level = 0;
    for (int l = 0; l < 3; ++l)
        SetTicked(m_levelButtons[l], l == 0);

    if (auto* avatar = Find<CCtlAvtShow>("AvatarShow")) {
        avatar->SetPlacement(D3DXVECTOR3(0, 0, 0), kAvatarScale);
        if (local)
            ShowAvatar(*local);
    }

    // The profile is asked for by nickname, so without a local player this request is left out.
    // The history below is asked for regardless, because the statistics wait for its answer.
    if (local) {
        CMsg profile;
        profile_msg::WritePlayerProfileReq(profile, local->nickname);
        Send(profile, true);
    }
    CMsg history;
    house_msg::WriteHouseComputerReq(history);
    Send(history, true);

    // RequestStatistics and OnPlayStatAck use these handles and the font for the grade cells. They
    // are fetched once here and kept for the dialog's life.
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
        m_gradePicture = pictures->GetPic(kGradePicture);
        m_emptyPicture = pictures->GetPic(kEmptyPicture);
    }
    if (CFontMgr* fonts = CFontMgr::GetInstance())
        m_cellFont = fonts->GetFont("SimSun", 13, 13, 0, false);
    FillSongList();
}

void CHouseComputerDlg::CreateGraph()
{
    CCtlBase* area = Find("History");
    if (!area) {
        LOG_EVENT(1, "fail to create CCtlLineGraph: no History control");
        return;
    }
    auto* graph = new CCtlLineGraph;
    // Only the size of the area is taken, starting at 0,0, since the graph is created as a child
    // of that control. An area from 40 to 340 across gives a graph 300 wide.
    const RECT rect{0, 0, area->m_rect.right - area->m_rect.left, area->m_rect.bottom - area->m_rect.top};
    if (!graph->Create(&rect, area)) {
        // The history is only a picture of the record: the desk goes on
        // without it.
        LOG_EVENT(1, "fail to create CCtlLineGraph!");
        delete graph;
        return;
    }
    // Stored only after Create succeeded, so a null m_graph is the one sign of a missing graph
    // that OnHistoryAck has to test. From here on the dialog holds a plain pointer and does not
    // delete it.
    m_graph = graph;
}

void CHouseComputerDlg::ShowAvatar(const SUserInfo& local)
{
    auto* avatar = Find<CCtlAvtShow>("AvatarShow");
    if (!avatar)
        return;
    // The archive folder is a setting shared with other code. It is kept here and put back at the
    // end, so a return added between the two calls would leave later loads looking in the avatar
    // archive.
    const std::string callers = GetArcFolder();
    SetArcFolder("Datas\\Avatar.bin");
    avatar->SetModel(CreateAvatar(local), local.sex == 1);
    avatar->SetMotion(kAvatarMotion, true);
    SetArcFolder(callers);
}

void CHouseComputerDlg::FillSongList()
{
    if (!m_musicList)
        return;
    m_musicList->Clear();
    const CSongMgr* songs = CSongMgr::GetInstance();
    const CRoomState* room = CRoomState::GetInstance();
    // One row is added per pool entry, even when no song manager can supply a title. Skipping an
    // entry would shift the rows after it and put the statistics beside the wrong songs.
    for (const std::int32_t song : m_pool) {
        SongEntry entry;
        if (songs)
            songs->GetSong(song, entry, room ? room->keyboardMode : 1);
        const std::string name = entry.TitleText();
        const std::int32_t row = m_musicList->AddItem(name.c_str());
        m_musicList->SetItemText(row, kKeyColumn, name.c_str(), 0, 0);
        m_musicList->SetItemText(row, kNameColumn, name.c_str(), 0, 0);
    }
    // The scroll range is brought up to date with the new rows before the list is moved to its
    // top.
    m_musicList->UpdateScrollRange();
    m_musicList->SetTopIndex(0);
}

// Exactly one page window is shown and enabled; the others are both hidden and disabled. The ticks
// are set from the page number, so clicking the open page's button again leaves it ticked.
void CHouseComputerDlg::ShowPage(int page)
{
    m_shownPage = page;
    for (int k = 0; k < kPages; ++k) {
        SetTicked(m_pageButtons[k], k == page);
        screen_ui::Show(m_pageWindows[k], k == page);
        screen_ui::Enable(m_pageWindows[k], k == page);
    }
}

void CHouseComputerDlg::OnPageButton(int, CCtlBase* sender, std::uint32_t)
{
    // The null test matters because a button missing from the layout is null in the array and
    // would otherwise equal a null sender.
    for (int k = 0; k < kPages; ++k)
        if (sender && sender == m_pageButtons[k])
            ShowPage(k);
}

void CHouseComputerDlg::OnCloseButton(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CHouseComputerDlg::OnMessage(CMsg& message)
{
    // Before the layout is built its controls' names may still be another
    // screen's.
    if (!IsInitialized())
        return;
    switch (message.GetID()) {
    case kMsgPlayerProfileAck: OnProfileAck(message); break;
    case kMsgPersonalInfoSaveAck: OnSaveAck(message); break;
    case kMsgHouseComputerAck: OnHistoryAck(message); break;
    case kMsgPlayStatAck: OnPlayStatAck(message); break;
    default: break;
    }
}

// An answer that cannot be read, or one with a status other than 0, changes nothing, so the boxes
// keep what they held.
void CHouseComputerDlg::OnProfileAck(CMsg& message)
{
    const SUserInfo* local = LocalPlayer();
    std::int32_t status = 0;
    profile_msg::SProfile profile;
    if (!profile_msg::ReadPlayerProfileAck(message, local ? &local->nickname : nullptr, status, profile) ||
        status != 0)
        return;
    const SUserInfo& r = profile.info;

    dialog_ui::SetBoxText(Find<CCtlEdit>("AgeEdit"), std::to_string(r.age));
    dialog_ui::SetBoxText(Find<CCtlEdit>("CityEdit"), r.city);
    dialog_ui::SetBoxText(Find<CCtlEdit>("QqEdit"), r.qqNumber);
    dialog_ui::SetBoxText(Find<CCtlEdit>("ConstellationEdit"), r.constellation);
    SetTicked(Find<CCtl3StateButton>("OpenDetail"), r.detailsPublic == 1);
    // The numbered flags are easily swapped: privacyFlag2 is the invitation switch and
    // privacyFlag1 the bill switch.
    SetTicked(Find<CCtl3StateButton>("ReceiveInvite"), r.privacyFlag2 == 1);
    SetTicked(Find<CCtl3StateButton>("ReceiveBill"), r.privacyFlag1 == 1);

    screen_ui::SetText("NickName", r.nickname);
    screen_ui::SetText("Family", r.familyName);
    screen_ui::SetText("Level", std::to_string(r.level));
    screen_ui::SetText("Exp", std::to_string(r.experience));
    screen_ui::SetText("MoneyG", std::to_string(r.gCoins));
    screen_ui::SetText("MoneyM", std::to_string(r.mCoins));
    screen_ui::SetText("Honor", std::to_string(r.charmCount));
    screen_ui::SetText("Insignia", std::to_string(profile.insignia));
    if (auto* bar = Find<CCtlProgressBar>("ExpProgress"))
        bar->SetPos(ExpBarPosition(r.level, r.experience));

    screen_ui::SetText("Performance", std::to_string(r.wins) + G("胜 ") + std::to_string(r.draws) + G("平 ") +
                                          std::to_string(r.losses) + G("负"));
    // The profile carries neither the ranking nor the privity: they are the
    // player's own record's.
    const std::int32_t rank = local ? local->leaderboardRank : 0;
    screen_ui::SetText("Rank", rank >= 1 ? std::to_string(rank) : G("排行榜外"));
    // Summed in 64 bits so that large counts cannot wrap. With 30 wins, 10 draws and 20 losses the
    // rate is 30 * 100 / 60 = 50.00%; draws count as games but not as wins.
    const std::uint64_t games = std::uint64_t(r.wins) + r.draws + r.losses;
    screen_ui::SetText("WinRate1", games == 0 ? std::string("0.00%")
                                              : G("键盘") + " " + Percent(double(r.wins) * 100 / double(games)));
    screen_ui::SetText("WinRate2", G("跳舞毯") + " 0.00%");
    screen_ui::SetText("FamilyOffer", std::to_string(r.familyContribution));
    screen_ui::SetText("Privity", std::to_string(local ? local->privity : 0));

    const std::uint64_t total = std::uint64_t(r.perfectTotal) + r.goodTotal + r.badTotal + r.missTotal;
    // The first rate is perfect and good together; the others are single counts. Totals of 60
    // perfect, 20 good, 10 bad and 10 missed give 80, 20, 10, 10 and 60 per cent in the order of
    // the labels.
    const double rates[] = {double(std::uint64_t(r.perfectTotal) + r.goodTotal), double(r.goodTotal),
                            double(r.badTotal), double(r.missTotal), double(r.perfectTotal)};
    // With no judgements at all the division is skipped and a fixed zero is shown. The total
    // passes through float, which rounds it once it exceeds 16,777,216.
    for (std::size_t i = 0; i < std::size(kRateLabels); ++i)
        screen_ui::SetText(kRateLabels[i], total == 0 ? std::string("0.00%")
                                                      : Percent(rates[i] * 100 / double(float(total))));
}

// The age is brought into range first and written back to its box; a typed 300 becomes 255 there
// and in the request. When the writer refuses the fields nothing is sent and the boxes stay as
// typed.
void CHouseComputerDlg::OnSubmit(int, CCtlBase*, std::uint32_t)
{
    const std::string age = std::to_string(ClampedAge(dialog_ui::BoxText(Find<CCtlEdit>("AgeEdit"))));
    // The box shows the age that is saved.
    dialog_ui::SetBoxText(Find<CCtlEdit>("AgeEdit"), age);
    CMsg request;
    if (WriteDetailsSaveReq(request, IsTicked("ReceiveBill"), IsTicked("ReceiveInvite"), IsTicked("OpenDetail"), age,
                            dialog_ui::BoxText(Find<CCtlEdit>("CityEdit")),
                            dialog_ui::BoxText(Find<CCtlEdit>("QqEdit")),
                            dialog_ui::BoxText(Find<CCtlEdit>("ConstellationEdit"))))
        Send(request, true);
}

void CHouseComputerDlg::OnSaveAck(CMsg& message)
{
    std::int32_t result = 0;
    if (!profile_msg::ReadPersonalInfoSaveAck(message, result))
        return;
    // Only 0 means saved. The boxes are left alone in both cases, so after a failure the player
    // can correct the entries and submit again.
    screen_ui::ShowBox(kCloseOnlyBox, result == 0 ? G("个人信息保存成功") : G("个人信息保存失败，请检查输入是否正确"));
}

void CHouseComputerDlg::OnHistoryAck(CMsg& message)
{
    std::int32_t result = 0;
    house_msg::History history{};
    if (!house_msg::ReadHouseComputerAck(message, result, history))
        return;
    if (result == 0 && m_graph) {
        const house_msg::History values = house_msg::GraphValues(history);
        // The graph's array must have room for every value of a History, as the copy does not
        // check its length.
        std::copy(values.begin(), values.end(), m_graph->m_values);
    }
    // Runs even when the result reports a failure or there is no graph, because opening the dialog
    // sends no other statistics request.
    RequestStatistics();
}

void CHouseComputerDlg::RequestStatistics()
{
    if (m_musicList)
        for (std::int32_t row = 0; row < m_musicList->GetRowCount(); ++row) {
            // Clears the figures but not the key and name columns before it. An answer fills only
            // the rows of the songs it names, so without this the others would go on showing the
            // previous mode's or level's figures.
            for (int column = kCountsColumn; column <= kGradeColumn; ++column) {
                m_musicList->SetItemText(row, column, "", 0, 0);
                m_musicList->SetCellPicture(row, column, 0);
            }
            m_musicList->SetCellPicture(row, kGradeColumn, m_emptyPicture);
        }
    screen_ui::SetText("SongRate", "");
    // Parts of an earlier answer may already have been counted without its last part arriving;
    // counting has to start again with the new request.
    m_playedSongs = 0;
    CMsg request;
    house_msg::WritePlayStatReq(request, m_mode, m_level);
    Send(request, true);
}

std::int32_t CHouseComputerDlg::RowOfSong(std::uint32_t songIndex) const
{
    // Both sides are compared as 64-bit numbers, so an unsigned index of 4294967295 does not match
    // a pool value of -1. If a song stands in the pool twice, the first row is the one found.
    const auto at = std::find(m_pool.begin(), m_pool.end(), std::int64_t(songIndex));
    return at == m_pool.end() ? -1 : std::int32_t(at - m_pool.begin());
}

void CHouseComputerDlg::OnPlayStatAck(CMsg& message)
{
    house_msg::SPlayStatPart part;
    // Drops parts for a mode or level other than the one selected now, as can arrive when the
    // player switches before an answer is complete.
    if (!house_msg::ReadPlayStatAck(message, part) || part.mode != m_mode || part.level != m_level)
        return;
    for (const house_msg::SPlayStat& stat : part.records) {
        // Rows are the pool's songs in its order, so two songs of one name
        // each keep their own row.
        const std::int32_t row = RowOfSong(stat.songIndex);
        if (row < 0)
            continue;
        // Counted before the list is tested, so the share of played songs is right even without a
        // list control. Songs outside the pool have been skipped already and do not count.
        ++m_playedSongs;
        if (!m_musicList)
            continue;
        m_musicList->SetItemText(row, kCountsColumn, house_msg::CountsCell(stat).c_str(), 0, 0);
        m_musicList->SetItemText(row, kRateColumn, house_msg::RateCell(stat).c_str(), 0, 0);
        m_musicList->SetItemText(row, kShownColumn, std::to_string(stat.shown).c_str(), 0, 0);
        const std::string grade = house_msg::GradeText(house_msg::HitRate(stat));
        m_musicList->SetItemText(row, kGradeColumn, grade.c_str(), m_cellFont, 0);
        // A grade without text is shown by the grade picture instead. Otherwise 0 removes the
        // empty picture that RequestStatistics put in the cell.
        m_musicList->SetCellPicture(row, kGradeColumn, grade.empty() ? m_gradePicture : 0);
    }
    if (part.more)
        return;
    screen_ui::SetText("TotalSong", std::to_string(m_pool.size()));
    // Written after the last part only, when the count covers all parts: 30 and 12 pool songs in
    // two parts give 42 against the pool's size.
    screen_ui::SetText("SongRate", house_msg::SongRateText(m_playedSongs, m_pool.size()));
    m_playedSongs = 0;
}

void CHouseComputerDlg::OnModeButton(int, CCtlBase* sender, std::uint32_t)
{
    for (std::uint8_t m = 0; m < 2; ++m) {
        if (!sender || sender != m_modeButtons[m])
            continue;
        // Both ticks are set outright, so a click on the button already active cannot leave the
        // pair without a tick.
        SetTicked(m_modeButtons[m], true);
        SetTicked(m_modeButtons[1 - m], false);
        // A new request is sent only for a real change; repeating the same choice keeps the
        // figures on screen.
        if (m_mode != m) {
            m_mode = m;
            RequestStatistics();
        }
    }
}

void CHouseComputerDlg::OnLevelButton(int, CCtlBase* sender, std::uint32_t)
{
    for (std::uint8_t l = 0; l < 3; ++l) {
        if (!sender || sender != m_levelButtons[l])
            continue;
        // Sets all three ticks from the chosen level, so exactly one stays on whichever button was
        // clicked.
        for (int other = 0; other < 3; ++other)
            SetTicked(m_levelButtons[other], other == l);
        if (m_level != l) {
            m_level = l;
            RequestStatistics();
        }
    }
}

void CHouseComputerDlg::OnMusicPageButton(int, CCtlBase* sender, std::uint32_t)
{
    if (m_musicPages <= 0 || !sender)
        return;
    // Turning past either end wraps round: with 3 pages, down from page 3 goes to 1 and up from
    // page 1 goes to 3.
    if (sender == m_musicPageDown)
        m_musicPage = m_musicPage >= m_musicPages ? 1 : m_musicPage + 1;
    else if (sender == m_musicPageUp)
        m_musicPage = m_musicPage <= 1 ? m_musicPages : m_musicPage - 1;
    else
        return;
    ShowMusicPage();
}

void CHouseComputerDlg::ShowMusicPage()
{
    // Pages count from 1 and rows from 0, so page 3 starts at row (3 - 1) * 10 = 20.
    if (m_musicList)
        m_musicList->SetTopIndex((m_musicPage - 1) * kRowsPerPage);
    SetNumber("MusicPage", m_musicPage);
}
