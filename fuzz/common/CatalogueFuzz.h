/*
 * What the catalogue fuzzers share: a cache folder of their own (the
 * catalogue writes its caches there, never into the folder the fuzzer runs
 * in), a few dress-table parts so that cached records can be valid, and the
 * checks every held entry must pass.
 */
#pragma once

#include "fuzz/common/GameMessages.h"
#include "game/ItemInfoMgr.h"
#include "world/DressTable.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// In memory where the system offers it: the catalogue writes every cache
// through to the disk, which would slow each run down to a crawl.
inline const std::string& CatalogueFuzzFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "catalogue-fuzz-XXXXXX").string();
        Require(::mkdtemp(pattern.data()) != nullptr);
        static std::string removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        // A man's hair and coat, a woman's coat, a man's one-piece.
        GetDressTable().Set(1001, {"m_hair.msh", "", 1});
        GetDressTable().Set(1002, {"m_coat.msh", "", 2});
        GetDressTable().Set(1003, {"w_coat.msh", "", 102});
        GetDressTable().Set(1004, {"m_one.msh", "", 50});
        return pattern + "/";
    }();
    return folder;
}

inline void RequireEntryFits(const SCatalogueEntry& e)
{
    Require(e.name.size() < SCatalogueEntry::kNameSize && e.styleText.size() < SCatalogueEntry::kStyleTextSize &&
            e.originalPrice.size() < SCatalogueEntry::kOriginalPriceSize);
    Require(e.sex <= 2);
}

inline void RequireCatalogueFits(const CItemInfoMgr& mgr)
{
    for (const auto& e : mgr.PlainEntries())
        RequireEntryFits(*e);
    for (const auto& s : mgr.SetEntries()) {
        RequireEntryFits(*s);
        Require(CItemInfoMgr::IsSetKind(s->kind));
        for (const SCatalogueMember& m : s->members)
            Require(m.name.size() < SCatalogueMember::kNameSize);
    }
    // Every listed entry is held.
    for (std::uint32_t key : {2u, 50u, 102u, 257u, 12001u, 13000u, 21000u, 1020u, 1021u, 2u + 3u * 11111u})
        if (const auto* list = mgr.GetPlainList(key))
            for (const SCatalogueEntry* listed : *list) {
                bool held = false;
                for (const auto& e : mgr.PlainEntries())
                    held = held || e.get() == listed;
                Require(held);
            }
}
