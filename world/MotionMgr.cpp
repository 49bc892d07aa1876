/*
 * Loads the body motions of both sexes into numbered groups and hands them out by group and index,
 * or by a random draw within a group. Two flat name tables feed Load, which cuts them into groups
 * at the '~' entries; GroupOf then does the range check and the choice of sex for the getters.
 * Dance motions sit in a separate pair of lists that grow together, so one index serves both
 * sexes. The lists hold plain pointers, null where nothing loaded, and the release methods give
 * the motions back and empty the lists.
 */
#include "world/MotionMgr.h"

#include "System/ArcFile.h"
#include "System/Motion.h"
#include "System/ResourceMgr.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <iterator>
#include <string>

namespace {

// Group after group; a name beginning with '~' ends a group.
const char* const kMenMotions[] = {
    "mrest0067.mot", "~",
    "mrest0036.mot", "mrest0024.mot", "mrest0032.mot", "mrest0028.mot", "mrest0027.mot", "mrest0025.mot",
    "mrest0034.mot", "mrest0026.mot", "mrest0017.mot", "mrest0018.mot", "~",
    "mrest0003.mot", "mrest0002_01.mot", "mrest0002_02.mot", "mrest0002_03.mot", "mrest0007.mot", "mrest0008.mot",
    "mrest0009.mot", "mrest0010.mot", "~",
    "mrest0002_01.mot", "mrest0002_02.mot", "mrest0002_03.mot", "~",
    "mrest0004.mot", "~",
    "mwin0001.mot", "~",
    "mwalk0001.mot", "~",
    "mrest0031.mot", "mrest0029.mot", "~",
    "mdance0141.mot", "mrest0023.mot", "~",
    "mrest0020.mot", "mrest0004.mot", "~",
    "mrest0045.mot", "~",
    "mrest0050.mot", "~",
    "mrest0041.mot", "mrest0042.mot", "mrest0043.mot", "~",
    "mrest0044.mot", "~",
    "mrest0046.mot", "mrest0060.mot", "~",
    "mrest0048.mot", "mrest0061.mot", "~",
    "mrest0047.mot", "mrest0062.mot", "~",
    "mrest0080.mot", "~",
    "mrest0055.mot", "~",
    "mrest0052.mot", "mrest0054.mot", "~",
    "mrest0065.mot", "~",
    "mrest0082.mot", "~",
    "mrest0068.mot", "~",
    "mrest0069.mot", "~",
    "mrest0070.mot", "mrest0071.mot", "mrest0083.mot", "mrest0073.mot", "mrest0074.mot", "mrest0075.mot",
    "mrest0076.mot", "mrest0084.mot", "~",
    "marest0070.mot", "marest0071.mot", "marest0083.mot", "marest0073.mot", "marest0074.mot", "marest0075.mot",
    "marest0076.mot", "marest0084.mot", "~",
    "dance0001_fox.mot", "~",
    "mrest0066.mot", "~",
    "mrest0058.mot", "~",
    "mwalk0002.mot", "~",
    "mrest0078.mot", "mrest0079.mot", "~",
    "mwin0003.mot", "~",
    "mlost0004.mot", "~",
    "mwaiting004.mot", "mwaiting007.mot", "mwaiting006.mot", "mwaiting005.mot", "mwaiting003.mot",
    "mwaiting002.mot", "mwaiting008.mot", "mwaiting001.mot", "mwaiting010.mot", "mwaiting009.mot",
    "mwaiting012.mot", "mwaiting011.mot", "~",
};

// The groups must stand in the same order as in the men's table, because a group's number is just
// its position and callers use one number for both sexes. Both tables hold 34 groups, matching
// kGroupCount. Order inside a group matters too where a caller picks by index: the room actor
// plays entry 0 to 7 of groups 24 and 25 for its emotes.
const char* const kWomenMotions[] = {
    "wrest0056.mot", "~",
    "wrest0026.mot", "wrest0025.mot", "wrest0024.mot", "wrest0023.mot", "wrest0022.mot", "wrest0021.mot",
    "wrest0020.mot", "wrest0015.mot", "wrest0016.mot", "wrest0019.mot", "~",
    "wrest0011.mot", "wrest0012.mot", "wrest0013.mot", "wrest0014.mot", "wrest0015.mot", "wrest0017.mot",
    "wrest0018.mot", "wrest0019.mot", "~",
    "wrest0011.mot", "wrest0013.mot", "wrest0016.mot", "wrest0017.mot", "wrest0018.mot", "~",
    "wlost0003.mot", "~",
    "wwin0002.mot", "~",
    "wwalk0001.mot", "~",
    "wrest0011.mot", "wrest0014.mot", "~",
    "wrest0003.mot", "wrest0027.mot", "~",
    "wrest0028.mot", "wrest0004.mot", "~",
    "wrest0035.mot", "~",
    "wrest0040.mot", "~",
    "wrest0031.mot", "wrest0032.mot", "wrest0033.mot", "~",
    "wrest0034.mot", "~",
    "wrest0036.mot", "wrest0049.mot", "~",
    "wrest0038.mot", "wrest0050.mot", "~",
    "wrest0037.mot", "wrest0051.mot", "~",
    "wrest0070.mot", "~",
    "wrest0047.mot", "~",
    "wrest0043.mot", "wrest0046.mot", "~",
    "wrest0052.mot", "~",
    "wrest0072.mot", "~",
    "wrest0066.mot", "~",
    "wrest0067.mot", "~",
    "wrest0058.mot", "wrest0059.mot", "wrest0073.mot", "wrest0061.mot", "wrest0062.mot", "wrest0063.mot",
    "wrest0064.mot", "wrest0074.mot", "~",
    "warest0058.mot", "warest0059.mot", "warest0073.mot", "warest0061.mot", "warest0062.mot", "warest0063.mot",
    "warest0064.mot", "warest0074.mot", "~",
    "dance0001_fox.mot", "~",
    "wrest0053.mot", "~",
    "wrest0057.mot", "~",
    "wwalk0002.mot", "~",
    "wrest0068.mot", "wrest0069.mot", "~",
    "wwin0003.mot", "~",
    "wlost0004.mot", "~",
    "wwaiting004.mot", "wwaiting007.mot", "wwaiting006.mot", "wwaiting005.mot", "wwaiting003.mot",
    "wwaiting002.mot", "wwaiting008.mot", "wwaiting001.mot", "wwaiting010.mot", "wwaiting009.mot",
    "wwaiting012.mot", "wwaiting011.mot", "~",
};

// Longer than any dance-script move name.
constexpr std::size_t kMaxDanceName = 259;

// Gives null when there is no resource manager, which callers store like a file that failed to
// load.
CMotion* LoadMotionFile(const std::string& name)
{
    CResourceMgr* resources = CResourceMgr::GetInstance();
    return resources ? resources->LoadMotion(name) : nullptr;
}

} // namespace

CMotionMgr::CMotionMgr(EngineForm form) : m_form(form) {}

// Destroying the lists frees only the pointers, so ReleaseAll has to run first for the motions to
// be given back.
CMotionMgr::~CMotionMgr() = default;

// Walks the flat table with a running group number. In the men's table the first name goes to
// group 0, the '~' after it moves on to group 1, and the next ten names land there. The loop stops
// once groupCount groups are closed, so with a count of 1 it ends at the first '~' and never
// touches group 1.
void CMotionMgr::LoadGroups(const char* const* names, std::size_t count, std::size_t groupCount,
                            std::array<Group, kGroupCount>& groups)
{
    std::size_t group = 0;
    for (std::size_t i = 0; i < count && group < groupCount; ++i) {
        if (names[i][0] == '~')
            ++group;
        else
            groups[group].push_back(LoadMotionFile(names[i]));
    }
}

void CMotionMgr::Load()
{
    // The folder setting stays in force for both tables and is cleared at the end, so later loads
    // do not look in this archive. LoadGroups appends, so groups already filled must be released
    // before loading again.
    SetArcFolder("Datas\\Motion.bin");
    const std::size_t groups = m_form == EngineForm::kCompanion ? 1 : m_men.size();
    LoadGroups(kMenMotions, std::size(kMenMotions), groups, m_men);
    LoadGroups(kWomenMotions, std::size(kWomenMotions), groups, m_women);
    ClearArcFolder();
}

// The one place that checks a group number: -1 and 34 both give null, which each caller turns into
// its own empty answer.
const CMotionMgr::Group* CMotionMgr::GroupOf(int group, int sex) const
{
    if (group < 0 || group >= kGroupCount)
        return nullptr;
    return sex ? &m_men[group] : &m_women[group];
}

CMotion* CMotionMgr::GetRandomMotion(int group, int sex, int* index)
{
    const Group* list = GroupOf(group, sex);
    // An empty group would make the remainder below divide by zero. Groups 1 to 33 are empty in
    // the companion.
    if (!list || list->empty())
        return nullptr;
    // With ten motions in the group, a draw of 27 picks entry 7. That entry may itself be null if
    // its file did not load, and `index` is written even then.
    const int chosen = std::rand() % static_cast<int>(list->size());
    if (index)
        *index = chosen;
    return (*list)[chosen];
}

CMotion* CMotionMgr::GetMotion(int group, std::size_t index, int sex) const
{
    const Group* list = GroupOf(group, sex);
    return list && index < list->size() ? (*list)[index] : nullptr;
}

std::size_t CMotionMgr::GetMotionCount(int group, int sex) const
{
    const Group* list = GroupOf(group, sex);
    return list ? list->size() : 0;
}

// Pushes exactly one entry to each list on every call, loaded or not, which keeps the two lists
// equally long and the returned index valid for both. A name "xstep.mot" loads "mstep.mot" for the
// men and "wstep.mot" for the women.
int CMotionMgr::AddDanceMotion(const char* name)
{
    // A null name is treated as an empty one, and a longer name is cut to its first 259
    // characters.
    const std::string file = std::string(name ? name : "").substr(0, kMaxDanceName);
    // The first character is a placeholder for the sex. An empty name has
    // no placeholder to replace and names no motion, but still takes its
    // index so that the moves after it keep theirs.
    const auto load = [&file](char sex) { return file.empty() ? nullptr : LoadMotionFile(sex + file.substr(1)); };
    m_menDances.push_back(load('m'));
    m_womenDances.push_back(load('w'));
    return static_cast<int>(m_menDances.size()) - 1;
}

// Also null for a valid index whose name was empty or whose file did not load.
CMotion* CMotionMgr::GetDanceMotion(int index, int sex) const
{
    const Group& list = sex ? m_menDances : m_womenDances;
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[index] : nullptr;
}

std::vector<std::string> CMotionMgr::GroupFileNames()
{
    std::vector<std::string> names;
    // The two tables differ in length, so spans give them a common type to loop over.
    for (const auto& list : {std::span<const char* const>(kMenMotions), std::span<const char* const>(kWomenMotions)})
        for (const char* name : list)
            if (name[0] != '~' && std::find(names.begin(), names.end(), name) == names.end())
                names.emplace_back(name);
    return names;
}

// Releases once per entry, not once per distinct motion: a file named in two groups was loaded
// twice and is released twice.
void CMotionMgr::Release(Group& list)
{
    for (CMotion* motion : list)
        if (motion)
            ReleaseResource(motion);
    list.clear();
}

// Dance indexes start again at 0 afterwards, so those handed out before must not be used any more.
void CMotionMgr::ReleaseDanceMotions()
{
    Release(m_menDances);
    Release(m_womenDances);
}

void CMotionMgr::ReleaseAll()
{
    for (Group& group : m_men)
        Release(group);
    for (Group& group : m_women)
        Release(group);
    ReleaseDanceMotions();
}
