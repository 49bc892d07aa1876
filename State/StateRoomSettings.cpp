// The room's settings on screen (song, speed, difficulty, scene, mode, hit
// effect, teams), the changes the players make themselves, the host's
// checks before a start, the start requests and their answers, and the
// return from the song.
#include "State/StateRoom.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/QelUIMgr.h"
#include "State/RoomScene.h"
#include "System/GameConfig.h"
#include "System/LogMgr.h"
#include "dialogs/MusicSelDlg.h"
#include "game/GameMsg.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/StateId.h"
#include "game/msg/RoomMsg.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

using screen_ui::Find;

// A picture the installation lacks leaves the layout's own.
void ShowPicture(CCtlBase* control, TextureHandle picture)
{
    if (picture)
        screen_ui::SetPicture(control, picture);
}

// Indexed by team number: 0 is no team, 1 to 3 are A, B and C. SetTeam looks a name up by number
// and OnTeamButton turns a name back into the number it sends, so reordering the names would
// change which team a click asks for.
const char* const kTeamButtons[4] = {"teamFreedom", "teamA", "teamB", "teamC"};
// The text effect of a name tag in a team's colour.
constexpr std::int32_t kTagEffect = 3;

using screen_ui::Show;

// The control named by the prefix and the number ("close" 3: "close3").
CCtlBase* Numbered(const char* prefix, int n) { return Find(prefix + std::to_string(n)); }

using screen_ui::SetText;

void SetPressed(const char* name, bool pressed)
{
    if (auto* button = Find<CCtl3StateButton>(name))
        button->SetTicked(pressed);
}

// One decimal is kept, so a factor of 1.25 loses its last digit. snprintf cuts the text to what
// the buffer holds, 15 characters and the end mark.
std::string SpeedText(std::uint8_t index)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", double(SongSpeedFactor(index)));
    return text;
}

CRoomState* Room() { return CRoomState::GetInstance(); }

} // namespace

// With show time on, a start needs every dancer without a team. Otherwise the three team counts
// must equal a row of the table exactly, or all be zero with somebody there. StartFree treats -1
// as a refusal.
int CStateRoom::FreeTeamMode(int none, int a, int b, int c, bool showTime)
{
    if (showTime)
        return a == 0 && b == 0 && c == 0 && none > 0 ? 0 : -1;
    // The columns are the dancers in A, B and C and the mode that results: 3 for three pairs, 1
    // for two pairs, 2 for two trios. Counts of 3, 0, 3 reach the last row and give 2; 2, 2, 1
    // match no row and, not being all zero, end at -1. A row matches whatever `none` is.
    static constexpr int kRows[7][4] = {{2, 2, 2, 3}, {2, 2, 0, 1}, {2, 0, 2, 1}, {0, 2, 2, 1},
                                        {0, 3, 3, 2}, {3, 3, 0, 2}, {3, 0, 3, 2}};
    for (const auto& row : kRows)
        if (a == row[0] && b == row[1] && c == row[2])
            return row[3];
    return a == 0 && b == 0 && c == 0 && none > 0 ? 0 : -1;
}

// Draws from the room state and sends nothing, so it can run again at any time; OnReturnRoomAck
// does so after a song. Calling the song handler directly works because that handler reads no
// message.
void CStateRoom::ShowSettings()
{
    const CRoomState* room = Room();
    if (!room)
        return;
    ShowRoomMode(room->roomMode, room->subMode, room->modeRule);
    SetScene(room->sceneId, room->sceneOption != 0);
    ShowHitEffect(room->noteSkin);
    OnMusicChangeBC();
    SetPressed("teamFreedom", true);
}

void CStateRoom::ShowSpeed()
{
    if (const CRoomState* room = Room())
        SetText("songspeed", SpeedText(room->speedIndex));
}

void CStateRoom::OnMusicChangeBC()
{
    const CRoomState* room = Room();
    if (!room)
        return;
    ShowSpeed();
    // The result of GetSong is not looked at. Without a song manager the labels below are filled
    // from this default-made entry.
    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
    SetText("songname", song.TitleText());
    // The difficulty indexes an array, so a value past its end falls back to level 0 instead of
    // reading beyond it.
    const std::size_t difficulty = room->difficulty < song.level.size() ? room->difficulty : 0;
    if (auto* number = Find<CCtlLabel>("songid"))
        number->SetNumber(std::uint16_t(song.level[difficulty]));
    CCtlBase* level = Find("songlevel");
    // The picture list has a length of its own and needs its own bound. An empty list is skipped
    // because even the fallback index 0 would lie outside it.
    if (!m_difficultyPictures.empty())
        ShowPicture(level, m_difficultyPictures[room->difficulty < m_difficultyPictures.size()
                                                               ? room->difficulty
                                                               : 0]);
    // A chosen difficulty class means a random song: the level picture is hidden, the class text
    // replaces the title and the number is blanked. This has to follow the song's own labels,
    // since it overwrites them.
    Show(level, room->difficultyClass == kNoDifficultyClass);
    if (room->difficultyClass < kDifficultyClassCount) {
        SetText("songname", std::string(RandomDifficultyText(room->difficultyClass, room->roomMode == 1)));
        SetText("songid", "");
    }
}

void CStateRoom::SetScene(std::uint32_t scene, bool random)
{
    // Everything is hidden first, so whichever way the method ends at most one scene picture
    // shows. A random scene returns before the range check, and its real number stays off the
    // screen.
    for (int i = 0; i < kScenes; ++i)
        Show(Numbered("scene", i), false);
    Show(Find("randomscene"), random);
    if (random)
        return;
    // A scene the pictures do not have shows none.
    if (scene >= std::uint32_t(kScenes)) {
        LOG_EVENT(2, ("SetScene: scene " + std::to_string(scene) + " out of range").c_str());
        return;
    }
    Show(Numbered("scene", int(scene)), true);
}

void CStateRoom::ClearTeamButtons()
{
    for (const char* name : kTeamButtons)
        SetPressed(name, false);
}

// Only presses a button and releases none, so callers run ClearTeamButtons first or two teams
// would look chosen. A number of 4 or more is logged and leaves the buttons as they are.
void CStateRoom::SetTeam(std::uint32_t team)
{
    if (team >= 4) {
        LOG_EVENT(2, ("SetTeam: team " + std::to_string(team) + " out of range").c_str());
        return;
    }
    SetPressed(kTeamButtons[team], true);
}

void CStateRoom::ShowRoomMode(std::uint8_t mode, std::uint8_t subMode, std::uint8_t showTime)
{
    for (int i = 1; i <= 7; ++i)
        Show(Numbered("model", i), false);
    // The index counts from 0 and the controls from 1: index 0 shows "model1" and 6 shows
    // "model7". Anything outside that range leaves all seven hidden.
    const std::int32_t index = GameModeIndex(mode, subMode, showTime);
    if (index >= 0 && index < 7)
        Show(Numbered("model", index + 1), true);
}

void CStateRoom::ShowHitEffect(std::uint32_t index)
{
    // The controls are numbered from 1 and the index from 0, so index 8 shows "hiteft9". An index
    // past the last effect still sets the name text but shows no picture.
    for (int i = 1; i <= kHitEffects; ++i)
        Show(Numbered("hiteft", i), false);
    SetText("hiteftname", std::string(HitEffectName(index)));
    if (index < std::uint32_t(kHitEffects))
        Show(Numbered("hiteft", int(index) + 1), true);
}

void CStateRoom::EnableTeamButtons()
{
    const CRoomState* room = Room();
    for (const char* name : kTeamButtons)
        if (CCtlBase* button = Find(name))
            button->SetEnabled(room && !room->IsShowTime());
}

// Asks for the drawn scene without touching the room state here; the room's scene option goes back
// to the server unchanged with it.
void CStateRoom::SendRandomScene()
{
    CRoomState* room = Room();
    const CGameConfig* config = CGameConfig::GetInstance();
    if (!room || !config)
        return;
    std::int32_t scene = 0;
    // No scene list for the group: the scene stays as it is.
    if (config->DrawScene(room->serverIndex, scene))
    {
        CMsg request;
        room_msg::WriteSceneChangeReq(request, std::uint32_t(scene), room->sceneOption);
        Send(request, true);
    }
}

void CStateRoom::OnSpeedClick(int step)
{
    CRoomState* room = Room();
    if (!room)
        return;
    const int count = int(kSongSpeedCount);
    // An index outside the table counts as 0 before the step. Adding the count keeps the sum from
    // going negative, since % keeps the sign in C++: from 0 a step of -1 gives count - 1, and from
    // count - 1 a step of 1 gives 0.
    const int next = ((room->speedIndex < count ? room->speedIndex : 0) + step + count) % count;
    // When the host sets the speed, the host's click changes it for the room and is sent, and
    // another player's click does nothing. Otherwise the change belongs to this player: it is
    // shown at once, flagged as set locally and not sent.
    if (room->hostSetsSpeed == 1 && IsHost()) {
        room->speedIndex = std::uint8_t(next);
        CMsg request;
        room_msg::WriteSpeedChangeReq(request, room->musicId, room->difficulty, room->speedIndex);
        Send(request, true);
    } else if (room->hostSetsSpeed == 0) {
        room->speedIndex = std::uint8_t(next);
        ShowSpeed();
        room->speedSetLocally = 1;
    }
}

// The choice is kept in the room state and shown from there; this click sends no request.
void CStateRoom::OnHitEffectClick(int step)
{
    CRoomState* room = Room();
    if (!room)
        return;
    room->noteSkin = std::uint32_t(StepHitEffect(room->noteSkin, step));
    ShowHitEffect(room->noteSkin);
}

void CStateRoom::OnTeamButton(int, CCtlBase* sender, std::uint32_t)
{
    if (!sender || m_form.match)
        return;
    // All four buttons share this handler, so the sender's name tells the team. The buttons change
    // at once without waiting for the server; when the broadcast for the local seat arrives,
    // OnTeamChangeBC sets them again from its answer.
    for (std::uint32_t team = 0; team < 4; ++team)
        if (sender->GetName() == kTeamButtons[team]) {
            ClearTeamButtons();
            CMsg request;
            room_msg::WriteTeamChangeReq(request, team);
            Send(request, true);
            SetTeam(team);
            return;
        }
}

void CStateRoom::OnSongSelectClick()
{
    // While the slot is filled a second click does nothing; a new dialog would overwrite the
    // pointer to the open one.
    if (!IsHost() || m_dialogs[kMusicSelDlg])
        return;
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->PauseBgm(true);
    m_dialogs[kMusicSelDlg] = new CMusicSelDlg;
}

void CStateRoom::Refuse(const char* utf8) { screen_ui::ShowBox(1, gbk::FromUtf8(utf8)); }

// Only the host gets past the first check, and not while a screen change is already pending. The
// room mode then picks the method that checks the teams and sends its own kind of request.
void CStateRoom::OnStartButtonClick()
{
    const CRoomState* room = Room();
    if (!room || !IsHost() || m_change.IsPending())
        return;
    switch (room->roomMode) {
    case 0: StartFree(); break;
    case 1: StartPk(); break;
    case 2: StartCouple(); break;
    default:
        // The modes the room may show but no start request serves.
        Refuse("这个模式还不能开始游戏");
        break;
    }
}

bool CStateRoom::StartFree()
{
    const CRoomState* room = Room();
    int counts[4] = {};
    // A team number above 3 is counted as no team, which also keeps the index inside the array.
    for (int seat = 0; seat < kDancerSeats; ++seat)
        if (const SUserInfo* dancer = Occupant(seat))
            ++counts[dancer->team < 4 ? dancer->team : 0];
    const bool showTime = room->IsShowTime();
    const int mode = FreeTeamMode(counts[0], counts[1], counts[2], counts[3], showTime);
    if (mode < 0) {
        Refuse(showTime && (counts[1] || counts[2] || counts[3]) ? "ShowTime模式不能组队游戏，请检查组队情况"
                                                                 : "VS模式无法开局,请检查组队是否正确！");
        return false;
    }
    // Stored before the request goes out. OnGameStartAck works the value out again from the seats
    // as they are when the answer comes.
    if (CRoomState* state = Room())
        state->startValue = std::uint32_t(mode);
    CMsg request;
    room_msg::WriteGameStartReq(request);
    return Send(request, true);
}

// Needs two teams of equal size, 2 against 2 or 3 against 3. It picks the songs, sorts the dancers
// into two groups by team, puts a random member first in each and sends the seats group by group.
// Every refusal returns before anything is sent.
bool CStateRoom::StartPk()
{
    const CRoomState* room = Room();
    const int n = room->CountOccupiedSeats();
    if (n != 4 && n != 6) {
        Refuse("2v2或者3v3,请检查参加人数!");
        return false;
    }
    std::array<std::uint32_t, CRoomState::kPkSongs> chosen{};
    // Too few songs for the match, or no song list for the input mode.
    if (!room->PickPkSongs(n, chosen)) {
        Refuse("2v2或者3v3,请检查参加人数!");
        return false;
    }
    std::vector<std::uint8_t> groups[2];
    std::uint8_t teams[2] = {0, 0};
    int seen = 0;
    const char* const kGroupText = "男女PK模式下同组性别必须相同！";
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* dancer = Occupant(seat);
        if (!dancer)
            continue;
        // Groups are numbered in the order their teams first turn up, with teams[g] holding the
        // team number. Seats with teams 3, 1, 3, 1 make group 0 team 3 and group 1 team 1. A third
        // team finds both places taken and is refused.
        int g = -1;
        for (int i = 0; i < seen; ++i)
            if (teams[i] == dancer->team)
                g = i;
        if (g < 0) {
            if (seen == 2) {
                Refuse(kGroupText);
                return false;
            }
            teams[seen] = dancer->team;
            g = seen++;
        }
        // Checked before the seat is added, so a group never grows past half the dancers: with
        // four dancers, the third one of the same team is refused.
        if (int(groups[g].size()) >= n / 2) {
            Refuse(kGroupText);
            return false;
        }
        groups[g].push_back(std::uint8_t(seat));
    }
    // Catches what the loop lets through: dancers with no team, who form a group under number 0,
    // and groups left short because fewer dancers were found than were counted.
    if (int(groups[0].size()) != n / 2 || int(groups[1].size()) != n / 2 || teams[0] == 0 || teams[1] == 0) {
        Refuse(kGroupText);
        return false;
    }
    // Swaps a random member to the front. The size cannot be zero here, as the check above made it
    // 2 or 3, so the remainder is defined.
    for (auto& group : groups) {
        const std::size_t r = std::size_t(unsigned(std::rand())) % group.size();
        std::swap(group[0], group[r]);
    }
    // Group 0's seats come first, then group 1's, and unused places keep 0xFF. Groups {0, 2} and
    // {1, 3} give 0, 2, 1, 3, 0xFF, 0xFF.
    std::array<std::uint8_t, room_msg::kDancers> positions{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::size_t at = 0;
    for (const auto& group : groups)
        for (const std::uint8_t seat : group)
            positions[at++] = seat;
    std::array<std::uint32_t, room_msg::kMatchSongs> songs{};
    // The loop runs to the length of the request's array, so the room's list of picked songs must
    // be at least that long.
    for (std::size_t k = 0; k < songs.size(); ++k)
        songs[k] = chosen[k];
    CMsg request;
    room_msg::WriteGameStartTeamReq(request, songs, positions, room->difficultyClass);
    return Send(request, true);
}

// Each of teams 1 to 3 must be empty or hold exactly one man and one woman. An odd number of
// players or a dancer without a team is refused, and the first breach ends the check.
bool CStateRoom::StartCouple()
{
    const CRoomState* room = Room();
    const char* const kCoupleText = "情侣模式组队不正确!";
    if (room->CountOccupiedSeats() % 2 != 0) {
        Refuse(kCoupleText);
        return false;
    }
    int men[4] = {}, women[4] = {};
    for (int seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* dancer = Occupant(seat);
        if (!dancer)
            continue;
        if (dancer->team == 0) {
            Refuse(kCoupleText);
            return false;
        }
        // The count arrays have four entries, so a higher team number must not reach them.
        if (dancer->team > 3)
            continue;
        int& count = dancer->sex == 1 ? men[dancer->team] : women[dancer->team];
        if (++count > 1) {
            Refuse(kCoupleText);
            return false;
        }
    }
    // No count exceeds 1 by now, so equal counts mean a full couple or an empty team. One man
    // alone in team 2 gives 1 against 0 and is refused.
    for (int team = 1; team <= 3; ++team)
        if (men[team] != women[team]) {
            Refuse(kCoupleText);
            return false;
        }
    CMsg request;
    room_msg::WriteGameStartExReq(request);
    return Send(request, true);
}

// Presses "start" again, the reverse of what StartSong does on an accepted start. A status without
// a text of its own opens an empty box; OnGameStartTeamAck passes -1 to get that one.
void CStateRoom::ShowStartError(std::int32_t status)
{
    SetPressed("start", true);
    switch (status) {
    case 1: Refuse("无法开局,有人尚未准备!"); break;
    case 2: Refuse("无法开局,请检查组队情况!"); break;
    case 3: Refuse("无法开局,组队模式下必须使用相同的游戏设备!"); break;
    default: screen_ui::ShowBox(1, {}); break;
    }
}

void CStateRoom::OnTipAck(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::string tip;
    if (!in.ReadCString(tip, CMsg::kBufferSize))
        return;
    // Only the label is converted from UTF-8. The tip is appended as received, so it has to be in
    // the client's GBK text already.
    m_chat.AddChatLine(CScreenChat::kAllPane, gbk::FromUtf8("小贴士:") + tip, 0xFFFFFF00);
}

void CStateRoom::OnTeamChangeBC(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    const std::uint8_t seat = game_msg::U8(in);
    const std::uint8_t team = game_msg::U8(in);
    const CRoomState* room = Room();
    // Both bytes are read before the reader is asked whether they were there, so nothing may use
    // them above this check.
    if (!in.Ok() || !room)
        return;
    // The buttons show the local player's own team, and this comes before the dancer check so that
    // it holds for any local seat. Seats from 6 up then stop, as the marks and tags below belong
    // to dancers.
    if (seat == room->localSeat) {
        ClearTeamButtons();
        SetTeam(team);
    }
    if (seat >= kDancerSeats)
        return;
    ShowPicture(Numbered("AvatarName", seat), m_teamPictures[team < 4 ? team : 0]);
    // The figure's name tag takes the team's colour.
    if (m_scene) {
        const CRoomScene::SNameTag& tag = m_scene->GetTag(seat);
        for (CCtlLabel* label : {tag.name, tag.level})
            if (label) {
                label->SetTextColour(TeamColor(team));
                label->m_textEffectKind = kTagEffect;
            }
    }
}

void CStateRoom::OnModeChangeBC(CMsg& message)
{
    ByteReader in = game_msg::PayloadOf(message);
    std::uint8_t mode = game_msg::U8(in);
    const std::uint8_t subMode = game_msg::U8(in);
    // Read only to step over this byte; the show-time byte comes after it.
    game_msg::U8(in);
    std::uint8_t showTime = game_msg::U8(in);
    if (!in.Ok())
        return;
    // Mode 4 in the message stands for mode 0 with show time on, and is rewritten before the
    // buttons and the mode picture are chosen.
    if (mode == 4) {
        mode = 0;
        showTime = 1;
    }
    for (const char* name : kTeamButtons)
        if (CCtlBase* button = Find(name))
            button->SetEnabled(showTime != 1);
    ShowRoomMode(mode, subMode, showTime);
}

void CStateRoom::OnGameStartAck(CMsg& message, bool ex)
{
    const room_msg::GameStartAck ack = room_msg::ReadGameStartAck(message);
    if (!ack.complete) {
        LOG_EVENT(2, "GameStartAck: cut short");
        return;
    }
    if (ack.status != 0) {
        ShowStartError(ack.status);
        return;
    }
    CRoomState* room = Room();
    const SUserInfo* me = Occupant(room->localSeat);
    // The answer carries a chart header by input kind, and the local player's kind selects it.
    // With no occupant in the local seat, kind 0 is used.
    room->KeepChartHeader(ack.HeaderFor(me ? me->inputKind : 0));
    // Players other than the host never ran StartFree, so the mode is derived here from the seats.
    // Three pairs are tested first, then exactly two pairs, then two trios: 3, 0, 3 gives 2. Any
    // other split gives 0. An `ex` answer leaves the stored value alone.
    if (!ex) {
        int counts[4] = {};
        for (int seat = 0; seat < kDancerSeats; ++seat)
            if (const SUserInfo* dancer = Occupant(seat))
                ++counts[dancer->team < 4 ? dancer->team : 0];
        const int a = counts[1], b = counts[2], c = counts[3];
        int mode = 0;
        if (a == 2 && b == 2 && c == 2)
            mode = 3;
        else if ((a == 2) + (b == 2) + (c == 2) == 2)
            mode = 1;
        else if ((a == 3 && (b == 3 || c == 3)) || (b == 3 && c == 3))
            mode = 2;
        room->startValue = std::uint32_t(mode);
    }
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopBgm();
    StartSong(kStateGameplay);
    room->TakeDancerCopies();
}

void CStateRoom::OnGameStartTeamAck(CMsg& message)
{
    const room_msg::GameStartTeamAck ack = room_msg::ReadGameStartTeamAck(message);
    if (ack.complete && ack.status != 0) {
        ShowStartError(ack.status);
        return;
    }
    // More headers than a match has songs, or an answer cut short: a start
    // that cannot be played.
    if (!ack.complete) {
        LOG_EVENT(2, "GameStartTeamAck: refused, too many chart headers or cut short");
        ShowStartError(-1);
        return;
    }
    StartSong(kStateGameplay);
    CRoomState* room = Room();
    std::array<std::uint32_t, CRoomState::kPkSongs> songs{};
    std::array<std::uint8_t, kDancerSeats> positions{};
    for (std::size_t k = 0; k < songs.size(); ++k)
        songs[k] = ack.songs[k];
    for (std::size_t k = 0; k < positions.size(); ++k)
        positions[k] = ack.positions[k];
    room->ApplyTeamStart(ack.headers, songs, positions, ack.difficulty);
    // Read after ApplyTeamStart, so it notes the host's seat as that call leaves it.
    m_hostSeen = room->hostSeat;
    room->TakeDancerCopies();
}

// The start button is released only once the change has been accepted; a refused change leaves it
// pressed.
bool CStateRoom::StartSong(std::int32_t screen)
{
    if (!m_change.Request(screen, gbk::FromUtf8("游戏开始……"), false))
        return false;
    SetPressed("start", false);
    return true;
}

void CStateRoom::OnReturnRoomAck()
{
    CRoomState* room = Room();
    if (!room)
        return;
    if (room->roomNumber < 0) {
        LeaveToLobby();
        return;
    }
    // The actors are built before the seats are refreshed and before the walk states are applied
    // to them. ShowSettings closes the method, so it draws the room state as all the steps above
    // leave it.
    if (m_scene)
        m_scene->BuildActors();
    RefreshSeats();
    // Drawing the next random scene and song falls to the host alone; if every client did it, each
    // would draw a different one.
    if (IsHost() && room->sceneOption)
        SendRandomScene();
    EnableTeamButtons();
    if (IsHost() && room->difficultyClass != kNoDifficultyClass)
        room->PickRandomSong(room->roomMode, room->subMode, room->modeRule);
    if (m_scene)
        m_scene->ApplyAllWalkStates();
    ShowSettings();
}
