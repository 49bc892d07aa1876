// The song choice as a whole: its controls, its settings (game mode,
// formation, scene, onlookers), OK and the play-list answers. The song list
// half is in MusicSelList.cpp.
#include "dialogs/MusicSelDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "Lerko/Msg.h"
#include "System/ArcFile.h"
#include "System/GameConfig.h"
#include "System/UIPicMgr.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/DialogMsg.h"
#include "dialogs/MusicSelShared.h"
#include "game/GameNetHandler.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/msg/RoomMsg.h"
#include "sound/SoundPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using screen_ui::Find;
using namespace music_sel;

// Copies the room's settings into members. The arrows change these copies only and ApplySettings
// carries them out, so a cancel leaves the room's mode, scene and formation as they were.
CMusicSelDlg::CMusicSelDlg()
{
    m_enabled[kFade] = m_enabled[kRotation] = m_enabled[kScale] = true;
    const CRoomState* room = CRoomState::GetInstance();
    const CGameConfig* config = CGameConfig::GetInstance();
    if (room) {
        m_group = room->serverIndex;
        m_roomMode = room->roomMode;
        m_subMode = room->subMode;
        m_rule = room->modeRule;
        m_gameMode = room->gameModeIndex;
        m_sceneId = std::int32_t(room->sceneId);
        m_randomScene = room->sceneOption;
        m_formation = std::int32_t(room->roomOption);
        m_randomFormation = room->optionFlag;
        m_tab = room->rememberedTab;
        m_pageStart = room->rememberedPageStart;
    }
    // Comes after the room's block because m_group selects the lists. Without a config the lists
    // stay empty and both counts below are 0.
    if (config) {
        m_groupSongs = config->GroupSongs(m_group);
        m_scenes = config->GroupScenes(m_group);
        m_allowed = config->GroupDifficulties(m_group);
    }
    m_groupSongCount = std::int32_t(m_groupSongs.size());
    m_sceneCount = std::int32_t(m_scenes.size());
    m_preview = std::make_unique<CSoundPlayer>();
}

CMusicSelDlg::~CMusicSelDlg()
{
    // The preview has to stop while its player still exists; the reset follows.
    StopPreview();
    m_preview.reset();
    ReleasePictures(m_icon, m_label);
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance()) {
        // The play-list menus call back into the dialog: a menu still open
        // must not outlive it.
        ui->CreatePopMenu(nullptr);
        ui->HidePopMenu();
        ui->CloseDialogScreen();
    }
}

void CMusicSelDlg::Initialize()
{
    // The layout must be loaded before any control or effect can be looked up by name below.
    dialog_ui::CreateModalScreen(kLayout);
    m_closed = false;
    {
        FolderScope folders("Datas\\UI.bin", "RoomDlg\\");
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance()) {
            pictures->GetPic("RoomDlg\\MusicSelDlgDisk.an", &m_diskFrames);
            pictures->GetPic("RoomDlg\\MusicType.an");
        }
    }
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        m_spin = dynamic_cast<CEftCircumgyrate*>(ui->FindEffect("Cirwin"));

    // Binds a handler to the control of that name and returns the control. A name the layout lacks
    // gives null and binds nothing, which is why the members set from it may be null.
    const auto click = [this](const char* name, void (CMusicSelDlg::*handler)(int, CCtlBase*, std::uint32_t)) {
        CCtlBase* control = Find(name);
        if (control)
            control->GetClickList().Add(MakeDelegate(this, handler));
        return control;
    };
    click("close", &CMusicSelDlg::OnCancel);
    m_closeControl = click("cancel", &CMusicSelDlg::OnCancel);
    m_ok = click("ok", &CMusicSelDlg::ApplySettings);
    // Both arrows of a pair share one handler, which tells them apart by the sender's name.
    // Renaming a control in the layout therefore also changes which way it steps.
    for (const char* name : {"teammodepre", "teammodenext"})
        click(name, &CMusicSelDlg::OnGameMode);
    for (const char* name : {"dancemodepre", "dancemodenext"})
        click(name, &CMusicSelDlg::OnFormation);
    // A group without scenes has none to step through: the room keeps its
    // scene.
    for (const char* name : {"scenepre", "scenenext"})
        SetEnabled(click(name, &CMusicSelDlg::OnScene), m_sceneCount > 0);
    for (const char* name : {"lookernumpre", "lookernumnext"})
        click(name, &CMusicSelDlg::OnLookers);
    // Control names count from 1 and indexes from 0: index 0 is "teammode1".
    for (int k = 0; k < kGameModes; ++k)
        m_modePictures[std::size_t(k)] = Find("teammode" + std::to_string(k + 1));
    // One picture more than there are formations: index kFormations is the picture of the random
    // choice.
    for (int k = 0; k <= kFormations; ++k)
        m_formationPictures[std::size_t(k)] = Find("formation" + std::to_string(k + 1));
    m_scenePicture = Find<CCtlStatic>("scenebigpic");
    m_sceneName = Find<CCtlLabel>("scenename");
    m_lookerNumber = Find<CCtlLabel>("lookernum");

    InitSongList();
    InitSettings();
    // Sent after the controls are bound, since the answer, handled in OnMessage, fills the list
    // and the page label.
    SendSongListReq();
    ShowPageLabel();
}

void CMusicSelDlg::OnCancel(int, CCtlBase*, std::uint32_t) { StartClose(); }

void CMusicSelDlg::InitSettings()
{
    // Game mode.
    for (CCtlBase* picture : m_modePictures)
        SetShown(picture, false);
    // The index is worked out from the three mode values, and one outside the table becomes 0 so
    // that it can select a picture. The mode values themselves are not touched here; they change
    // when an arrow is pressed.
    const std::int32_t mode = GameModeIndex(m_roomMode, m_subMode, m_rule);
    m_gameMode = mode >= 0 && mode < kGameModes ? mode : 0;
    SetShown(m_modePictures[std::size_t(m_gameMode)], true);

    // Formation.
    m_formationChoice = m_randomFormation ? kFormations : m_formation;
    // Valid choices run from 0 to kFormations, the last meaning random. Anything else would index
    // past the pictures.
    if (m_formationChoice < 0 || m_formationChoice > kFormations)
        m_formationChoice = 0;
    ShowFormation();

    // Scene.
    if (m_randomScene == 0) {
        // If the room's scene is not in the group's list, m_sceneChoice keeps the value it had,
        // while m_sceneId stays the room's and is what ShowScene displays.
        for (std::int32_t k = 0; k < m_sceneCount; ++k)
            if (m_scenes[std::size_t(k)] == m_sceneId) {
                m_sceneChoice = k;
                break;
            }
    } else {
        // One position past the last scene stands for random; OnScene counts the same way.
        m_sceneChoice = m_sceneCount;
    }
    ShowScene();

    // Onlookers: the seats the host closed admit nobody.
    m_lookerLimit = kMaxLookers;
    // Only the seats behind the dancers' count. With two of them closed the limit starts at
    // kMaxLookers - 2; without a room it starts at kMaxLookers.
    if (const CRoomState* room = CRoomState::GetInstance())
        for (int seat = CRoomState::kDancerSeats; seat < CRoomState::kSeats; ++seat)
            if (room->seatStates[std::size_t(seat)] == CRoomState::kSeatClosed)
                --m_lookerLimit;
    if (m_lookerNumber)
        m_lookerNumber->SetNumber(m_lookerLimit);
}

void CMusicSelDlg::ShowFormation()
{
    // Hiding them all first leaves exactly one visible, whichever was shown before.
    for (CCtlBase* picture : m_formationPictures)
        SetShown(picture, false);
    SetShown(m_formationPictures[std::size_t(m_formationChoice)], true);
}

void CMusicSelDlg::ShowScene()
{
    // Lasts to the end of the function, so that both SetBackground calls below run inside it.
    FolderScope folders("Datas\\UI.bin", "RoomDlg\\");
    // Goes by the flag and not by m_sceneId, which holds a concrete scene even while random is
    // chosen.
    if (m_randomScene) {
        if (m_scenePicture)
            m_scenePicture->SetBackground("randomscene.an", nullptr);
        SetText(m_sceneName, std::string(kRandomSceneName));
        return;
    }
    char name[40];
    // Picture files count from 1 and scene ids from 0: id 4 shows "Scene5.an".
    std::snprintf(name, sizeof name, "Scene%d.an", int(m_sceneId + 1));
    if (m_scenePicture)
        m_scenePicture->SetBackground(name, nullptr);
    SetText(m_sceneName, std::string(SceneName(m_sceneId)));
}

void CMusicSelDlg::OnGameMode(int, CCtlBase* sender, std::uint32_t)
{
    // Anything but the "next" control, a null sender included, steps back.
    const bool next = sender && sender->GetName() == "teammodenext";
    // Has to come before the step, while m_gameMode still names the visible picture.
    SetShown(m_modePictures[std::size_t(m_gameMode)], false);
    m_gameMode = StepGameMode(m_gameMode, next ? 1 : -1);
    // The index only serves the dialog; these three values are what the mode request carries.
    const SGameMode bytes = GameModeAt(m_gameMode);
    m_roomMode = bytes.roomMode;
    m_subMode = bytes.subMode;
    m_rule = bytes.rule;
    // Room mode 1 locks the choice to the random tab. Arriving at 0 backwards or at 2 forwards
    // counts as coming out of it and gives the tabs back; other steps leave the tabs alone.
    if (m_roomMode == 1)
        EnterPk();
    else if ((!next && m_gameMode == 0) || (next && m_gameMode == 2))
        LeavePk();
    SetShown(m_modePictures[std::size_t(m_gameMode)], true);
}

void CMusicSelDlg::EnterPk()
{
    // All tabs are disabled first and the random one is enabled again after, so the order matters.
    for (CCtlBase* tab : m_tabs)
        SetEnabled(tab, false);
    SetEnabled(m_tabs[kTabRandom], true);
    SetChecked(m_tabs[kTabRandom], true);
    // Saved before SelectTab moves away from the current tab. The position counts from the start
    // of the list: page start 20 and row 3 are kept as 23, and LeavePk subtracts the page start
    // again.
    if (CRoomState* room = CRoomState::GetInstance()) {
        room->pkRememberedPosition = m_pageStart + m_row;
        room->pkRememberedTab = m_tab;
        room->rememberedPageStart = m_pageStart;
        room->chosenDifficulty = m_difficulty;
    }
    SelectTab(kTabRandom);
}

void CMusicSelDlg::LeavePk()
{
    for (int tab : {kTabAll, kTabPlayList, kTabNew})
        SetEnabled(m_tabs[std::size_t(tab)], true);
    for (int tab = 0; tab <= kTabNew; ++tab)
        SetChecked(m_tabs[std::size_t(tab)], false);
    const CRoomState* room = CRoomState::GetInstance();
    // Without a room this is -1 and ends at the first tab. A value in range therefore also proves
    // that room is not null, on which the lines after the check rely.
    const std::int32_t remembered = room ? room->pkRememberedTab : -1;
    if (remembered < 0 || remembered >= kTabs) {
        SelectTab(kTabAll);
        return;
    }
    SelectTab(remembered);
    // Page and row are put back after the tab is selected, so that the remembered place is the one
    // that stands at the end.
    m_pageStart = room->rememberedPageStart;
    // With position 23 and page start 20 this gives row 3. A result outside the visible rows falls
    // back to row 0.
    const std::int32_t row = room->pkRememberedPosition - m_pageStart;
    m_row = row >= 0 && row < kRows ? row : 0;
    ShowPageLabel();
    FillSongList(m_difficulty, m_pageStart);
    ClickRow(m_row);
}

void CMusicSelDlg::OnFormation(int, CCtlBase* sender, std::uint32_t)
{
    // The mask wraps four choices, 2 to 3 and 3 to 0, so it fits only as long as kFormations is 3.
    // Stepping back goes from 0 to kFormations.
    if (sender && sender->GetName() == "dancemodenext")
        m_formationChoice = (m_formationChoice + 1) & 3;
    else
        m_formationChoice = m_formationChoice == 0 ? kFormations : m_formationChoice - 1;
    // For random a concrete formation is drawn right away and goes to the server together with the
    // flag. The random picture stays, as ShowFormation goes by m_formationChoice.
    if (m_formationChoice == kFormations) {
        m_randomFormation = 1;
        m_formation = std::rand() % kFormations;
    } else {
        m_randomFormation = 0;
        m_formation = m_formationChoice;
    }
    ShowFormation();
}

std::uint32_t CMusicSelDlg::RandomSceneWeight() const
{
    // The room's own mode, not the one the dialog has pending.
    const CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return 0;
    // For example, room mode 2, sub mode 1, rule 2 and four seated dancers give 5 + 5 + 10 + 8 =
    // 28.
    std::uint32_t weight = 0;
    if (room->roomMode == 1 || room->roomMode == 2)
        weight += 5;
    if (room->subMode == 1)
        weight += 5;
    if (room->modeRule == 1)
        weight += 5;
    else if (room->modeRule == 2)
        weight += 10;
    // Onlookers' seats are left out; only taken dancer seats add to the weight.
    for (int seat = 0; seat < CRoomState::kDancerSeats; ++seat)
        if (room->seats[std::size_t(seat)])
            weight += 2;
    return weight;
}

void CMusicSelDlg::OnScene(int, CCtlBase* sender, std::uint32_t)
{
    if (m_sceneCount <= 0)
        return;
    // There are m_sceneCount + 1 choices. With five scenes, next goes from 4 to 5, which is
    // random, and then to 0; back goes from 0 to 5.
    if (sender && sender->GetName() == "scenenext")
        m_sceneChoice = (m_sceneChoice + 1) % (m_sceneCount + 1);
    else
        m_sceneChoice = m_sceneChoice <= 0 ? m_sceneCount : m_sceneChoice - 1;
    if (m_sceneChoice < m_sceneCount) {
        m_sceneId = m_scenes[std::size_t(m_sceneChoice)];
        m_randomScene = 0;
    } else {
        m_randomScene = 1;
        // A concrete scene is drawn at once, so that the server always
        // has one to show; the "random" choice stays.
        std::int32_t drawn = 0;
        // If there is no config or nothing can be drawn, m_sceneId keeps the scene it had, so
        // there is still a concrete one to send.
        if (const CGameConfig* config = CGameConfig::GetInstance())
            if (config->DrawWeightedScene(m_group, RandomSceneWeight(), drawn))
                m_sceneId = drawn;
    }
    ShowScene();
}

void CMusicSelDlg::OnLookers(int, CCtlBase* sender, std::uint32_t)
{
    // Steps through 0 to kMaxLookers with both ends included, also when closed seats made the
    // starting value lower: next from kMaxLookers gives 0.
    if (sender && sender->GetName() == "lookernumnext")
        m_lookerLimit = (m_lookerLimit + 1) % (kMaxLookers + 1);
    else
        m_lookerLimit = m_lookerLimit <= 0 ? kMaxLookers : m_lookerLimit - 1;
    if (m_lookerNumber)
        m_lookerNumber->SetNumber(m_lookerLimit);
}

void CMusicSelDlg::ApplySettings(int, CCtlBase*, std::uint32_t)
{
    CGameNetHandler* net = screen_ui::Net();
    CRoomState* room = CRoomState::GetInstance();
    // Without a net handler nothing is sent, but the room is still updated and the dialog still
    // closes.
    const auto send = [net](CMsg& message, bool reply) {
        if (net)
            net->Send(&message, reply, 0);
    };
    CMsg option;
    dialog_msg::WriteRoomOptionReq(option, m_formation, m_randomFormation != 0);
    send(option, true);

    // The song of tab 0 is a position in the group's list; an empty list
    // has none, and then the settings go without a song.
    // An empty list of the other tabs has no song either, whatever was
    // selected before.
    std::int32_t song = -1;
    // On these tabs m_selected is already the song's id, while on tab 0 GroupSong turns the
    // position into one. The random tab keeps -1, since the room picks its song further down.
    if (m_tab == kTabPlayList || (m_tab >= kTabNew && m_tab <= kTabRecommended))
        song = m_empty ? -1 : m_selected;
    else if (m_tab != kTabRandom)
        song = GroupSong(m_selected);

    if (room) {
        room->sceneId = std::uint32_t(m_sceneId);
        room->sceneOption = m_randomScene;
        room->roomMode = m_roomMode;
        room->subMode = m_subMode;
        room->modeRule = m_rule;
        room->gameModeIndex = std::uint8_t(m_gameMode);
        room->rememberedTab = m_tab;
        // On the random tab the row is a difficulty class, not a song. It is stored before
        // PickRandomSong runs below, and the remembered page, row and song stay untouched.
        if (m_tab == kTabRandom) {
            room->difficultyClass = std::uint8_t(m_row);
        } else {
            room->rememberedPageStart = m_pageStart;
            room->rememberedRow = m_row;
            // The check keeps -1 out of the unsigned field, where it would become 4294967295.
            if (song >= 0)
                room->musicId = std::uint32_t(song);
            room->difficulty = m_difficulty;
            if (!room->speedSetLocally)
                room->speedIndex = m_speedIndex;
        }
    }
    CMsg scene, mode, lookers;
    // The drawn scene and the random flag travel together, so a random choice also names a
    // concrete scene.
    room_msg::WriteSceneChangeReq(scene, std::uint32_t(m_sceneId), m_randomScene);
    send(scene, true);
    dialog_msg::WriteModeChangeReq(mode, m_roomMode, m_subMode, m_rule);
    send(mode, true);
    dialog_msg::WriteLookerLimitReq(lookers, m_lookerLimit);
    send(lookers, false);
    // No music request is written here for the random tab: the room picks the song, using the
    // dialog's new mode values.
    if (m_tab == kTabRandom) {
        if (room)
            room->PickRandomSong(m_roomMode, m_subMode, m_rule);
    } else if (song >= 0) {
        CMsg music;
        room_msg::WriteMusicChoiceReq(music, std::uint32_t(song), m_difficulty, m_speedIndex);
        send(music, true);
    }
    // Closes without waiting for any of the replies asked for above.
    StartClose();
}

void CMusicSelDlg::OnMessage(CMsg& message)
{
    switch (message.GetID()) {
    case kMsgPlaylistAddAck: {
        // Starts as a failure; only an answer that could be read and says 0 has the list asked for
        // again.
        std::int32_t result = -1;
        if (dialog_msg::ReadPlaylistResult(message, result) && result == 0)
            SendSongListReq();
        break;
    }
    case kMsgPlaylistDelAck: {
        std::int32_t result = -1;
        if (dialog_msg::ReadPlaylistResult(message, result) && result == 0) {
            SendSongListReq();
            FillSongList(m_difficulty, m_pageStart);
        }
        break;
    }
    case kMsgSongListAck: {
        std::vector<std::int32_t> songs;
        // An answer that cannot be read leaves the present play list standing.
        if (!dialog_msg::ReadSongListAck(message, songs))
            break;
        m_playList.clear();
        // Keeps the songs the group also has, in the order of the answer: 7, 3, 9 against a group
        // of 3 and 7 becomes 7, 3. The break stops a song listed twice in the group from being
        // added twice.
        for (std::int32_t song : songs)
            for (std::int32_t listed : m_groupSongs)
                if (listed == song) {
                    m_playList.push_back(listed);
                    break;
                }
        // The count belongs to the tab on show, so it changes only when that is the play list, and
        // it does so before the page is filled and labelled.
        if (m_tab == kTabPlayList)
            m_entryCount = std::int32_t(m_playList.size());
        FillSongList(m_difficulty, m_pageStart);
        ShowPageLabel();
        break;
    }
    default:
        break;
    }
}

// Called when the dialog opens and after each successful change of the play list; m_playList
// itself changes only when the answer reaches OnMessage.
void CMusicSelDlg::SendSongListReq()
{
    screen_ui::SendEmpty(kMsgSongListReq, true);
}
