/*
 * What the game and its web helper process say to each other, and which
 * addresses may open inside the game. Each message is one packet of a
 * SOCK_SEQPACKET socket pair, so a packet is never split or merged: a code
 * byte, the window number, a rectangle and two length-prefixed texts, all
 * little-endian. Decoding checks every length against the packet; a packet
 * that does not decode is a fault of the other side, which the receiver
 * answers by dropping the connection. Nothing here depends on any library,
 * so the helper builds it in without the rest of the platform layer.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// From the game to the helper.
enum class WebCommand : std::uint8_t {
    kCreate = 1, // rect: screen position and size; the window starts shown
    kNavigate,   // text: address, form: POST body (empty: GET)
    kMove,       // rect
    kShow,
    kHide,
    kClose,      // the window goes away; the number is not used again
};

// From the helper to the game.
enum class WebEvent : std::uint8_t {
    kTopDocumentComplete = 0x41, // text: the page's location
    kOpenOutside,                // text: an address the player opened that the game opens outside
};

struct WebPacket {
    std::uint8_t code = 0;
    std::uint32_t window = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::string text;
    std::string form;
};

// Texts are cut to this many bytes, so a packet always fits the socket's
// buffer.
inline constexpr std::size_t kWebTextLimit = 4096;
inline constexpr std::size_t kWebPacketLimit = 1 + 4 + 16 + 2 + kWebTextLimit + 2 + kWebTextLimit;

std::vector<std::uint8_t> EncodeWebPacket(const WebPacket& packet);
std::optional<WebPacket> DecodeWebPacket(const std::uint8_t* data, std::size_t size);

// True when `url` may be shown inside the game: an https address of a plain
// host, or an http address whose host and port are exactly `webHost` when
// that host is a loopback one (127.x.x.x, "localhost"). Everything else
// (other schemes, other http hosts, addresses with unusual characters) opens
// in the system browser or not at all.
bool IsInsideWebAddress(std::string_view url, std::string_view webHost);

} // namespace platform
