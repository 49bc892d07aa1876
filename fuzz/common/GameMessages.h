/*
 * Splits a fuzz input into messages of one family: each is a selector byte
 * (which of the family's ids), a 16-bit payload length and the payload
 * (cut to what is left and to a frame's room).
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

template <class Handle>
void ForEachMessage(const std::uint8_t* data, std::size_t size, std::initializer_list<std::uint16_t> ids,
                    Handle handle)
{
    const std::vector<std::uint16_t> table(ids);
    std::size_t pos = 0;
    while (pos + 3 <= size) {
        const std::uint16_t id = table[data[pos] % table.size()];
        std::size_t length = std::size_t(data[pos + 1] | (data[pos + 2] << 8));
        pos += 3;
        if (length > size - pos)
            length = size - pos;
        if (length > std::size_t(CMsg::kBufferSize - CMsg::kHeaderSize))
            length = std::size_t(CMsg::kBufferSize - CMsg::kHeaderSize);
        CMsg message;
        message.ID(id);
        if (length > 0)
            message.WriteData(const_cast<std::uint8_t*>(data + pos), int(length));
        pos += length;
        handle(message);
    }
}

// Ends the run when a condition that must hold does not.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}
