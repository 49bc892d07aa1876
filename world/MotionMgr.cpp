#include "world/MotionMgr.h"

#include "System/ArcFile.h"

CMotionMgr::CMotionMgr() = default;
CMotionMgr::~CMotionMgr() = default;

void CMotionMgr::Load()
{
    SetArcFolder("Datas\\Motion.bin");
    ClearArcFolder();
}

void CMotionMgr::ReleaseAll() {}

void CDressTable::Load() {}

std::map<std::int32_t, SDressEntry>& GetDressTable()
{
    static std::map<std::int32_t, SDressEntry> table;
    return table;
}
