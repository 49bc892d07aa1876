/*
 * The motion library and the dress table. Until the stage work lands the
 * library holds no motions (its built-in list of motion files comes with
 * it) and the dress table no items.
 */
#pragma once

#include "System/Singleton.h"

#include <cstdint>
#include <map>
#include <string>

class CMotionMgr : public TSingleton<CMotionMgr> {
public:
    CMotionMgr();
    virtual ~CMotionMgr();
    void Load();
    void ReleaseAll();
};

struct SDressEntry {
    std::string firstFile;
    std::string secondFile;
    std::int32_t slotKind = 0;
};

class CDressTable {
public:
    static void Load();
};

// Item id to dress entry; looking up an unknown id inserts an empty entry.
std::map<std::int32_t, SDressEntry>& GetDressTable();
