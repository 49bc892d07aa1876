// The dance-script reader on arbitrary bytes: a script that loads never
// holds more moves than its bytes have room for, every name fits its field,
// and a refused file leaves an empty script.
#include "world/DanceScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CDanceScript script;
    const bool loaded = script.LoadFromMemory(std::span<const std::uint8_t>(data, size));
    if (!loaded) {
        if (script.GetSectionCount() != 0 || script.headerValue != 0)
            std::abort();
        return 0;
    }
    std::size_t moves = 0;
    for (std::size_t i = 0; i < script.GetSectionCount(); ++i) {
        const DanceSection* section = script.GetSection(i);
        if (!section || script.GetSectionValue(i) != section->unitLength)
            std::abort();
        for (const DanceMove& move : section->moves)
            if (move.name.size() >= CDanceScript::kNameField)
                std::abort();
        moves += section->moves.size();
        (void)script.GetSectionLength(i);
    }
    if (script.GetSectionCount() * CDanceScript::kSectionHeader + moves * CDanceScript::MoveRecordSize(0) > size)
        std::abort();
    if (script.GetSection(script.GetSectionCount()) != nullptr)
        std::abort();
    return 0;
}
