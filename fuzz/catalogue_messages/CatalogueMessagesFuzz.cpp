// The catalogue's readers of 5011, 5013 and 5015 on arbitrary payloads, one
// catalogue across all messages of an input: held entries keep their fields
// within bounds, a page adds no more entries than its bytes could carry, and
// the lists rebuilt after each message point only at held entries.
#include "fuzz/common/CatalogueFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CItemInfoMgr mgr;
    mgr.SetCacheFolderForTesting(CatalogueFuzzFolder());
    ForEachMessage(data, size, {5011, 5013, 5015}, [&](CMsg& m) {
        const std::size_t before = mgr.PlainEntries().size() + mgr.SetEntries().size();
        switch (m.GetID()) {
        case 5011: mgr.OnSetInfoAck(m); break;
        case 5013: mgr.OnItemInfoAck(m); break;
        default:
            mgr.OnItemPage(m);
            // An entry added takes at least 27 bytes of the page.
            Require((mgr.PlainEntries().size() + mgr.SetEntries().size()) <= before + std::size_t(m.GetSize()) / 27);
            break;
        }
        mgr.RebuildLists();
        RequireCatalogueFits(mgr);
    });
    return 0;
}
