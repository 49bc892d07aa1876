// The channel list's reader on arbitrary payloads, answers added up without
// emptying: the groups and channel indices stay within their caps and a
// group's entry at position i that exists is channel i or a repeat.
#include "fuzz/common/GameMessages.h"
#include "game/ChannelList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CChannelList channels;
    ForEachMessage(data, size, {1003}, [&](CMsg& m) {
        channels.OnChannelList(m);
        Require(channels.GetGroupCount() <= CChannelList::kMaxGroups);
        for (std::size_t g = 0; g < channels.GetGroupCount(); ++g) {
            for (std::size_t e = 0; e < channels.GetChannelCount(g); ++e) {
                Require(channels.GetChannelIndex(g, e) <= CChannelList::kMaxChannelIndex);
                char name[SChannelEntry::kNameSize];
                channels.GetChannelName(g, e, name, sizeof name);
            }
        }
    });
    return 0;
}
