/*
 * Ties one note engine to the input map, the renderer and the sound manager. The constructor picks
 * a row of the skin table and loads its files from two archives in turn. Each frame Update acts on
 * the engine's state and then hands over to ReadKeys, which turns action codes into lanes for
 * KeyDown and KeyUp; the key-down bytes these share are kept in the engine. Render sets the device
 * states anew before the engine draws.
 */
#include "Note/NotePlayer.h"

#include "Note/NoteField.h"
#include "System/ArcFile.h"
#include "System/InputMap.h"
#include "System/RenderSysD3D.h"
#include "game/RoomState.h"
#include "platform/D3DXMath.h"
#include "sound/SoundMgr.h"

#include <array>

namespace {

constexpr std::uint8_t kSlantSubMode = 1;

// By room note-skin value 1 to 8; any other value takes the last entry.
constexpr std::array<CNotePlayer::SSkin, 9> kSkins = {{
    {"note_image6.dgn", "note_image6_down.dgn", "game_eft_2.dge"},
    {"note_image6.dgn", "note_image6_down.dgn", "game_eft_5.dge"},
    {"note_image8.dgn", "note_image8_down.dgn", "game_eft_8.dge"},
    {"note_image9.dgn", "note_image9_down.dgn", "game_eft_9.dge"},
    {"note_image10.dgn", "note_image10_down.dgn", "game_eft_10.dge"},
    {"note_image6.dgn", "note_image6_down.dgn", "game_eft_11.dge"},
    {"note_image5.dgn", "note_image5_down.dgn", "game_eft_12.dge"},
    {"note_image5.dgn", "note_image5_down.dgn", "game_eft_13.dge"},
    {"note_image5.dgn", "note_image5_down.dgn", "game_eft_5.dge"},
}};

// Lane actions by key lane.
constexpr std::array<std::uint32_t, kKeyLaneCount> kLaneActions = {31, 32, 33, 57, 36, 37, 38};

} // namespace

// Values count from 1 while the table counts from 0, so value 3 takes kSkins[2]; 0 and anything
// above 8 take the ninth row.
const CNotePlayer::SSkin& CNotePlayer::SkinOf(std::uint32_t noteSkinValue)
{
    return noteSkinValue >= 1 && noteSkinValue <= 8 ? kSkins[noteSkinValue - 1] : kSkins.back();
}

std::string CNotePlayer::NoteSkinFile(std::uint32_t noteSkinValue, std::uint8_t subMode)
{
    const SSkin& skin = SkinOf(noteSkinValue);
    return subMode == kSlantSubMode ? skin.slantNoteSkin : skin.noteSkin;
}

// The lane is the position in the table: action 57 gives lane 3.
std::int32_t CNotePlayer::LaneOfAction(std::uint32_t action)
{
    for (std::size_t k = 0; k < kLaneActions.size(); ++k)
        if (kLaneActions[k] == action)
            return static_cast<std::int32_t>(k);
    return -1;
}

CNotePlayer::CNotePlayer() : m_engine(std::make_unique<CNewNote>())
{
    const CRoomState* room = CRoomState::GetInstance();
    const std::uint32_t skin = room ? room->noteSkin : 8;
    // The folder is set before each load because the skin and the hit effect come from different
    // archives; swapping the calls would look for a name in the wrong one.
    SetArcFolder("Datas\\NoteImage.bin");
    m_engine->LoadNoteImages(NoteSkinFile(skin, room ? room->subMode : 0));
    SetArcFolder("Datas\\Effect.bin");
    m_engine->LoadHitEffect(SkinOf(skin).hitEffect);
}

CNotePlayer::~CNotePlayer() = default;

void CNotePlayer::Update(bool readKeys)
{
    switch (m_engine->GetState()) {
    case CNewNote::kStatePlaying:
        m_engine->Update();
        break;
    case CNewNote::kStateOver:
        if (CSoundMgr* sound = CSoundMgr::GetInstance())
            sound->StopSong();
        return;
    default:
        break;
    }
    if (!m_engine->IsSpectator())
        ReadKeys(readKeys);
}

void CNotePlayer::ReadKeys(bool apply)
{
    CInputMap& map = CInputMap::Get();
    if (apply && !m_engine->IsAutoPlay()) {
        for (const InputEvent& event : map.GetEvents()) {
            const std::int32_t lane = LaneOfAction(event.code);
            if (lane < 0)
                continue;
            if (event.type == kKeyDownEvent)
                KeyDown(static_cast<std::uint8_t>(lane), event.time);
            else if (event.type == kKeyUpEvent)
                KeyUp(static_cast<std::uint8_t>(lane), event.time);
        }
    }
    // Cleared even when nothing was applied, so presses made while keys are ignored are not played
    // later.
    map.ClearEvents();
}

void CNotePlayer::KeyDown(std::uint8_t keyLane, std::uint32_t eventTime)
{
    m_engine->OnKeyDown(keyLane, 1, eventTime);
    m_engine->SetKeyDown(keyLane, 1);
}

void CNotePlayer::KeyUp(std::uint8_t keyLane)
{
    // The byte must be tested before it is cleared below: it tells a release whose press went
    // through KeyDown from one whose press was dropped, for instance during auto-play.
    if (m_engine->GetKeyDown(keyLane) == 1)
        m_engine->OnKeyUp(keyLane);
    m_engine->SetKeyDown(keyLane, 0);
}

void CNotePlayer::KeyUp(std::uint8_t keyLane, std::uint32_t eventTime)
{
    if (m_engine->GetKeyDown(keyLane) == 1)
        m_engine->OnKeyUp(keyLane, eventTime);
    m_engine->SetKeyDown(keyLane, 0);
}

void CNotePlayer::Render(bool drawEffects)
{
    if (CRenderSysD3D* render = CRenderSysD3D::GetInstance())
        SetFieldState(*render);
    m_engine->Render(drawEffects);
}

void CNotePlayer::SetFieldState(CRenderSysD3D& render)
{
    SetNoteFieldProjection(render);
    render.SetLighting(false);
    render.SetBlend(kBlendSrcAlpha, kBlendInvSrcAlpha);
    render.SetAlphaTest(kCmpAlways, 0);
}

void CNotePlayer::EnableAutoPlay()
{
    m_engine->SetAutoPlay(true);
    m_engine->BeginShowTime();
}

void CNotePlayer::SetShowTimeEnding() { m_engine->ShowTimeEnding(); }

void CNotePlayer::DisableAutoPlay()
{
    // Undoes EnableAutoPlay in the same order; ReadKeys takes the player's keys again from its
    // next call.
    m_engine->SetAutoPlay(false);
    m_engine->EndShowTime();
}
