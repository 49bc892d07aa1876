/*
 * Packs a WebPacket into bytes, unpacks it again, and decides which addresses may open inside the
 * game. The encoder and the decoder walk the same fields in the same order and widths, so a change
 * to one needs the same change in the other. Reading goes through a cursor that remembers its
 * first failure, which lets the decoder read every field and judge the result once at the end.
 */
#include "platform/WebViewProtocol.h"

#include "platform/ShellOpen.h"

#include <algorithm>

namespace platform {
namespace {

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text)
{
    // The cut also keeps the length within its 16-bit prefix.
    const std::size_t n = std::min(text.size(), kWebTextLimit);
    PutU16(out, std::uint16_t(n));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_size; }
    std::uint32_t Get(std::size_t bytes)
    {
        // m_pos never passes m_size, so the subtraction cannot wrap. A failure sticks: later reads
        // return 0 and move nothing.
        if (!m_ok || m_size - m_pos < bytes) {
            m_ok = false;
            return 0;
        }
        std::uint32_t v = 0;
        // The lowest byte comes first: 04 03 02 01 gives 0x01020304. More than 4 bytes would not
        // fit v.
        for (std::size_t i = 0; i < bytes; ++i)
            v |= std::uint32_t(m_data[m_pos + i]) << (8 * i);
        m_pos += bytes;
        return v;
    }
    std::string Text()
    {
        const std::size_t n = Get(2);
        if (!m_ok || n > kWebTextLimit || m_size - m_pos < n) {
            m_ok = false;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return text;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b)
{
    // Sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

bool IsLoopbackHost(std::string_view hostAndPort)
{
    const std::string_view host = hostAndPort.substr(0, hostAndPort.find(':'));
    if (SameText(host, "localhost"))
        return true;
    if (!host.starts_with("127."))
        return false;
    // Keeps out names that merely begin like an address, such as "127.example.com".
    return std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

} // namespace

std::vector<std::uint8_t> EncodeWebPacket(const WebPacket& packet)
{
    std::vector<std::uint8_t> out;
    out.reserve(1 + 4 + 16 + 4 + packet.text.size() + packet.form.size());
    out.push_back(packet.code);
    PutU32(out, packet.window);
    // Negative coordinates survive the trip: -5 travels as 0xFFFFFFFB and is cast back to -5.
    PutU32(out, std::uint32_t(packet.x));
    PutU32(out, std::uint32_t(packet.y));
    PutU32(out, std::uint32_t(packet.width));
    PutU32(out, std::uint32_t(packet.height));
    PutText(out, packet.text);
    PutText(out, packet.form);
    return out;
}

std::optional<WebPacket> DecodeWebPacket(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    WebPacket packet;
    packet.code = std::uint8_t(in.Get(1));
    packet.window = in.Get(4);
    packet.x = std::int32_t(in.Get(4));
    packet.y = std::int32_t(in.Get(4));
    packet.width = std::int32_t(in.Get(4));
    packet.height = std::int32_t(in.Get(4));
    packet.text = in.Text();
    packet.form = in.Text();
    // Bytes left over after the second text also make the packet invalid.
    if (!in.Ok() || !in.AtEnd())
        return std::nullopt;
    return packet;
}

bool IsInsideWebAddress(std::string_view url, std::string_view webHost)
{
    if (!IsOpenableUrl(url))
        return false;
    if (url.starts_with("https://"))
        return true;
    // IsOpenableUrl leaves only http here.
    std::string_view rest = url.substr(7);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    return !webHost.empty() && IsLoopbackHost(webHost) && SameText(rest, webHost);
}

} // namespace platform
