// The song's set-up on the screen's first frame once the dance script is
// in: the gauge tables, the stage, the dancers in their formation, the
// paused song, the chart checked against the room's header, the dance time
// base and the settings block of the song.
#include "State/StateGameplay.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/Delegate.h"
#include "2DControl/MessageBoxDlg.h"
#include "Note/NoteLoadText.h"
#include "Note/NotePlayer.h"
#include "Note/Replay.h"
#include "System/ArcFile.h"
#include "System/Light.h"
#include "System/RenderQueue.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "game/PlayerMgr.h"
#include "game/RoomState.h"
#include "game/RoomTables.h"
#include "game/ScreenHelpers.h"
#include "game/SongMgr.h"
#include "game/msg/GameplayMsg.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/Dancer.h"
#include "world/Random.h"
#include "world/Stage.h"

#include <ctime>
#include <exception>
#include <limits>

namespace {

using screen_ui::Find;

constexpr std::int32_t kFullHp = 1000;
constexpr std::int32_t kFullMagic = 400;

// Free formation places by set, dancer count and place.
struct SPlace {
    // Only the ground plane is tabled; FreePlace and TeamPlace put 0 in for the height.
    float x, z;
};
// The row is the dancer count less one, so three dancers use {0, 0}, {-50, 50} and {50, 50}.
// Entries past the row's count are zero-filled and must not be handed out; FreePlace checks place
// against count for this.
constexpr SPlace kFreeSet0[6][6] = {
    {{0, 0}},
    {{-25, 0}, {-50, 50}},
    {{0, 0}, {-50, 50}, {50, 50}},
    {{-25, 0}, {-50, 50}, {50, 50}, {0, 50}},
    {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}},
    {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}, {0, 50}},
};
// Sets 1 and 2 have one list for every dancer count: three dancers simply take its first three
// places. Place 0 goes to the host at set-up.
constexpr SPlace kFreeSet1[6] = {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}, {85, 50}};
constexpr SPlace kFreeSet2[6] = {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}, {-35, -25}, {45, -25}};

// Team areas A, B, C of the three team formations; a count of places each.
struct SArea {
    // Tells real places from zero-filled ones, so it has to match the number of entries written
    // out in place.
    std::uint32_t places;
    SPlace place[3];
};
// The row is the team mode less one, the column the area. An area with a count of 0, such as the
// third one of mode 2, makes TeamPlace return no place at all.
constexpr SArea kTeamAreas[3][3] = {
    {{2, {{-25, 0}, {-75, 50}}}, {2, {{25, 0}, {75, 50}}}, {2, {{0, 0}, {0, 0}}}},
    {{3, {{-60, 0}, {-90, 50}, {-30, 50}}}, {3, {{60, 0}, {30, 50}, {90, 50}}}, {0, {}}},
    {{2, {{-45, 0}, {-75, 50}}}, {2, {{15, 0}, {-15, 50}}}, {2, {{75, 0}, {45, 50}}}},
};

// Does nothing when the node, the queue or its root is null, so a node hung before the queue has a
// root stays out of the scene without any report.
void Hang(CSceneNode* node)
{
    CRenderQueue* queue = CRenderQueue::GetInstance();
    if (node && queue && queue->GetRoot())
        queue->GetRoot()->AddChild(node);
}

std::uint32_t Random() { return std::uint32_t(GlobalRandom()()); }

} // namespace

// Both the gains and the losses shrink as the level rises. A level above 2 has no table, which
// lets the caller tell it from a real one.
std::optional<std::array<std::int32_t, 4>> CStateGameplay::HpTable(std::uint32_t level)
{
    switch (level) {
    case 0: return std::array<std::int32_t, 4>{6, 4, -10, -50};
    case 1: return std::array<std::int32_t, 4>{4, 2, -7, -40};
    case 2: return std::array<std::int32_t, 4>{2, 1, -5, -30};
    default: return std::nullopt;
    }
}

void CStateGameplay::SetHpTable(std::uint32_t level)
{
    // An unknown level leaves hpPerJudge as it was instead of clearing it.
    if (const auto table = HpTable(level))
        hpPerJudge = *table;
}

std::array<std::int32_t, 3> CStateGameplay::EnergyThresholds(std::int32_t notes)
{
    // Each 200 notes up to 1200 add one step of 60, 92 and 160.
    const std::int32_t step = std::clamp(notes, 0, 1200) / 200 + 1;
    // With 450 notes the step is 450 / 200 + 1 = 3, giving 180, 276 and 480. The clamp keeps the
    // step between 1 (also for a negative count) and 7, where the thresholds stop at 420, 644 and
    // 1120.
    return {60 * step, 92 * step, 160 * step};
}

// A count outside 1 to 6, or a place not below the count, gives the origin, which also keeps the
// table lookups in bounds. A set other than 1 or 2 counts as set 0: set 0, count 3, place 1 is
// (-50, 0, 50).
D3DXVECTOR3 CStateGameplay::FreePlace(std::uint32_t set, std::uint32_t count, std::uint32_t place)
{
    if (count < 1 || count > 6 || place >= count)
        return {0, 0, 0};
    const SPlace& p = set == 1 ? kFreeSet1[place] : set == 2 ? kFreeSet2[place] : kFreeSet0[count - 1][place];
    return {p.x, 0, p.z};
}

// Returns nothing rather than the origin when there is no such place, so that callers can choose:
// SetUpDancers leaves the dancer at the origin, while StartLeaderMove keeps the new leader where
// it stands. The range checks on teams and area must stay ahead of the places test, which indexes
// with both.
std::optional<D3DXVECTOR3> CStateGameplay::TeamPlace(std::uint32_t teams, std::uint32_t area, std::uint32_t place)
{
    if (teams < 1 || teams > 3 || area > 2 || place >= kTeamAreas[teams - 1][area].places)
        return std::nullopt;
    const SPlace& p = kTeamAreas[teams - 1][area].place[place];
    return D3DXVECTOR3(p.x, 0, p.z);
}

// Skins without a case of their own, 1, 2 and 6 among them, share the default animation. The
// result points to a string literal, so nobody has to free it.
const char* CStateGameplay::GameOverAnimation(std::uint32_t noteSkin)
{
    switch (noteSkin) {
    case 3: return "gameover8\\gameover.an";
    case 4: return "gameover9\\gameover.an";
    case 5: return "gameover10\\gameover.an";
    case 7:
    case 8: return "gameover2\\gameover.an";
    default: return "gameover5\\gameover.an";
    }
}

// Spreads the song's length evenly over all its units: 120 seconds, 60 bars and 8 units a bar make
// 120000 / 480 = 250 ms. The division drops the remainder.
std::optional<std::uint32_t> CStateGameplay::MsPerUnit(std::uint32_t seconds, std::uint32_t bars,
                                                       std::uint32_t unitsPerBar)
{
    // Widened before multiplying, because two 32-bit counts can overflow 32 bits and might even
    // wrap to a false zero.
    const std::uint64_t divisor = std::uint64_t(bars) * unitsPerBar;
    if (divisor == 0)
        return std::nullopt;
    const std::uint64_t ms = std::uint64_t(seconds) * 1000 / divisor;
    // More units than milliseconds would round down to 0, as with 1 second over 2000 units. That
    // is refused like a zero divisor, so a caller that gets a value never gets 0.
    if (ms == 0 || ms > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return std::uint32_t(ms);
}

// Picks a second after the bound and before the song's end. With length 100 and bound 20 the
// result is 21 plus a remainder of 0 to 78, thus 21 to 99. The early return gives 0 for a song too
// short for this, and also keeps the unsigned subtraction from wrapping and the modulo from
// dividing by zero.
std::uint32_t CStateGameplay::CheerSecond(std::uint32_t random, std::uint32_t length, std::uint32_t bound)
{
    // Drawn once within the song rather than again and again until it
    // passes the bound, which a short song would never let end.
    if (length <= bound + 1)
        return 0;
    return bound + 1 + (random >> 17) % (length - bound - 1);
}

// Ends the song before it starts. The phase is set first, then the server is told if asked, then
// the player sees the text. The way back to the room normally waits for OnBoxClosed, but can also
// start inside this call, so SetUp returns false right after refusing.
void CStateGameplay::Refuse(const std::string& text, bool tellServer)
{
    refused = 1;
    playPhase = kPhaseBack;
    if (tellServer) {
        CMsg finish;
        gameplay_msg::WriteGameFinishReq(finish);
        Send(finish, true);
    }
    screen_ui::ShowBox(1, text);
    // Without a message box no closing would ever be reported, so the screen goes back to the room
    // at once.
    if (CMessageBoxDlg* box = CQelUIMgr::GetInstance() ? CQelUIMgr::GetInstance()->GetMessageBox() : nullptr)
        box->GetResultList().Add(MakeDelegate(this, &CStateGameplay::OnBoxClosed));
    else
        BackToRoom();
}

void CStateGameplay::RefuseBrokenDance()
{
    Refuse(gbk::FromUtf8("歌曲的舞蹈数据已损坏，请重新下载这首歌曲。"), true);
}

// Returns true only when the song is ready to play. A false result comes either from a missing
// room, where nothing has been touched or shown, or after Refuse has already told the player. The
// steps build on each other: the dancers need the pictures, the recording needs the dancers'
// places, the note player and msPerUnit.
bool CStateGameplay::SetUp()
{
    CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return false;
    SetHpTable(room->difficulty);
    // Skin 0 asks for a random one. The mask leaves 0 to 7 and the addition makes it 1 to 8, so
    // the drawn skin is never 0 again. It is written back to the room, so later readers see the
    // same skin.
    if (room->noteSkin == 0) {
        const std::uint32_t drawn = ((Random() + platform::GetTickCount()) & 7) + 1;
        room->noteSkinOverride = room->noteSkin = drawn;
    }
    // Has to follow the draw above, or a random skin would get the default game-over animation.
    LoadPlayPictures(GameOverAnimation(room->noteSkin));
    BuildStageAndDancers();
    // SetUpDancers has left these dancers at the origin, so this must run after the dancers are
    // built and before RecordPlayers stores their places.
    if (gameMode == 2)
        SetUpCouple();
    for (const auto& dancer : dancers)
        if (dancer)
            dancer->LoadRandomDances();

    SongEntry song;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(std::int32_t(room->musicId), song, room->keyboardMode);
    const std::string file = song.FileNameText();
    // Cuts a four-character extension, so "abc.xyz" plays "music\abc.ogg". A name of four
    // characters or fewer gives an empty string, and no song is started.
    const std::string music = file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
    if (CSoundMgr* sound = CSoundMgr::GetInstance(); sound && !music.empty())
        sound->PlaySong("music\\" + music + ".ogg");

    notePlayer = std::make_unique<CNotePlayer>();
    CNewNote& engine = notePlayer->GetEngine();
    engine.SetScrollSpeed(room->speedIndex);
    engine.SetDifficulty(room->difficulty);
    NoteChartHeader header;
    // Starts out as a failure, so a room without a chart header, or with one that does not parse,
    // is refused below without LoadNote being called.
    NoteLoadResult loaded{NoteLoadError::kHeaderMismatch};
    if (room->chartHeader && NoteChartHeader::FromBytes(*room->chartHeader, header))
        loaded = engine.LoadNote("Music\\" + file, std::uint32_t(song.songId), 0, header);
    if (!loaded) {
        Refuse(NoteLoadText(loaded, file), true);
        return false;
    }

    // Only three levels are read from noteCount; a higher difficulty uses the third.
    const std::size_t level = std::min<std::size_t>(room->difficulty, 2);
    energyThreshold = EnergyThresholds(song.noteCount[level]);
    const char* bars[3] = {"myenergy_progress_g", "myenergy_progress_y", "myenergy_progress_r"};
    for (std::size_t i = 0; i < 3; ++i)
        if (auto* bar = Find<CCtlProgressBar>(bars[i])) {
            // The bars form one chain, each starting where the one before ends. With 450 notes
            // they cover 0 to 180, 180 to 276 and 276 to 480, and each starts empty at its own low
            // end.
            const std::int32_t low = i == 0 ? 0 : energyThreshold[i - 1];
            bar->SetRange(low, energyThreshold[i]);
            bar->SetPos(low);
        }
    energyBurstMs = {8000, 12000, 18000};

    const std::uint32_t seconds = engine.GetLengthValue();
    // A missing dance script counts as 0 units a bar, which makes MsPerUnit return nothing and the
    // song be refused as broken.
    const auto unit = MsPerUnit(seconds, engine.GetBarCount(), danceScript ? danceScript->headerValue : 0);
    if (!unit) {
        // Dance data that gives a section no length cannot move the dancers
        // or time the reports.
        RefuseBrokenDance();
        return false;
    }
    msPerUnit = *unit;
    if (const CFrameTimer* timer = CFrameTimer::GetInstance())
        setUpStamp = timer->GetNow();
    randomSecond1 = CheerSecond(Random(), seconds, 20);
    randomSecond2 = CheerSecond(Random(), seconds, 40);
    // Creates the recorder that the next line uses unchecked. It must come after msPerUnit is set,
    // since the settings block takes a copy of it.
    StartRecording(song);
    replay->SetRoundMusic(0, std::int32_t(room->musicId));
    RecordPlayers();
    HangScene();
    FindLocalDancer();
    // Needs FindLocalDancer first; an onlooker has no local dancer and skips this.
    if (localDancer)
        localDancer->energyLevels = energyThreshold;
    return true;
}

void CStateGameplay::LoadPlayPictures(const char* gameOverAnimation)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    // The archive chosen here serves the loads that follow, so each load must stay below its own
    // SetArcFolder call. The trail texture has to be loaded before SetUpDancers passes it to the
    // dancers' hand trails.
    SetArcFolder("Datas\\3DEft.bin");
    if (textures)
        trailTexture = textures->Load("locus\\locus.png", 1, true, false);
    // The game-over animations are kept with the interface's pictures.
    SetArcFolder("Datas\\UI.bin");
    if (textures) {
        gameOverFrames.clear();
        textures->LoadAnimation(gameOverAnimation, &gameOverFrames, 1, true);
        gameOverFrameCount = std::uint32_t(gameOverFrames.size());
    }
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->GetPic("Arrow\\arrow.an", &arrowFrames);
}

void CStateGameplay::BuildStageAndDancers()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return;
    stage = std::make_unique<CStage>(std::int32_t(room->sceneId));
    // Without teams the host leads at first. In team formations SetUpDancers names the leaders
    // instead, taking the first seat it meets of each team.
    if (teamMode == 0)
        leaderSeats[0] = room->hostSeat;
    // Must be known before SetUpDancers, which picks the free and duel places by dancerCount.
    dancerCount = activeDancerCount = CountDancers();
    SetUpDancers();
}

// Stores each player with the place its dancer starts from, so every formation has to be final by
// now. Seats lacking a player or a dancer are left out.
void CStateGameplay::RecordPlayers()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room || !replay)
        return;
    for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* player = room->seats[seat];
        const CDancer* dancer = DancerAtSeat(seat);
        if (!player || !dancer)
            continue;
        replay->AddPlayer(*player, seat);
        const D3DXVECTOR3& place = dancer->walkPosition;
        replay->SetSeatPosition(seat, place.x, place.y, place.z);
    }
}

void CStateGameplay::HangScene()
{
    if (stage)
        Hang(stage->GetRoot());
    light = new CLight;
    light->m_kind = CLight::kDirectional;
    light->m_direction = {-1, -1, 1};
    light->m_diffuse = {1, 1, 1, 1};
    light->m_visible = true;
    Hang(light);
    for (const auto& dancer : dancers)
        if (dancer) {
            Hang(dancer->GetAvatar());
            dancer->ShowTeamRing();
        }
}

void CStateGameplay::FindLocalDancer()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return;
    if (room->localSeat < kDancerSeats) {
        localDancerIndex = seatToDancer[room->localSeat];
        // A seat that maps to no dancer gives a null localDancer, so users of it have to check.
        localDancer = localDancerIndex < kDancerSeats ? dancers[localDancerIndex].get() : nullptr;
    } else {
        // An onlooker's seat number lies outside the dancer range. Keeping it as the index makes
        // range checks such as the one in UpdateRanking fail, so no dancer is taken for the local
        // one.
        localDancerIndex = room->localSeat;
        isOnlooker = 1;
        for (const char* name : {"normalgame", "PKgame"})
            if (CCtlBase* window = Find(name))
                window->SetVisible(false);
    }
}

// Prepares one round's chart and dance script. Returns nothing on success and the text to show on
// failure; it does not refuse the song itself. The note player is replaced even when the chart
// then fails to load, whereas the script is replaced only once the chart is in.
std::optional<std::string> CStateGameplay::LoadRound(const SongEntry& song, const std::array<std::uint8_t, 84>* header,
                                                     std::uint8_t level, std::unique_ptr<CNotePlayer>& notes,
                                                     std::unique_ptr<CDanceScript>& script)
{
    const CRoomState* room = CRoomState::GetInstance();
    const std::string file = song.FileNameText();
    notes = std::make_unique<CNotePlayer>();
    CNewNote& engine = notes->GetEngine();
    engine.SetScrollSpeed(room ? room->speedIndex : 0);
    engine.SetDifficulty(level);
    NoteChartHeader parsed;
    NoteLoadResult loaded{NoteLoadError::kHeaderMismatch};
    if (header && NoteChartHeader::FromBytes(*header, parsed))
        loaded = engine.LoadNote("Music\\" + file, std::uint32_t(song.songId), 0, parsed);
    if (!loaded)
        return NoteLoadText(loaded, file);

    // Each round dances its own song's script; one that cannot be read
    // cannot time the round's reports.
    script = std::make_unique<CDanceScript>();
    const std::string dance = file.size() > 4 ? file.substr(0, file.size() - 4) + ".dps" : std::string();
    bool read = false;
    // An exception while reading the script or its motions ends like a missing file, so the caller
    // has one kind of failure to handle. The script and its motions are in different archives,
    // hence the switch between the two calls.
    try {
        SetArcFolder("Datas\\Dance.bin");
        read = !dance.empty() && script->Load(dance);
        SetArcFolder("Datas\\Motion.bin");
        if (read)
            script->ResolveMotions();
    } catch (const std::exception&) {
        read = false;
    }
    // Placed after the catch so that the archive folder is reset on success, failure and exception
    // alike.
    ClearArcFolder();
    if (!read)
        return gbk::FromUtf8("找不到") + dance + gbk::FromUtf8("文件.");
    return std::nullopt;
}

// Packs the occupied seats into consecutive dancer indices: seats 0, 2 and 5 become dancers 0, 1
// and 2, and seatToDancer keeps the link. Each player gets two figures with the same start values,
// one in dancers by index and a twin in seatDancers by seat. Mixing up seat and index reaches the
// wrong dancer as soon as a seat is empty.
void CStateGameplay::SetUpDancers()
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room)
        return;
    SetArcFolder("Datas\\Avatar.bin");
    // Mode rule 1 forces set 1; otherwise the room's option chooses, and an option above 2 falls
    // back to set 0.
    const std::uint32_t set = room->modeRule == 1 ? 1 : room->roomOption <= 2 ? room->roomOption : 0;
    // Place 0 is kept for the host wherever it sits. With the host in seat 2 of three, seats 0 and
    // 1 take places 1 and 2, and the host takes 0.
    std::uint32_t nextFreePlace = 1;
    // Team formations: the area each team took and the places given in it.
    std::array<std::int32_t, 4> teamArea{-1, -1, -1, -1};
    std::array<std::uint32_t, 3> areaUsed{};
    std::uint32_t areasTaken = 0;
    std::uint8_t index = 0;
    for (std::uint8_t seat = 0; seat < kDancerSeats; ++seat) {
        const SUserInfo* player = room->seats[seat];
        if (!player || room->seatStates[seat] != CRoomState::kSeatOccupied)
            continue;
        const int sex = player->sex ? 1 : 0;
        auto dancer = std::make_unique<CDancer>(sex, CreateAvatar(*player));
        auto twin = std::make_unique<CDancer>(sex, CreateAvatar(*player));
        twin->PlayIdle();
        if (seat == room->localSeat)
            if (CCtlBase* arrow = panelArrows[index])
                arrow->SetVisible(true);
        if (CCtlLabel* label = panelLabels[index]) {
            label->SetText(player->nickname);
            label->SetTextColour(PlateColour(player->team));
        }
        if (CCtlStatic* picture = panelPictures[index])
            picture->SetVisible(true);
        for (CDancer* d : {dancer.get(), twin.get()}) {
            d->maxHp = kFullHp;
            d->hp = kFullHp;
            d->maxMagic = kFullMagic;
            d->screenValues[0] = 5;
            d->screenFlag = 1;
            d->InitHandTrails(trailTexture);
            d->FindRootBones();
            d->team = player->team;
        }
        dancer->inputKind = player->inputKind;

        D3DXVECTOR3 place(0, 0, 0);
        if (gameMode == 1) {
            // Every duel seat holds a dancer: the seat is the slot.
            if (const auto slot = PkSlot(dancerCount, seat)) {
                place = slot->position;
                dancer->facing = twin->facing = slot->facing;
            }
        } else if (gameMode == 2) {
            // The couples' places come once every dancer is known.
        } else if (teamMode == 0) {
            place = FreePlace(set, dancerCount, seat == room->hostSeat ? 0 : nextFreePlace);
            if (seat != room->hostSeat)
                ++nextFreePlace;
        } else {
            const std::uint8_t team = player->team;
            // Areas go to teams in the order the seats bring them up, not by team number: if seat
            // 0 is in team 3 and seat 1 in team 1, team 3 gets area 0 and team 1 gets area 1. That
            // first seat also becomes the team's leader. A team number above 3, or a fourth team,
            // gets no area and its dancers stay at the origin.
            if (team < teamArea.size() && teamArea[team] < 0 && areasTaken < 3) {
                teamArea[team] = std::int32_t(areasTaken++);
                if (team >= 1 && team <= 3)
                    leaderSeats[team - 1] = seat;
            }
            if (team < teamArea.size() && teamArea[team] >= 0) {
                const std::uint32_t area = std::uint32_t(teamArea[team]);
                dancerAreas[index] = std::uint8_t(area);
                // Places are given out in seat order, so the team's first dancer, its leader, gets
                // place 0, the same place StartLeaderMove later sends a new leader to. Members
                // beyond the area's places stay at the origin.
                if (const auto p = TeamPlace(teamMode, area, areaUsed[area]++))
                    place = *p;
            }
        }
        dancer->walkPosition = place;
        twin->walkPosition = place;
        // The moves empty dancer and twin, so whatever still needs them has to be done above.
        dancers[index] = std::move(dancer);
        seatDancers[seat] = std::move(twin);
        seatToDancer[seat] = index;
        MakeExpressionBoard(index);
        ++index;
    }
    ClearArcFolder();
}

// Replaces a recorder that already exists, and what it held goes with it.
void CStateGameplay::NewRecorder()
{
    replay = std::make_unique<CReplay>();
    replay->Reset();
    replay->BeginRecording();
}

// Does nothing unless the block has exactly the size the replay header expects, so both the block
// and the recorder must exist before the call.
void CStateGameplay::GiveSettingsToReplay()
{
    if (!replay || settingsBlock.size() != SReplayHeader::kSettingsSize)
        return;
    std::array<std::uint8_t, SReplayHeader::kSettingsSize> block{};
    std::copy(settingsBlock.begin(), settingsBlock.end(), block.begin());
    replay->SetSettings(block);
}

// Writes the block first and hands it over last, because the new recorder starts without these
// settings. A negative modeByte lets the room decide the mode.
void CStateGameplay::StartRecording(const SongEntry& song, std::int32_t modeByte)
{
    WriteSettingsBlock(song, modeByte);
    NewRecorder();
    GiveSettingsToReplay();
}

// Without a room or a note player the previous settingsBlock stays unchanged.
void CStateGameplay::WriteSettingsBlock(const SongEntry& song, std::int32_t modeByte)
{
    const CRoomState* room = CRoomState::GetInstance();
    if (!room || !notePlayer)
        return;
    gameplay_msg::SettingsBlock block;
    block.randomValue = Random();
    block.sceneId = room->sceneId;
    block.dancers = std::int32_t(CountDancers());
    block.musicId = room->musicId;
    block.localSeat = room->localSeat;
    block.lengthValue = notePlayer->GetEngine().GetLengthValue();
    block.levelValue = std::uint32_t(song.noteCount[std::min<std::size_t>(room->difficulty, 2)]);
    block.difficulty = room->difficulty;
    block.songList = room->keyboardMode;
    // A modeByte of 0 or more wins; otherwise mode rule 1 is written as 4, and any other rule
    // passes the room's own mode on.
    block.roomMode = modeByte >= 0 ? std::uint8_t(modeByte) : room->modeRule == 1 ? 4 : room->roomMode;
    block.teamPlay = std::uint8_t(room->startValue);
    block.roomName = room->roomName;
    block.speedIndex = room->speedIndex;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        // tm_year counts from 1900, so 2031 is 131 and is stored as 31; tm_mon counts from 0,
        // hence the 1 added below. If the conversion fails, the date fields keep their initial
        // values.
        block.year = local.tm_year % 100;
        block.month = local.tm_mon + 1;
        block.day = local.tm_mday;
        block.hour = local.tm_hour;
        block.minute = local.tm_min;
        block.second = local.tm_sec;
    }
    block.msPerUnit = msPerUnit;
    const auto bytes = gameplay_msg::SettingsBytes(block);
    settingsBlock.assign(bytes.begin(), bytes.end());
}
