// The replay screen's life cycle: the picture folders, the layout and its
// controls, the file, the scene built from it, the keys, the song keys of
// 2070, drawing and leaving. The frame is in StateReplayPlay.cpp, the
// recorded events in StateReplayEvents.cpp.
#include "State/StateReplay.h"

#include "State/NamePanels.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/EftTimed.h"
#include "2DControl/MessageBoxDlg.h"
#include "2DControl/QelUIMgr.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/Camera.h"
#include "System/CameraMgr.h"
#include "System/FontMgr.h"
#include "System/FrameNow.h"
#include "System/GameConfig.h"
#include "System/Light.h"
#include "System/PackFile.h"
#include "System/RenderQueue.h"
#include "System/UIPicMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "dialogs/PhotoFrameDlg.h"
#include "game/StateId.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "sound/SoundPlayer.h"
#include "world/Avatar.h"
#include "world/BillboardAnim.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/MotionMgr.h"
#include "world/Random.h"
#include "world/Stage.h"

#include <algorithm>
#include <limits>

namespace {

using screen_ui::Find;

// PreLoad loads these folders and Leave unloads the same list, so a folder added here is covered
// at both ends.
const char* const kPictureFolders[] = {"replay\\", "arrow\\", "Hearts\\", CPhotoFrameDlg::kPictureFolder};
constexpr std::uint32_t kKeyF2 = 60;
constexpr const char* kPhotoCamera = "Couple\\TakePhoto.cv";

// The free cameras: eye and target.
struct SCameraPlace {
    D3DXVECTOR3 eye, target;
};
// F2 visits these places in this order. The array takes its size from kFreeCameras, so raising
// that count without adding rows leaves places at the origin with eye and target equal.
const SCameraPlace kFreeCameraPlaces[CStateReplay::kFreeCameras] = {
    {{-3, 46, -181}, {-2, 38, 21}},  {{-96, 85, -126}, {-11, 38, 66}}, {{147, 97, -85}, {-29, 38, 110}},
    {{-3, 163, -154}, {-2, 38, 21}}, {{-1, 476, -60}, {-2, 38, 21}},   {{-4, 38, -346}, {-2, 38, 21}},
};
const SCameraPlace kFixedCameraPlace = {{-2, 67, -161}, {-2, 38, 21}};

// The men-versus-women seats' facings at the start, and the pairs of the
// rounds, by whether six dance.
constexpr float kPkFacingsOfSix[6] = {270, 305, 330, 90, 30, 55};
// Both tables are indexed by seat. Seat 2 faces 330 degrees among six dancers but 90 among four,
// because the second half of the seats starts at 3 in one table and at 2 in the other.
constexpr float kPkFacingsOfFour[4] = {270, 305, 90, 30};
// Row is the round, and each row pairs a seat of the first half with its counterpart in the
// second. The row counts match the round counts BuildScene sets: three for six dancers, otherwise
// two.
constexpr std::int32_t kPkPairsOfSix[3][2] = {{0, 3}, {1, 4}, {2, 5}};
constexpr std::int32_t kPkPairsOfFour[2][2] = {{0, 2}, {1, 3}};

// The camera sets of the stages that have their own: up to three dancers,
// then four to six.
struct SStageSets {
    std::uint32_t scene;
    std::int32_t few, many;
};
// A row holds for its scene only, and two scenes may share sets, as 12 and 13 do. Scene 5 gives
// set 14 for three dancers and set 15 for four.
constexpr SStageSets kStageSets[] = {
    {2, 10, 11},  {4, 12, 13},  {5, 14, 15},  {6, 16, 17},  {7, 18, 19},  {8, 20, 21},  {9, 22, 23},  {10, 24, 25},
    {12, 26, 27}, {13, 26, 27}, {14, 28, 29}, {15, 30, 31}, {16, 32, 33}, {17, 34, 35}, {18, 36, 37},
};
constexpr std::int32_t kPkSet = 3, kCoupleSetOfSix = 4, kCoupleSetOfFour = 5, kWideSet = 0, kThreeSet = 1,
                       kOneSet = 6;

// A u32 of a song entry's record at a byte offset the entry keeps among its
// unnamed values: the bar counts and the lengths of the difficulties.
std::uint32_t EntryU32(const SongEntry& song, std::size_t offset)
{
    // Only two windows of the record can be read: bytes 508 to 587 lie in values3 and bytes 700 to
    // 755 in values4. Offset 728 thus reads values4 from index 28. An offset between the windows,
    // such as 600, leaves the pointer null and reads as 0.
    const std::uint8_t* bytes = nullptr;
    std::size_t at = 0;
    if (offset >= 508 && offset + 4 <= 588) {
        bytes = song.values3.data();
        at = offset - 508;
    } else if (offset >= 700 && offset + 4 <= 756) {
        bytes = song.values4.data();
        at = offset - 700;
    }
    if (!bytes)
        return 0;
    // The value is put together lowest byte first, so neither the alignment of the bytes nor the
    // byte order of the machine matters. The bytes 16, 39, 0, 0 give 16 + 39 * 256 = 10000.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// The music and dance script of a song are named after its chart, less its
// last four characters; an entry without such a name names none.
std::string SongStem(const SongEntry& song)
{
    const std::string file = song.FileNameText();
    // The length test also keeps size() - 4 from wrapping below zero. A name of exactly four
    // characters counts as none, and LoadScript and PlayMusic both take the empty result to mean
    // there is nothing to load.
    return file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
}

// Places in the settings block at the header's start.
constexpr std::size_t kSceneAt = 16, kMusicAt = 24, kFollowedSeatAt = 28, kSongListAt = 41, kTeamPlayAt = 43,
                      kMsPerUnitAt = 140;

std::uint32_t SettingsU32(const SReplayHeader& header, std::size_t offset)
{
    // The offset is not checked here, so it must be one of the places above. The farthest one read
    // this way is 140, which needs a settings block of at least 144 bytes.
    ByteReader in(header.settings.data() + offset, 4);
    std::uint32_t v = 0;
    in.ReadU32(v);
    return v;
}

void Hang(CSceneNode* node)
{
    // A null node, or a queue without a root, is passed over: the node then stays out of the scene
    // but remains valid for whoever holds it.
    CRenderQueue* queue = CRenderQueue::GetInstance();
    if (node && queue && queue->GetRoot())
        queue->GetRoot()->AddChild(node);
}

// Adapts the key list's three-argument call to OnShortcutKey, which has no use for the sending
// control. It keeps a plain pointer to the screen and does not own it, so the screen must be alive
// whenever a key arrives.
class CShortcutListener final : public CDelegateBase<std::uint32_t, std::uint32_t, CCtlBase*> {
public:
    explicit CShortcutListener(CStateReplay* screen) : m_screen(screen) {}
    void Invoke(std::uint32_t code, std::uint32_t modifiers, CCtlBase*) override
    {
        m_screen->OnShortcutKey(code, modifiers);
    }
    const void* GetObject() const override { return m_screen; }
    bool HasFunctionOf(const CDelegateBase&) const override { return false; }

private:
    CStateReplay* m_screen;
};

} // namespace

// ---- Tables ----

std::int32_t CStateReplay::CameraSet(std::uint32_t sceneId, std::int32_t dancers)
{
    // Tested before the stage table, so more than six dancers get the wide set even on a stage
    // that has sets of its own.
    if (dancers > 6)
        return kWideSet;
    const bool few = dancers <= 3;
    // The stage's own sets win over the general rules below: a single dancer on scene 2 gets set
    // 10, not the set for one dancer.
    for (const SStageSets& sets : kStageSets)
        if (sets.scene == sceneId)
            return few ? sets.few : sets.many;
    // For a scene without a row, five dancers get set 0, two or three get set 1 and one gets set
    // 6.
    if (!few)
        return kWideSet;
    return dancers == 1 ? kOneSet : kThreeSet;
}

std::optional<float> CStateReplay::PkFacing(std::int32_t seat, std::int32_t dancers)
{
    // Every count other than six uses the table of four, so seats 4 and 5 have no facing there.
    // BuildDancers then leaves the dancer's facing as it was.
    if (dancers == 6 && seat >= 0 && seat < 6)
        return kPkFacingsOfSix[seat];
    if (dancers != 6 && seat >= 0 && seat < 4)
        return kPkFacingsOfFour[seat];
    return std::nullopt;
}

std::optional<std::array<std::int32_t, 2>> CStateReplay::PkPair(std::int32_t round, std::int32_t dancers)
{
    // The round indexes the tables directly, so both ends are tested: negative rounds here, and
    // those past the last round by the two conditions below.
    if (round < 0)
        return std::nullopt;
    if (dancers == 6 && round < 3)
        return std::array<std::int32_t, 2>{kPkPairsOfSix[round][0], kPkPairsOfSix[round][1]};
    if (dancers != 6 && round < 2)
        return std::array<std::int32_t, 2>{kPkPairsOfFour[round][0], kPkPairsOfFour[round][1]};
    return std::nullopt;
}

std::optional<std::uint32_t> CStateReplay::RoundMsPerUnit(const SongEntry& song, std::uint8_t difficulty,
                                                          std::uint32_t unitsPerBar)
{
    // The three difficulties lie four bytes apart: seconds at 728, 732 and 736, bars at 508, 512
    // and 516. A higher number would read values that belong to something else.
    if (difficulty > 2)
        return std::nullopt;
    const std::uint64_t seconds = EntryU32(song, 728 + 4 * std::size_t(difficulty));
    const std::uint64_t bars = EntryU32(song, 508 + 4 * std::size_t(difficulty));
    // In 64 bits the product of two 32-bit values cannot wrap, so it is 0 only when the bars or
    // the units are 0.
    const std::uint64_t divisor = bars * unitsPerBar;
    if (divisor == 0)
        return std::nullopt;
    // The division rounds down: 120 seconds over 60 bars of 16 units is 120000 / 960 = 125 ms. A
    // result too large for 32 bits is held at the maximum, since the cast would otherwise cut off
    // its upper bits.
    return std::uint32_t(std::min<std::uint64_t>(seconds * 1000 / divisor, std::numeric_limits<std::uint32_t>::max()));
}

// ---- Life cycle ----

CStateReplay::CStateReplay()
{
    // The order starts reversed: place 0 holds panel 15 and place 15 holds panel 0.
    for (int i = 0; i < kPanels; ++i)
        m_panelOrder[std::size_t(i)] = kPanels - 1 - i;
}

CStateReplay::~CStateReplay()
{
    // A screen dropped without being left (the program ends) lets its
    // figures go before the stage under them.
    m_photoFrame.reset();
    m_dancers = {};
    m_hearts = {};
    m_stage.reset();
    // The light is the one scene object held by a plain pointer. Leave sets it to null after
    // deleting it, so this does nothing on a screen that was left properly.
    delete m_light;
}

void CStateReplay::PreLoad()
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (!pictures)
        return;
    for (const char* folder : kPictureFolders)
        pictures->LoadPics(folder);
    // Set only once the loading was asked for; Leave unloads nothing while it is 0, which keeps
    // loads and unloads paired.
    m_picturesLoaded = 1;
}

void CStateReplay::Initialize()
{
    if (CRenderQueue* queue = CRenderQueue::GetInstance())
        queue->ClearScene();
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (ui) {
        ui->CloseTopDialog();
        ui->StopFade();
        ui->ClearMainScreen();
        ui->EnableMainScreen(true);
        // The layout is read with this archive folder set, and the folder stays set during the
        // control look-ups until Camera.bin replaces it. The layout must exist before MakePanels
        // and the Find calls, which look for its controls.
        SetArcFolder("Datas\\UI.bin");
        ui->CreateMainScreen(kLayout);
    }
    MakePanels();
    if ((m_exit = Find("Exit")))
        m_exit->GetClickList().Add(MakeDelegate(this, &CStateReplay::OnExit));
    if (ui) {
        m_punish1 = ui->FindEffect("TransPunish1");
        m_punish2 = ui->FindEffect("TransPunish2");
    }
    if (CCtlBase* keys = Find("ShortCutWin"))
        keys->GetKeyDownList().Add(std::make_unique<CShortcutListener>(this));

    // These two cameras do not depend on the recording, so they are made before the file is read
    // and exist even when it is refused.
    m_fixedCamera = std::make_unique<CCamera>();
    m_fixedCamera->InitFixed(kFixedCameraPlace.eye, kFixedCameraPlace.target);
    // A photo path that is missing or damaged leaves a camera without keys,
    // which shows the stage through the manager's own camera.
    m_photoCamera = std::make_unique<CCamera>();
    SetArcFolder("Datas\\Camera.bin");
    std::vector<std::uint8_t> path;
    if (CPackFile::ReadWhole(kPhotoCamera, path))
        m_photoCamera->ReadPath(path);
    ClearArcFolder();

    const CGameConfig* config = CGameConfig::GetInstance();
    // On a refusal the scene state stays kSceneNone, which makes Render draw no trails and
    // OnShortcutKey ignore F2.
    if (ReadReplay(config ? config->m_replayName : std::string()) != 0) {
        Refuse();
        return;
    }
    BuildScene();
}

void CStateReplay::MakePanels() { MakeNamePanels(m_panelPictures, m_panelLabels, m_panelArrows); }

std::int32_t CStateReplay::ReadReplay(const std::string& name)
{
    // Read into a local recorder first, so a failed read leaves the screen's replay, header and
    // players as they were.
    CReplay read;
    if (!read.ReadReplay(name))
        return 1;
    m_replay = std::move(read);
    m_header = m_replay.GetHeader();
    // Each player is copied rather than pointed to: BuildDancers adds default clothing to the copy
    // while the recorder's record stays unchanged. An empty seat becomes nullopt.
    for (int seat = 0; seat < kSeats; ++seat) {
        const SUserInfo* player = m_replay.GetPlayer(seat);
        m_players[std::size_t(seat)] = player ? std::optional<SUserInfo>(*player) : std::nullopt;
    }
    return 0;
}

void CStateReplay::Refuse()
{
    m_refused = 1;
    screen_ui::ShowBox(1, gbk::FromUtf8("无法播放这段录像：录像文件不存在或已经损坏。"));
    // The box is fetched after ShowBox so that the delegate goes on the box now showing. Without a
    // box there is nothing to close, so the change of screen is requested at once.
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (CMessageBoxDlg* box = ui ? ui->GetMessageBox() : nullptr)
        box->GetResultList().Add(MakeDelegate(this, &CStateReplay::OnRefusedBoxClosed));
    else
        m_change.Request(kStateMyHouse, true);
}

void CStateReplay::OnRefusedBoxClosed(int) { m_change.Request(kStateMyHouse, true); }

SongEntry CStateReplay::SongOf(std::int32_t musicId) const
{
    // LoadScript and PlayMusic both look a music id up through here, with the song list byte from
    // the settings, so script and music come from the same entry.
    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(musicId, song, m_header.settings[kSongListAt]);
    return song;
}

std::unique_ptr<CDanceScript> CStateReplay::LoadScript(std::int32_t musicId) const
{
    // The result is never null: a song without a stem gives an empty script.
    auto script = std::make_unique<CDanceScript>();
    const std::string stem = SongStem(SongOf(musicId));
    if (stem.empty())
        return script;
    // The script file and its motions come from different archives, so the folder is switched
    // between the two calls. Loading must come first, as ResolveMotions works on what was loaded.
    SetArcFolder("Datas\\Dance.bin");
    script->Load(stem + ".dps");
    SetArcFolder("Datas\\Motion.bin");
    script->ResolveMotions();
    ClearArcFolder();
    return script;
}

void CStateReplay::PlayMusic(std::int32_t musicId)
{
    const std::string stem = SongStem(SongOf(musicId));
    CSoundMgr* sound = CSoundMgr::GetInstance();
    // Returning here leaves a song that is already playing untouched.
    if (stem.empty() || !sound)
        return;
    sound->PlaySong("music\\" + stem + ".ogg");
    sound->ResumeSong();
}

void CStateReplay::BuildScene()
{
    // Leave puts the state back to kSceneNone; until then a second call does nothing and cannot
    // build the scene twice.
    if (m_sceneState != kSceneNone)
        return;
    const std::uint8_t mode = Mode();
    const std::int32_t dancers = m_header.DancerCount();
    if (mode == kModePk)
        m_roundCount = dancers == 6 ? 3 : 2;
    else if (mode == kModeMatch)
        m_roundCount = kReplayRounds;
    else
        m_roundCount = std::max(m_replay.GetRoundCount(), 1);

    // Men-versus-women and match recordings take one script per round from the header's round
    // music, the others a single script from the settings. The round count used here must not
    // exceed kReplayRounds, the size of m_roundScripts.
    if (mode == kModePk || mode == kModeMatch) {
        for (int round = 0; round < m_roundCount; ++round)
            m_roundScripts[std::size_t(round)] = LoadScript(m_header.roundMusic[std::size_t(round)]);
    } else {
        m_script = LoadScript(std::int32_t(SettingsU32(m_header, kMusicAt)));
    }
    // The trail texture has to be loaded before BuildDancers, because MakeDancer hands it to each
    // dancer's hand trails.
    SetArcFolder("Datas\\3DEft.bin");
    if (CTextureMgr* textures = CTextureMgr::GetInstance())
        m_trailTexture = textures->Load("locus\\locus.png", 1, true, false);
    ClearArcFolder();
    const std::uint32_t scene = SettingsU32(m_header, kSceneAt);
    m_stage = std::make_unique<CStage>(std::int32_t(scene));
    Hang(m_stage->GetRoot());
    // Hanging the light into the scene does not end the screen's ownership: Leave or the
    // destructor deletes it.
    m_light = new CLight;
    m_light->m_kind = CLight::kDirectional;
    m_light->m_direction = {-1, -1, 1};
    m_light->m_diffuse = {1, 1, 1, 1};
    m_light->m_visible = true;
    Hang(m_light);
    // The walks keep to the stage of the song.
    if (CRoomState* room = CRoomState::GetInstance())
        room->sceneId = scene;

    // A seat byte of 6 or more, such as 255, becomes -1, which matches no seat, so no arrow is
    // shown. BuildDancers reads the result and therefore comes after it.
    const std::uint8_t followed = m_header.settings[kFollowedSeatAt];
    m_followedSeat = followed < kSeats ? followed : -1;
    BuildDancers();

    m_msPerUnit = SettingsU32(m_header, kMsPerUnitAt);
    const CDanceScript* first = mode == kModePk || mode == kModeMatch ? m_roundScripts[0].get() : m_script.get();
    // The first script's section value 0 counts units, not milliseconds: 8 units of 125 ms give a
    // delay of 1000 ms. m_msPerUnit must be set before this line.
    m_startDelay = (first ? first->GetSectionValue(0) : 0) * m_msPerUnit;

    LoadStageCameras();
    for (int i = 0; i < kFreeCameras; ++i) {
        m_freeCameras[std::size_t(i)] = std::make_unique<CCamera>();
        m_freeCameras[std::size_t(i)]->InitFixed(kFreeCameraPlaces[i].eye, kFreeCameraPlaces[i].target);
    }
    if (mode == kModePk)
        TakeFocus(0);
    if (mode == kModeCouple)
        BuildHeartMeters();
    m_trailsShown = 1;
    // Set after everything is built, since Render and OnShortcutKey take any state other than
    // kSceneNone to mean that the scene is there.
    m_sceneState = kSceneBuilt;
    m_stepState = kStepWaiting;
}

std::unique_ptr<CDancer> CStateReplay::MakeDancer(int seat, const SUserInfo& player, CAvatar* avatar)
{
    auto dancer = std::make_unique<CDancer>(player.sex ? 1 : 0, avatar);
    dancer->InitHandTrails(m_trailTexture);
    dancer->FindRootBones();
    dancer->team = player.team;
    dancer->inputKind = player.inputKind;
    // No trail until the dancer's first move.
    dancer->trailsHidden = 1;
    const auto& start = m_header.startPositions[std::size_t(seat)];
    dancer->walkPosition = {start[0], start[1], start[2]};
    Hang(dancer->GetAvatar());
    return dancer;
}

void CStateReplay::BuildDancers()
{
    const std::uint8_t mode = Mode();
    const std::int32_t dancers = m_header.DancerCount();
    // CreateAvatar runs with this archive folder set, so it is cleared only after the last seat.
    SetArcFolder("Datas\\Avatar.bin");
    for (int seat = 0; seat < kSeats; ++seat) {
        auto& player = m_players[std::size_t(seat)];
        // An empty seat is skipped whole: no dancer is made, and its label, picture and arrow are
        // left alone.
        if (!player)
            continue;
        // The block keeps the worn items only: the clothing a slot holds
        // none of is the sex's default, as in the room.
        player->SetDefaultDress();
        auto dancer = MakeDancer(seat, *player, CreateAvatar(*player));
        dancer->PlayIdle();
        if (mode == kModePk)
            if (const auto facing = PkFacing(seat, dancers))
                dancer->facing = *facing;
        if (CCtlLabel* label = m_panelLabels[std::size_t(seat)]) {
            label->SetText(player->nickname);
            if (IsTeam(player->team))
                label->SetTextColour(TeamColor(player->team));
        }
        if (CCtlStatic* picture = m_panelPictures[std::size_t(seat)])
            picture->SetVisible(true);
        if (CCtlBase* arrow = m_panelArrows[std::size_t(seat)])
            arrow->SetVisible(seat == m_followedSeat);
        m_dancers[std::size_t(seat)] = std::move(dancer);
    }
    ClearArcFolder();
    if (mode == kModeCouple)
        for (int position = 0; position < kSeats; ++position) {
            // Positions 0 and 1 form the first pair, 2 and 3 the next, and the two of a pair are
            // turned opposite ways. The map gives the seat for a position, and a seat out of range
            // or without a dancer is passed over. This needs the dancers from the loop above.
            const std::uint8_t seat = m_header.coupleMap[std::size_t(position)];
            if (seat < kSeats && m_dancers[seat])
                m_dancers[seat]->facing = position % 2 == 0 ? -90.0f : 90.0f;
        }
    // Every figure to its place and turn before the first frame draws it.
    for (const auto& dancer : m_dancers)
        if (dancer)
            dancer->Update();
}

void CStateReplay::LoadStageCameras()
{
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!manager)
        return;
    const std::uint8_t mode = Mode();
    const bool tagged = IsTagged();
    const std::int32_t dancers = m_header.DancerCount();
    manager->ClearCameras();
    // The tagged men-versus-women and couple recordings load theirs when
    // their song begins (event 18).
    if (mode == kModePk) {
        if (!tagged)
            manager->LoadCameraSet(kPkSet);
    } else if (mode == kModeCouple) {
        // Only four or six dancers have a couple set. With any other count the main list gets
        // nothing here and only the show set below is loaded.
        if (!tagged && dancers == 4)
            manager->LoadCameraSet(kCoupleSetOfFour);
        else if (!tagged && dancers == 6)
            manager->LoadCameraSet(kCoupleSetOfSix);
    } else {
        const std::uint8_t teamPlay = m_header.settings[kTeamPlayAt];
        // Team play values 0 and 3 choose by scene and dancer count; every other value takes the
        // wide set.
        manager->LoadCameraSet(teamPlay != 0 && teamPlay != 3 ? kWideSet
                                                              : CameraSet(SettingsU32(m_header, kSceneAt), dancers));
    }
    manager->LoadCameraSet(CCameraMgr::kShowSet);
    // The excepted recordings have no main cameras loaded at this point, so there is nothing to
    // start yet.
    if (!(tagged && (mode == kModePk || mode == kModeCouple)))
        manager->StartMainCameras();
}

void CStateReplay::TakeFocus(std::int32_t round)
{
    // In round 1 of six dancers the seats are 1 and 4. If seat 4 has left, it stays in
    // m_focusSeats but its taken flag is 0, so FocusDancer(1) gives null. A round past the last
    // sets both seats to -1.
    const auto pair = PkPair(round, m_header.DancerCount());
    for (int k = 0; k < 2; ++k) {
        m_focusSeats[std::size_t(k)] = pair ? (*pair)[std::size_t(k)] : -1;
        const std::int32_t seat = m_focusSeats[std::size_t(k)];
        const bool left = std::find(m_leftSeats.begin(), m_leftSeats.end(), seat) != m_leftSeats.end();
        m_focusTaken[std::size_t(k)] = seat >= 0 && !left ? 1 : 0;
    }
}

CDancer* CStateReplay::FocusDancer(int k) const
{
    if (k < 0 || k > 1 || !m_focusTaken[std::size_t(k)])
        return nullptr;
    return GetDancer(m_focusSeats[std::size_t(k)]);
}

void CStateReplay::BuildHeartMeters()
{
    // The pairs' places and the small hearts' places on the big heart's
    // picture (y up), the right side mirroring the left.
    static constexpr float kBases[kPairs][3] = {{0, 60, 10}, {-90, 60, 105}, {90, 60, 105}};
    for (int p = 0; p < PairCount(); ++p) {
        auto meter = std::make_unique<SHeartMeter>();
        const std::uint8_t value = m_header.coupleBytes[std::size_t(p)];
        // 0xFF stands for no recorded choice and draws 0 or 1 at random, so such a meter may look
        // different at the next playback. Any other nonzero byte counts as 1.
        meter->value = value == 0xFF ? std::uint8_t(GlobalRandom()() % 2) : std::uint8_t(value != 0);
        meter->position = {kBases[p][0], kBases[p][1], kBases[p][2]};
        const D3DXVECTOR3& at = meter->position;
        meter->big.Create("Hearts\\big_heart.an", {256, 256}, at.x, at.y, at.z, 0.3f, nullptr);
        // The layers are kept apart in depth. For the first pair the big heart lies at z 10, the
        // fill and the small hearts at 9 and the middle heart at 8.
        meter->fill.Create("Hearts\\big_heart_f.an", {256, 256}, at.x, at.y, at.z - 1, 0.3f, nullptr);
        for (CBillboardAnim& heart : meter->small) {
            heart.SetVisible(false);
            heart.Create("Hearts\\small_heart.an", {16, 16}, at.x, at.y, at.z - 1, 0.3f, nullptr);
        }
        meter->middle.SetVisible(false);
        meter->middle.Create("Hearts\\middle_heart.an", {32, 32}, at.x, at.y, at.z - 2, 0.3f, nullptr);
        m_hearts[std::size_t(p)] = std::move(meter);
    }
    UpdateHeartMeters();
}

// An odd dancer is left out, so five dancers make two pairs. The upper bound keeps
// BuildHeartMeters within its three places and m_hearts.
int CStateReplay::PairCount() const { return std::clamp(m_header.DancerCount() / 2, 0, kPairs); }

bool CStateReplay::HasHeartMeter(int pair) const
{
    return pair >= 0 && pair < kPairs && m_hearts[std::size_t(pair)] != nullptr;
}

// ---- Input and messages ----

void CStateReplay::OnExit(int, CCtlBase*, std::uint32_t) { StartLeaving(); }

void CStateReplay::StartLeaving()
{
    // A second Exit while the change is pending does nothing, so the box is not shown again. If
    // the request below is turned down, the box and the song are left alone as well.
    if (m_change.IsPending())
        return;
    if (!m_change.Request(kStateMyHouse, true))
        return;
    screen_ui::ShowBox(0, gbk::FromUtf8("返回小屋中……"));
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
}

void CStateReplay::OnShortcutKey(std::uint32_t code, std::uint32_t)
{
    if (code != kKeyF2 || !m_cameraCycling || m_sceneState == kSceneNone)
        return;
    // A tagged couple recording keeps to its cameras until its music plays.
    if (Mode() == kModeCouple && IsTagged() && !m_musicStarted)
        return;
    // The index runs from -1, the stage cameras, through 0 to 5 and back: at 5 the next value
    // would be 6, so it returns to -1.
    m_cameraIndex = m_cameraIndex + 1 >= kFreeCameras ? -1 : m_cameraIndex + 1;
    CCameraMgr* manager = CCameraMgr::GetInstance();
    if (!manager)
        return;
    if (m_cameraIndex < 0) {
        BackToStageCameras(false);
        return;
    }
    manager->SetShowTime(true);
    if (CCamera* camera = m_freeCameras[std::size_t(m_cameraIndex)].get())
        manager->ChangeCamera(camera);
}

void CStateReplay::OnMessage(CMsg& message)
{
    if (message.GetID() == kMsgSongInfoAck)
        OnSongInfo(message);
}

void CStateReplay::OnSongInfo(CMsg& message)
{
    // Only kept: the scene of the file stands as it was built.
    const auto ack = replay_msg::ReadSongInfoAck(message);
    if (!ack || ack->status != 0)
        return;
    // The count tells how many slots are valid; slots past it may still hold entries of an earlier
    // answer. The answer must not bring more entries than m_songInfo has slots.
    m_songInfoCount = ack->entries.size();
    std::copy(ack->entries.begin(), ack->entries.end(), m_songInfo.begin());
}

// ---- Drawing and leaving ----

void CStateReplay::Render()
{
    if (m_stage)
        m_stage->Render();
    if (m_sceneState == kSceneNone || !m_trailsShown)
        return;
    const bool pk = Mode() == kModePk;
    for (int seat = 0; seat < kSeats; ++seat) {
        CDancer* dancer = m_dancers[std::size_t(seat)].get();
        if (!dancer)
            continue;
        // In a men-versus-women recording only the two dancers in the focus show trails, whatever
        // their own flag says. In the other modes the flag decides, and MakeDancer sets it to
        // hidden. A null focus dancer matches nobody, as empty seats were skipped above.
        if (pk ? dancer != FocusDancer(0) && dancer != FocusDancer(1) : dancer->trailsHidden != 0)
            continue;
        dancer->GetLeftTrail().Draw();
        dancer->GetRightTrail().Draw();
    }
}

void CStateReplay::Leave()
{
    m_photoFrame.reset();
    // The dancers go before the scripts, motions, stage and trail texture they were built with, so
    // nothing they use disappears under them.
    m_dancers = {};
    m_hearts = {};
    m_coupleEffect.Stop();
    m_voice.reset();
    m_script.reset();
    m_roundScripts = {};
    if (CMotionMgr* motions = CMotionMgr::GetInstance())
        motions->ReleaseDanceMotions();
    m_stage.reset();
    if (m_light) {
        delete m_light;
        m_light = nullptr;
    }
    if (CTextureMgr* textures = CTextureMgr::GetInstance(); textures && m_trailTexture) {
        textures->Release(m_trailTexture);
        m_trailTexture = 0;
    }
    // The manager is given its own default camera before the free, fixed and photo cameras are
    // destroyed below, so it does not keep one of them as its current camera.
    if (CCameraMgr* manager = CCameraMgr::GetInstance()) {
        manager->Reset();
        manager->ClearCameras();
        manager->ChangeCamera(&manager->GetDefaultCamera());
    }
    m_freeCameras = {};
    m_fixedCamera.reset();
    m_photoCamera.reset();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance(); pictures && m_picturesLoaded) {
        for (const char* folder : kPictureFolders)
            pictures->UnloadPics(folder);
        m_picturesLoaded = 0;
    }
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        for (int i = 0; i < kPanels; ++i)
            if (CCtlStatic* panel = ui->GetPanel(i))
                panel->DeleteChildren();
    // These controls hung under the panels whose children were just deleted, so the pointers are
    // cleared to keep them from being used again.
    m_panelPictures = {};
    m_panelLabels = {};
    m_panelArrows = {};
    m_sceneState = kSceneNone;
}
