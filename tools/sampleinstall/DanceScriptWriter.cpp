/*
 * Builds a dance script in memory, field after field in the order its reader expects: a header,
 * then for each bar its number, its length and two moves that halve its time.
 */
#include "tools/sampleinstall/DanceScriptWriter.h"

#include "platform/ByteIO.h"

#include <algorithm>
#include <string>

std::vector<std::uint8_t> WriteDanceScript(const std::vector<DanceBar>& bars, std::uint32_t unitsPerBar)
{
    const float dances[3][2] = {{0, 90}, {0, 60}, {0, 36}}; // segment of each dance motion
    ByteWriter w;
    w.WriteBytes("PAS00003", 8);
    w.WriteU32(unitsPerBar);
    std::vector<std::uint8_t> name(260, 0);
    w.WriteBytes(name.data(), name.size());
    w.WriteU32(static_cast<std::uint32_t>(bars.size()));
    // Runs on across the bars, so the three dances rotate through them: the first bar takes 1 and
    // 2, the second 3 and 1.
    int next = 0;
    for (std::size_t s = 0; s < bars.size(); ++s) {
        w.WriteU32(static_cast<std::uint32_t>(s));
        w.WriteU32(bars[s].units ? bars[s].units : static_cast<std::uint32_t>(bars[s].beats));
        w.WriteU32(2);
        for (int m = 0; m < 2; ++m, ++next) {
            const int dance = next % 3;
            std::vector<std::uint8_t> motion(260, 0);
            const std::string file = "?dance000" + std::to_string(dance + 1) + ".mot";
            std::copy(file.begin(), file.end(), motion.begin());
            w.WriteBytes(motion.data(), motion.size());
            w.WriteU32(static_cast<std::uint32_t>(dances[dance][0]));
            w.WriteU32(static_cast<std::uint32_t>(dances[dance][1]));
            // Half the bar in seconds: 4 beats of 0.5 seconds give 1.0 for each move.
            w.WriteF32(float(bars[s].beats) / 2 * bars[s].secondsPerBeat);
            for (float f : {m ? 20.0f : -20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f})
                w.WriteF32(f); // move offset, angle, reserved, rest offset
            w.WriteU8(0);
        }
    }
    return w.Take();
}

std::vector<std::uint8_t> WriteDanceScript(float bpm, int sections)
{
    // At 120 bpm a beat lasts 0.5 seconds. The header keeps the default 4 units, matching the 4
    // beats.
    return WriteDanceScript(std::vector<DanceBar>(std::size_t(sections), DanceBar{4, 60.0f / bpm}));
}
