/*
 * The motion library: 34 numbered groups of body motions for each sex,
 * loaded once at start-up from "Datas\Motion.bin", and the dance motions
 * that the song being prepared adds. A non-zero sex argument selects the
 * men's lists, 0 the women's. The companion's library holds only group 0,
 * the one rest motion of each sex it stands in.
 */
#pragma once

#include "System/EngineForm.h"
#include "System/Singleton.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMotion;

class CMotionMgr : public TSingleton<CMotionMgr> {
public:
    static constexpr int kGroupCount = 34;

    explicit CMotionMgr(EngineForm form = EngineForm::kGame);
    virtual ~CMotionMgr();

    // Fills every group of both sexes (the companion's: group 0) from the
    // built-in name lists; a file that does not load leaves an empty entry
    // in its place.
    void Load();

    // A motion of the group picked with rand(); its list index goes to
    // `index` when given. Null for a group number outside 0 to 33.
    CMotion* GetRandomMotion(int group, int sex, int* index = nullptr);
    // Null past the end of the group.
    CMotion* GetMotion(int group, std::size_t index, int sex) const;
    std::size_t GetMotionCount(int group, int sex) const;

    // Loads the name with its first character made 'm' into the men's list
    // and made 'w' into the women's; the new index. An empty name gets an
    // index without motions.
    int AddDanceMotion(const char* name);
    // Null for an index that AddDanceMotion has not given out.
    CMotion* GetDanceMotion(int index, int sex) const;
    // Every file the built-in groups name, men's first, each once.
    static std::vector<std::string> GroupFileNames();
    void ReleaseDanceMotions();
    void ReleaseAll();

private:
    using Group = std::vector<CMotion*>;
    const Group* GroupOf(int group, int sex) const;
    static void LoadGroups(const char* const* names, std::size_t count, std::size_t groupCount,
                           std::array<Group, kGroupCount>& groups);
    static void Release(Group& list);

    EngineForm m_form;
    std::array<Group, kGroupCount> m_men;
    std::array<Group, kGroupCount> m_women;
    Group m_menDances;
    Group m_womenDances;
};
