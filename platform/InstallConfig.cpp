/*
 * Reads a small text file of `key = value` lines and answers typed questions about it. Load finds
 * and reads the file, then passes its text to Parse, which fills the value table; the getters
 * convert a value only when it is asked for. Failures come back as an empty optional plus a
 * message in `error`, while an empty optional with no message means that the file does not have
 * the key. One process-wide configuration is kept for GetInstallConfig, and SetInstallConfig
 * replaces it.
 */
#include "platform/InstallConfig.h"

#include "platform/FileSystem.h"
#include "platform/PathResolver.h"

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// Far above any real installation file; a bigger one is not ours.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// Returns a view into the caller's text and copies nothing. Only spaces and tabs count as blank;
// Parse removes a carriage return itself.
std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts digits only, so a sign or an inner blank fails. 0x1F gives 31, 010 is decimal ten, and a
// bare 0x fails because it is read as decimal and x is no digit.
std::optional<std::uint32_t> ParseU32(std::string_view s)
{
    std::uint32_t base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : s) {
        const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * base + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the 64-bit value cannot wrap however long the text is.
        if (value > UINT32_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::optional<InstallConfig> InstallConfig::Load(const std::string& path, std::string& error)
{
    error.clear();
    // An installation copied from another system may spell the file in any
    // letter case.
    std::string disk = path;
    // If no match is found, the path is tried as it was given. Messages and m_source keep the
    // caller's spelling in either case.
    if (!path.empty() && path.front() != '/')
        if (auto resolved = ResolveInstallPath(path))
            disk = std::move(*resolved);
    // One byte above the limit is allowed, so that a file over it can be told from one exactly at
    // it.
    const auto bytes = ReadSmallFile(disk, kMaxConfigBytes + 1);
    if (!bytes) {
        // A missing file is no error: it gives a configuration without values. errno is tested
        // before any other call can change it.
        if (errno == ENOENT) {
            InstallConfig empty;
            empty.m_source = path;
            return empty;
        }
        error = path + ": cannot be read";
        return std::nullopt;
    }
    if (bytes->size() > kMaxConfigBytes) {
        error = path + ": too large";
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return Parse(text, path, error);
}

// The first bad line rejects the whole text. Keys and values are copied into strings, so the text
// may go away afterwards.
std::optional<InstallConfig> InstallConfig::Parse(std::string_view text, const std::string& sourceName,
                                                  std::string& error)
{
    error.clear();
    InstallConfig config;
    config.m_source = sourceName;
    // Some editors put a UTF-8 byte order mark in front, which would otherwise become part of the
    // first key.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows.
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        const auto eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view{} : Trim(line.substr(0, eq));
        if (key.empty()) {
            error = sourceName + " line " + std::to_string(lineNumber) + ": expected 'key = value'";
            return std::nullopt;
        }
        // The first equals sign splits the line, so `a = b = c` stores `b = c` under `a`. An empty
        // value is kept, and a repeated key takes its last value.
        config.m_values[std::string(key)] = std::string(Trim(line.substr(eq + 1)));
    }
    return config;
}

std::optional<std::string> InstallConfig::Get(const std::string& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

// Callers tell a missing key from a malformed one by `error`, which is empty in the first case.
std::optional<std::uint32_t> InstallConfig::GetU32(const std::string& key, std::string& error) const
{
    error.clear();
    const auto text = Get(key);
    if (!text)
        return std::nullopt;
    const auto value = ParseU32(*text);
    if (!value)
        error = m_source + ": '" + key + "' must be a 32-bit number, decimal or 0x hexadecimal";
    return value;
}

// Wants exactly two digits per byte, high digit first, with no prefix or separators: for a count
// of 2, `1aF0` gives 0x1A and 0xF0.
std::optional<std::vector<std::uint8_t>> InstallConfig::GetHexBytes(const std::string& key, std::size_t count,
                                                                    std::string& error) const
{
    error.clear();
    const auto text = Get(key);
    if (!text)
        return std::nullopt;
    const auto fail = [&]() -> std::optional<std::vector<std::uint8_t>> {
        error = m_source + ": '" + key + "' must be " + std::to_string(count * 2) + " hexadecimal digits";
        return std::nullopt;
    };
    if (text->size() != count * 2)
        return fail();
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int high = HexDigit((*text)[2 * i]);
        const int low = HexDigit((*text)[2 * i + 1]);
        if (high < 0 || low < 0)
            return fail();
        bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

namespace {
InstallConfig& ProcessConfig()
{
    // Built on first use, so it is ready even for code that runs before main.
    static InstallConfig config;
    return config;
}
} // namespace

InstallConfig& GetInstallConfig() { return ProcessConfig(); }

// Assigns into the same object, so references already taken from GetInstallConfig stay valid and
// see the new values.
void SetInstallConfig(InstallConfig config) { ProcessConfig() = std::move(config); }

} // namespace platform
