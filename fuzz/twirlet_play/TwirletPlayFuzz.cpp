// A play's answer and the chart it vouches for, on arbitrary bytes. The first
// byte is the answer's length; the answer (3805) is read, and the bytes after
// it are the chart file. An accepted answer checks the file against its own
// header; otherwise the file is sealed under a header made for it, and then
// it must open and give back its first 300 bytes as they were. A check that
// fails leaves the chart values as they were.
#include "Note/NoteChart.h"
#include "Twirlet/TwirletMsg.h"
#include "fuzz/common/GameMessages.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

using namespace twirlet_msg;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t answerSize = std::min<std::size_t>(data[0], size - 1);
    CMsg answer;
    answer.ID(kPlayAck);
    if (answerSize > 0)
        answer.WriteData(const_cast<std::uint8_t*>(data + 1), int(answerSize));
    const PlayAck ack = ReadPlayAck(answer);
    Require(!ack.read || ack.result != 0 || answerSize >= 92);
    Require(ack.song <= 0xFFFFFFu);

    const std::vector<std::uint8_t> plain(data + 1 + answerSize, data + size);
    std::vector<std::uint8_t> file = plain;
    std::array<std::uint8_t, 84> header = ack.chartHeader;
    const bool sealed = !(ack.read && ack.result == 0);
    if (sealed) {
        std::uint32_t keyA = 0, keyB = 0;
        std::memcpy(&keyA, ack.chartHeader.data(), 4);
        std::memcpy(&keyB, ack.chartHeader.data() + 4, 4);
        header = SealNoteChart(file, keyA, keyB).ToBytes();
    }
    std::array<std::uint8_t, 300> info;
    info.fill(0xEE);
    const std::array<std::uint8_t, 300> before = info;
    const bool opened = OpenChartInfo(header, file, info);
    if (!opened)
        Require(info == before);
    if (sealed) {
        Require(opened == (plain.size() >= info.size()));
        if (opened)
            Require(std::equal(info.begin(), info.end(), plain.begin()));
    }
    return 0;
}
