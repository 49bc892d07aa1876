// The catalogue's cache readers on arbitrary files: the input is a 16-bit
// length, that many bytes of "iteminfo.dat" and the rest "setinfo.dat".
// Whatever is accepted holds fields that fit, builds its lists, and comes
// back the same when written and read again.
#include "fuzz/common/CatalogueFuzz.h"
#include "platform/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string& folder = CatalogueFuzzFolder();
    const std::size_t itemBytes = std::min(size - 2, std::size_t(data[0] | data[1] << 8));
    Require(platform::WriteFileAtomic(folder + CItemInfoMgr::kItemCacheName, data + 2, itemBytes));
    Require(platform::WriteFileAtomic(folder + CItemInfoMgr::kSetCacheName, data + 2 + itemBytes, size - 2 - itemBytes));

    CItemInfoMgr mgr;
    mgr.SetCacheFolderForTesting(folder);
    mgr.LoadCaches();
    // Each record took 152 bytes of the file.
    Require((mgr.PlainEntries().size() + mgr.SetEntries().size()) * SCatalogueEntry::kRecordSize <= itemBytes);
    mgr.RebuildLists();
    RequireCatalogueFits(mgr);
    if (mgr.GetCacheMarker() != 1)
        return 0;

    mgr.SaveItemCache();
    mgr.SaveSetCache();
    CItemInfoMgr again;
    again.SetCacheFolderForTesting(folder);
    again.LoadCaches();
    Require(again.GetVersion() == mgr.GetVersion());
    Require(again.PlainEntries().size() == mgr.PlainEntries().size());
    Require(again.SetEntries().size() == mgr.SetEntries().size());
    for (std::size_t i = 0; i < mgr.PlainEntries().size(); ++i)
        Require(again.PlainEntries()[i]->name == mgr.PlainEntries()[i]->name &&
                again.PlainEntries()[i]->price == mgr.PlainEntries()[i]->price);
    for (std::size_t i = 0; i < mgr.SetEntries().size(); ++i)
        for (std::size_t k = 0; k < SCatalogueSet::kMembers; ++k)
            Require(again.SetEntries()[i]->members[k].itemId == mgr.SetEntries()[i]->members[k].itemId);
    return 0;
}
