/*
 * Message payloads for the readers' tests, written field by field at the
 * widths the protocol gives, independently of the client's readers.
 */
#pragma once

#include "Lerko/Msg.h"
#include "game/GameNetHandler.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class Payload {
public:
    Payload& u8(std::uint32_t v) { return Put(v, 1); }
    Payload& u16(std::uint32_t v) { return Put(v, 2); }
    Payload& u32(std::uint32_t v) { return Put(v, 4); }
    Payload& i32(std::int32_t v) { return Put(std::uint32_t(v), 4); }
    Payload& str(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    Payload& raw(std::initializer_list<std::uint8_t> b)
    {
        for (std::uint8_t v : b)
            bytes.push_back(v);
        return *this;
    }
    // The first n bytes only.
    Payload Cut(std::size_t n) const
    {
        Payload p = *this;
        p.bytes.resize(std::min(n, bytes.size()));
        return p;
    }
    CMsg Msg(std::uint16_t id) const
    {
        CMsg m;
        m.ID(id);
        if (!bytes.empty())
            m.WriteData(const_cast<std::uint8_t*>(bytes.data()), int(bytes.size()));
        return m;
    }

    std::vector<std::uint8_t> bytes;

private:
    Payload& Put(std::uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
};

// A second of silence as a 16-bit mono WAV, for a sound the test hears by
// its slot.
inline std::string SilentWav()
{
    const std::uint32_t rate = 8000, bytes = rate * 2;
    Payload wav;
    wav.bytes = {'R', 'I', 'F', 'F'};
    wav.u32(36 + bytes);
    for (char c : std::string("WAVEfmt "))
        wav.u8(std::uint8_t(c));
    wav.u32(16).u16(1).u16(1).u32(rate).u32(rate * 2).u16(2).u16(16);
    for (char c : std::string("data"))
        wav.u8(std::uint8_t(c));
    wav.u32(bytes);
    wav.bytes.resize(wav.bytes.size() + bytes);
    return std::string(wav.bytes.begin(), wav.bytes.end());
}

// The network handler with its sends kept instead of sent; the ids in
// `refused` are refused as a reply still awaited would refuse them, and not
// kept.
class RecordingNet : public CGameNetHandler {
public:
    bool Send(CMsg* message, bool expectReply, std::uint16_t throttleMs) override
    {
        for (std::uint16_t id : refused)
            if (message->GetID() == id)
                return false;
        sent.push_back(*message);
        replies.push_back(expectReply);
        (void)throttleMs;
        return true;
    }
    // The frame's bytes, header included.
    static std::vector<std::uint8_t> Frame(CMsg& m)
    {
        return std::vector<std::uint8_t>(m.GetBuff(), m.GetBuff() + m.GetSize());
    }
    std::vector<CMsg> sent;
    std::vector<bool> replies;
    std::vector<std::uint16_t> refused;
};
