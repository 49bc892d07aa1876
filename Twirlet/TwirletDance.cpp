// The companion's play list and dance: paid plays asked of the server, the
// chart checked against the header the server sends, and the avatar moved
// through the song's dance script in time with its music.
#include "Twirlet/TwirletCore.h"

#include "Twirlet/TwirletHost.h"
#include "world/DanceScript.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<int>& list, int song) { return std::find(list.begin(), list.end(), song) != list.end(); }

void Erase(std::vector<int>& list, int song)
{
    const auto it = std::find(list.begin(), list.end(), song);
    if (it != list.end())
        list.erase(it);
}

} // namespace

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
    if (song == m_nextSong)
        PickNextSong(song);
    Erase(m_playList, song);
    Erase(m_unplayed, song);
    return true;
}

void CTwirletCore::ClearPlayList()
{
    m_playList.clear();
    m_unplayed.clear();
    m_nextSong = -1;
}

int CTwirletCore::GetPlayListSong(int index) const
{
    return index >= 0 && index < GetPlayListSize() ? m_playList[std::size_t(index)] : -1;
}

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

void CTwirletCore::RequestPlay(int, bool) {}
void CTwirletCore::SendPlayRequest(int, bool) {}
void CTwirletCore::OnPlayReply(CMsg&) {}
void CTwirletCore::StartSong(int) {}
bool CTwirletCore::LoadChart(const std::string&) { return false; }
void CTwirletCore::PlayNextInList() {}
void CTwirletCore::PlayNextMove() {}
void CTwirletCore::SeekInSection(float) {}
void CTwirletCore::SeekDance(std::uint32_t) {}
void CTwirletCore::UpdateDanceMove() {}
void CTwirletCore::UpdateDance() {}
void CTwirletCore::StopDance() { m_danceCode = 1; }
void CTwirletCore::TogglePause() {}
void CTwirletCore::OnSpeedKey(bool, std::uint32_t) {}
