// The match's readers on arbitrary payloads: a round's song number never
// keeps the list tag, and a section report names a seat below 16 with a
// finite, non-negative dance length.
#include "State/MatchMsg.h"
#include "fuzz/common/GameMessages.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ForEachMessage(data, size, {kMsgMatchMusicDataAck, kMsgMatchRoundAck, 4015}, [](CMsg& m) {
        switch (m.GetID()) {
        case kMsgMatchMusicDataAck:
            if (const auto ack = match_msg::ReadMusicDataAck(m))
                Require(ack->status != 0 || (ack->songNumber >> 24) != 1);
            return;
        case kMsgMatchRoundAck:
            match_msg::ReadMatchRoundAck(m);
            return;
        default:
            if (const auto report = match_msg::ReadSectionReportAck(m))
                Require(report->seat < 16 && std::isfinite(report->danceLength) && report->danceLength >= 0.0f);
            return;
        }
    });
    return 0;
}
