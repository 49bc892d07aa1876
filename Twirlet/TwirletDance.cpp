// The companion's play list and dance: paid plays asked of the server, the
// chart checked against the header the server sends, and the avatar moved
// through the song's dance script in time with its music.
#include "Twirlet/TwirletCore.h"

#include "Note/NoteChart.h"
#include "System/AnimController.h"
#include "System/ArcFile.h"
#include "System/FileWin.h"
#include "System/Hierarchy.h"
#include "Twirlet/TwirletHost.h"
#include "Twirlet/TwirletMsg.h"
#include "game/SongMgr.h"
#include "platform/Gbk.h"
#include "platform/VirtualKey.h"
#include "sound/SoundMgr.h"
#include "world/Avatar.h"
#include "world/DanceScript.h"
#include "world/MotionMgr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

using namespace twirlet_msg;

namespace {

// Play lists are short vectors searched from the front, so each lookup is linear and the order in
// which songs were added is kept.
bool Contains(const std::vector<int>& list, int song) { return std::find(list.begin(), list.end(), song) != list.end(); }

// Removes the first match only, which is enough because AddToPlayList refuses duplicates. A song
// that is absent is ignored, as happens when a song already played is taken from m_unplayed.
void Erase(std::vector<int>& list, int song)
{
    const auto it = std::find(list.begin(), list.end(), song);
    if (it != list.end())
        list.erase(it);
}

} // namespace

// Keeps two lists in step: m_playList holds the order, m_unplayed the songs random play may still
// draw in this round. A duplicate returns false and changes neither.
bool CTwirletCore::AddToPlayList(int song)
{
    if (Contains(m_playList, song))
        return false;
    m_playList.push_back(song);
    m_unplayed.push_back(song);
    return true;
}

bool CTwirletCore::RemoveFromPlayList(int song)
{
    if (!Contains(m_playList, song))
        return false;
    // The successor has to be found while the song is still listed. With songs 5, 7, 9 and 7 due
    // next, removing 7 first makes 9 the next song and only then erases 7.
    if (song == m_nextSong)
        PickNextSong(song);
    Erase(m_playList, song);
    Erase(m_unplayed, song);
    return true;
}

// The song being danced goes on; PlayNextInList finds an empty list at its end and asks for
// nothing.
void CTwirletCore::ClearPlayList()
{
    m_playList.clear();
    m_unplayed.clear();
    m_nextSong = -1;
}

// Returns -1 for an index outside the list.
int CTwirletCore::GetPlayListSong(int index) const
{
    return index >= 0 && index < GetPlayListSize() ? m_playList[std::size_t(index)] : -1;
}

// Sets m_nextSong to the song listed after the given one. The last song wraps to the front only
// with repeat on; otherwise, and for an unlisted song, the result is -1, meaning none.
void CTwirletCore::PickNextSong(int song)
{
    const auto it = std::find(m_playList.begin(), m_playList.end(), song);
    if (it == m_playList.end())
        m_nextSong = -1;
    else if (it + 1 != m_playList.end())
        m_nextSong = *(it + 1);
    else
        m_nextSong = m_repeat ? m_playList.front() : -1;
}


// Asks the user first only if confirm is set and the saved option is still on. Songs that follow
// on from the play list pass false, so they go straight to the server and leave the jukebox open.
void CTwirletCore::RequestPlay(int song, bool confirm)
{
    if (!confirm || m_config.bytes[TwirletConfigFile::kConfirmPlay] == 0) {
        SendPlayRequest(song, confirm);
        return;
    }
    const std::string text = FormatText("每次播放都将消耗一张欢乐券，剩余欢乐券%u张。", m_userInfo.lotteryTickets);
    const std::uint32_t session = m_session;
    auto done = [this, song, session](int result) {
        // An answer read after the session ended buys nothing in the next.
        if (session != m_session)
            return;
        // Result 0 plays and switches the question off for good, result 1 plays but keeps asking,
        // and any other result sends nothing.
        if (result == 0) {
            m_config.bytes[TwirletConfigFile::kConfirmPlay] = 0;
            SaveConfig();
        }
        if (result == 0 || result == 1)
            SendPlayRequest(song, true);
    };
    // With no host to show the question, the play goes ahead as result 1, so the saved option is
    // untouched.
    if (m_host != nullptr)
        m_host->ShowJukeboxNotice(3, text, std::move(done));
    else
        done(1);
}

void CTwirletCore::SendPlayRequest(int song, bool hideJukebox)
{
    CMsg request;
    WritePlayReq(request, static_cast<std::uint32_t>(song));
    Send(request);
    if (hideJukebox && m_host != nullptr)
        m_host->HideJukebox();
}

// Song data is loaded only after the server has accepted the play. Replies that arrive outside the
// running state or cannot be read are dropped.
void CTwirletCore::OnPlayReply(CMsg& message)
{
    if (m_state != kRunning)
        return;
    const PlayAck ack = ReadPlayAck(message);
    if (!ack.read)
        return;
    switch (ack.result) {
    case 0:
        // Must be stored before StartSong, because LoadChart checks the chart file against this
        // header.
        m_chartHeader = ack.chartHeader;
        // The server's next record corrects the count; until then it never
        // wraps below nothing.
        if (m_userInfo.lotteryTickets > 0)
            --m_userInfo.lotteryTickets;
        StartSong(static_cast<int>(ack.song));
        break;
    case 1: JukeboxNotice("欢乐券不足，无法播放"); break;
    case 2: JukeboxNotice("歌曲错误，无法播放"); break;
    default: break;
    }
}

void CTwirletCore::JukeboxNotice(const char* utf8Text)
{
    if (m_host != nullptr)
        m_host->ShowJukeboxNotice(0, gbk::FromUtf8(utf8Text), nullptr);
}

void CTwirletCore::StartSong(int song)
{
    // The server's unsigned song number was cast to int, so one too large for it arrives here as a
    // negative value.
    if (song < 0)
        return;
    // Silences the old song and rests the avatar before the script and motions it used are
    // replaced. It also leaves m_danceCode at 1, which holds if the new song is refused below.
    StopDance();
    m_currentSong = song;
    PickNextSong(song);
    const auto listed = std::find(m_playList.begin(), m_playList.end(), song);
    if (listed != m_playList.end() && m_host != nullptr)
        m_host->ShowPlayListPageOf(static_cast<int>(listed - m_playList.begin()));
    // When the last unplayed song starts, a new round begins with the whole list, including the
    // song now starting.
    if (!m_unplayed.empty()) {
        Erase(m_unplayed, song);
        if (m_unplayed.empty())
            m_unplayed = m_playList;
    }
    if (m_host != nullptr)
        m_host->MarkPlayingSong(song);

    SongEntry entry;
    if (const CSongMgr* songs = CSongMgr::GetInstance())
        songs->GetSong(song, entry, 1);
    const std::string fileName = entry.FileNameText();

    auto script = std::make_unique<CDanceScript>();
    bool scriptRead = false;
    // The script is loaded under Dance.bin and its motions are resolved under Motion.bin, so each
    // folder must be set ahead of the step that depends on it.
    SetArcFolder("Datas\\Dance.bin");
    // The last four characters are cut, so "0001K.gn" asks for "0001.dps". A shorter name loads no
    // script and the song is refused below.
    if (fileName.size() > 4)
        scriptRead = script->Load(fileName.substr(0, fileName.size() - 4) + ".dps");
    // The last song's moves are over (the avatar rests since StopDance):
    // their motions go, so that a long play list does not pile them up.
    if (CMotionMgr* motions = CMotionMgr::GetInstance())
        motions->ReleaseDanceMotions();
    SetArcFolder("Datas\\Motion.bin");
    if (scriptRead)
        script->ResolveMotions();
    // Stored even when the load failed, since headerValue is read from it just below.
    m_danceScript = std::move(script);

    const std::string chartPath = "music\\" + fileName;
    const bool chartRead = !fileName.empty() && LoadChart(chartPath);
    // The tempo: a script without sections, a chart that failed its checks
    // or values that give no beat cannot be danced; the paid play is told
    // to have failed rather than danced to another song's tempo.
    const double divisor = double(ChartValue(kChartValueB)) * double(m_danceScript->headerValue);
    // Milliseconds per beat, cut to a whole number: values 48 and 4 with a script header value of
    // 24 give 48000 / 96 = 500. A zero divisor gives 0, which the next test refuses.
    const double beat = divisor > 0 ? std::trunc(double(ChartValue(kChartValueA)) * 1000.0 / divisor) : 0.0;
    if (!scriptRead || m_danceScript->GetSectionCount() == 0 || !chartRead || !(beat >= 1.0) ||
        beat > double(UINT32_MAX)) {
        m_danceScript.reset();
        // The section was taken from a script, so it must not outlive one.
        m_section = nullptr;
        m_currentSong = -1;
        JukeboxNotice("歌曲错误，无法播放");
        return;
    }
    m_beatMs = static_cast<std::uint32_t>(beat);

    m_sectionStart = Now();
    m_sectionIndex = 0;
    // Section values count beats: 8 beats of 500 ms last 4000 ms, or 2000 ms at double speed.
    m_sectionDuration = ScaledMs(double(m_danceScript->GetSectionValue(0)) * m_beatMs);
    m_section = m_danceScript->GetSection(0);
    m_remaining = m_danceScript->GetSectionLength(0);
    m_moveIndex = 0;
    PlayNextMove();

    // The music sits beside the chart: "xxxK.gn" or "xxxT.gn" plays "xxx.ogg".
    std::size_t cut = chartPath.find("K.gn");
    if (cut == std::string::npos)
        cut = chartPath.find("T.gn");
    // A name with neither ending is danced without music.
    if (cut != std::string::npos) {
        if (CSoundMgr* sound = CSoundMgr::GetInstance()) {
            sound->PlaySong(chartPath.substr(0, cut) + ".ogg");
            sound->ResumeSong();
            ApplySongFrequency();
        }
    }
    m_paused = false;
    // Set last, as UpdateDance does nothing until the code is 0.
    m_danceCode = 0;
}

// Reads four bytes, lowest first, so 10 27 00 00 in hex is 10000. The offset must leave three more
// bytes after it.
std::uint32_t CTwirletCore::ChartValue(std::size_t offset) const
{
    return std::uint32_t(m_chartInfo[offset]) | std::uint32_t(m_chartInfo[offset + 1]) << 8 |
           std::uint32_t(m_chartInfo[offset + 2]) << 16 | std::uint32_t(m_chartInfo[offset + 3]) << 24;
}

// The file holds the chart without its header, which came with the play reply. The file size plus
// the header size must therefore equal the total the header names.
bool CTwirletCore::LoadChart(const std::string& path)
{
    CFileWin file;
    if (!file.Open(path))
        return false;
    NoteChartHeader header;
    // The size is checked before anything is read: a file of another song
    // is not read whole.
    if (!NoteChartHeader::FromBytes(m_chartHeader, header) ||
        std::uint64_t(file.GetSize()) + NoteChartHeader::kSize != header.totalSize)
        return false;
    std::vector<std::uint8_t> bytes(file.GetSize());
    if (file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size())
        return false;
    return OpenChartInfo(m_chartHeader, std::move(bytes), m_chartInfo);
}

float CTwirletCore::DanceSpeed() const
{
    // The options dialog sets the speed unbounded; no speed divides by zero.
    return m_speed > 0 && std::isfinite(m_speed) ? m_speed : 1.0f;
}

// Turns song time into real time at the present speed: 4000 ms at speed 2 takes 2000. Results are
// held within 32 bits, because casting an out-of-range double is undefined.
std::uint32_t CTwirletCore::ScaledMs(double ms) const
{
    const double scaled = std::trunc(ms / DanceSpeed());
    return scaled <= 0 ? 0 : scaled >= double(UINT32_MAX) ? UINT32_MAX : static_cast<std::uint32_t>(scaled);
}

void CTwirletCore::ApplySongFrequency()
{
    CSoundMgr* sound = CSoundMgr::GetInstance();
    if (sound == nullptr)
        return;
    // The stream's own rate, so that speed 1 is the rate the chart was timed at.
    const float base = sound->GetSongBaseFrequency();
    sound->SetSongFrequency(DanceSpeed() * (base > 0 ? base : kDefaultSongHz));
}

bool CTwirletCore::IsMotionPlaying() const
{
    if (m_avatar == nullptr)
        return false;
    CHierarchy* skeleton = m_avatar->GetSkeleton();
    const CAnimController* controller = skeleton != nullptr ? skeleton->GetAnimController() : nullptr;
    return controller != nullptr && (controller->m_flags & CAnimController::kPlaying) != 0;
}

void CTwirletCore::PlayDanceMove(const DanceMove& move, float rate, float start, float end)
{
    // The rate is in segment units per second, and the factor makes it per millisecond. A segment
    // from 30 to 90 over 2 seconds has rate 30, or 0.03 at speed 1.
    SetAnimationSpeed(DanceSpeed() * rate * 0.001f);
    if (m_avatar == nullptr)
        return;
    if (const CMotionMgr* motions = CMotionMgr::GetInstance())
        if (const CMotion* motion = motions->GetDanceMotion(move.motionIndex, m_userInfo.sex == 1 ? 1 : 0))
            m_avatar->PlayMotion(motion, false, true, start, end);
}

// Starts the move at m_moveIndex and steps past it. m_remaining is the section time not yet given
// to moves, in seconds; a move longer than what is left still plays whole and uses it up, and
// later moves are skipped one per call.
void CTwirletCore::PlayNextMove()
{
    if (m_section == nullptr || m_moveIndex < 0 || std::size_t(m_moveIndex) >= m_section->moves.size())
        return;
    const DanceMove& move = m_section->moves[std::size_t(m_moveIndex)];
    const float d = move.duration;
    // A move of no time has no rate to play at.
    if (!(d > 0)) {
        ++m_moveIndex;
        return;
    }
    if (d <= m_remaining) {
        m_remaining -= d;
    } else if (m_remaining > 0) {
        m_remaining = 0;
    } else {
        ++m_moveIndex;
        return;
    }
    const float s = float(move.segmentStart), e = float(move.segmentEnd);
    PlayDanceMove(move, (e - s) / d, s, e);
    ++m_moveIndex;
}

// Starts the section partway, t seconds in. The caller must first set m_remaining to the full
// section length, since the time of the moves passed over is taken off here.
void CTwirletCore::SeekInSection(float t)
{
    if (m_section == nullptr)
        return;
    const std::vector<DanceMove>& moves = m_section->moves;
    float before = 0;
    std::size_t k = 0;
    // Finds the move whose span contains t. With moves of 2 and 3 seconds and t at 3.5, it stops
    // at the second with before at 2.
    while (k < moves.size() && !(before + moves[k].duration > t))
        before += moves[k++].duration;
    m_moveIndex = static_cast<int>(k);
    // Past the last move the section rests until its time is over.
    if (k == moves.size())
        return;
    const DanceMove& move = moves[k];
    const float d = move.duration;
    if (!(d > 0)) {
        ++m_moveIndex;
        return;
    }
    m_remaining -= before;
    const float s = float(move.segmentStart), e = float(move.segmentEnd);
    const float rate = (e - s) / d;
    // Continuing that case, a segment from 0 to 90 over 3 seconds has rate 30 and is entered at
    // 1.5 * 30 = 45.
    const float start = (t - before) * rate + s;
    float end = e;
    if (m_remaining > d) {
        m_remaining -= d;
    } else if (m_remaining > 0) {
        // A move cut short by the section's end stops early unless it is marked to play in full:
        // with 2 seconds left at rate 30 from 0, it ends at 60.
        if (move.fullSegment == 0)
            end = m_remaining * rate + s;
        m_remaining = 0;
    } else {
        ++m_moveIndex;
        return;
    }
    PlayDanceMove(move, rate, start, end);
    ++m_moveIndex;
}

// Places the dance at a song position given in milliseconds at normal speed. With sections of 4000
// and 8000 ms, position 6000 lands 2 seconds into the second, with 6000 ms left to run.
void CTwirletCore::SeekDance(std::uint32_t ms)
{
    if (m_danceScript == nullptr || m_danceScript->GetSectionCount() == 0)
        return;
    const std::size_t count = m_danceScript->GetSectionCount();
    const double position = ms;
    double sectionOffset = 0, sectionLength = 0;
    std::size_t i = 0;
    for (;; ++i) {
        sectionLength = double(m_danceScript->GetSectionValue(i)) * m_beatMs;
        if (sectionOffset + sectionLength > position || i + 1 == count)
            break;
        sectionOffset += sectionLength;
    }
    m_sectionIndex = static_cast<int>(i);
    m_section = m_danceScript->GetSection(i);
    m_moveIndex = 0;
    m_remaining = m_danceScript->GetSectionLength(i);
    // The section clock restarts now, so the duration set next covers only what is left of the
    // section.
    m_sectionStart = Now();
    // Beyond the last section's end nothing is left of it.
    m_sectionDuration = ScaledMs(sectionOffset + sectionLength - position);
    SeekInSection(float((position - sectionOffset) / 1000.0));
}

// A running motion is left to finish; after it comes the next move, or the rest motion once the
// section has no more.
void CTwirletCore::UpdateDanceMove()
{
    if (m_avatar == nullptr || m_section == nullptr || IsMotionPlaying())
        return;
    if (m_moveIndex >= 0 && std::size_t(m_moveIndex) < m_section->moves.size())
        PlayNextMove();
    else
        PlayRestMotion();
}

// Sections change by the clock, not by whether their moves are done. It acts only while
// m_danceCode is 0, so a paused or stopped dance stays where it is.
void CTwirletCore::UpdateDance()
{
    if (m_danceCode != 0 || m_danceScript == nullptr)
        return;
    const std::uint32_t now = Now();
    if (now - m_sectionStart >= m_sectionDuration) {
        m_sectionStart = now;
        const std::size_t next = std::size_t(m_sectionIndex) + 1;
        if (next < m_danceScript->GetSectionCount()) {
            m_sectionIndex = static_cast<int>(next);
            m_sectionDuration = ScaledMs(double(m_danceScript->GetSectionValue(next)) * m_beatMs);
            m_section = m_danceScript->GetSection(next);
            m_remaining = m_danceScript->GetSectionLength(next);
            m_moveIndex = 0;
            PlayNextMove();
            // A speed changed during the last section reaches the music here, together with the
            // new section's duration.
            ApplySongFrequency();
        } else {
            // Stopping first sets m_danceCode to 1, so the next song is asked for once and not on
            // every update while the reply is awaited.
            StopDance();
            PlayNextInList();
            return;
        }
    }
    UpdateDanceMove();
}

void CTwirletCore::PlayNextInList()
{
    if (m_playList.empty())
        return;
    int pick = -1;
    if (m_random) {
        if (m_unplayed.empty())
            m_unplayed = m_playList;
        // The pick stays in m_unplayed until StartSong removes it, so a play the server refuses
        // does not use up its turn.
        pick = m_unplayed[std::size_t(std::rand()) % m_unplayed.size()];
    } else {
        const auto it = std::find(m_playList.begin(), m_playList.end(), m_currentSong);
        if (it != m_playList.end()) {
            if (it + 1 != m_playList.end())
                pick = *(it + 1);
            else if (m_repeat)
                pick = m_playList.front();
        } else if (m_nextSong != -1) {
            // The finished song was taken off the list while it played, so the successor noted in
            // m_nextSong carries the order on.
            pick = m_nextSong;
        } else if (m_repeat) {
            pick = m_playList.front();
        }
    }
    if (pick >= 0)
        RequestPlay(pick, false);
}

// Does nothing if already stopped. The current song number is kept, because PlayNextInList looks
// up its place in the list afterwards.
void CTwirletCore::StopDance()
{
    if (m_danceCode == 1)
        return;
    PlayRestMotion();
    if (CSoundMgr* sound = CSoundMgr::GetInstance())
        sound->StopSong();
    m_danceCode = 1;
}

// m_danceCode is 0 while dancing, 1 when stopped and 2 when paused; a stopped dance ignores the
// toggle. Resuming seeks the dance to the music's position before the music runs on.
void CTwirletCore::TogglePause()
{
    CSoundMgr* sound = CSoundMgr::GetInstance();
    if (m_danceCode == 0 && !m_paused) {
        if (sound != nullptr)
            sound->PauseSong(true);
        m_paused = true;
        m_danceCode = 2;
        PlayRestMotion();
    } else if (m_danceCode == 2 && m_paused) {
        // The millisecond position: whole seconds would resume up to a
        // second away from the music.
        SeekDance(sound != nullptr ? sound->GetSongPositionMs() : 0);
        if (sound != nullptr)
            sound->PauseSong(false);
        m_paused = false;
        m_danceCode = 0;
    }
}

// Acts on release, so holding the key changes the speed once. Page Up doubles and Page Down halves
// it, within the limits.
void CTwirletCore::OnSpeedKey(bool pressed, std::uint32_t key)
{
    if (pressed)
        return;
    if (key == platform::kVkPrior)
        m_speed *= 2.0f;
    else if (key == platform::kVkNext)
        m_speed *= 0.5f;
    else
        return;
    m_speed = std::clamp(m_speed, kMinSpeed, kMaxSpeed);
}
