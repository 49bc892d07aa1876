/*
 * The installation's constants, read from "install.cfg": "key = value" lines,
 * blank lines and '#' comments ignored, CR LF accepted, the later of two equal
 * keys winning. A missing file is an empty configuration; a malformed line is
 * an error that names the file and the line. Callers pick the keys they know,
 * apply their own defaults and never log the values (some are keys).
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kInstallConfigFile = "install.cfg";

class InstallConfig {
public:
    InstallConfig() = default;

    // nullopt and `error` set when the file cannot be read or a line is
    // malformed; a file that does not exist gives an empty configuration.
    static std::optional<InstallConfig> Load(const std::string& path, std::string& error);
    // The same from text already in memory; `sourceName` names it in errors.
    static std::optional<InstallConfig> Parse(std::string_view text, const std::string& sourceName,
                                              std::string& error);

    std::optional<std::string> Get(const std::string& key) const;

    // For the typed reads a missing key gives nullopt with `error` empty; a
    // value that does not parse gives nullopt and an error naming the key.
    // Decimal or 0x hexadecimal.
    std::optional<std::uint32_t> GetU32(const std::string& key, std::string& error) const;
    // Exactly 2 * count hexadecimal digits, the first pair being the first byte.
    std::optional<std::vector<std::uint8_t>> GetHexBytes(const std::string& key, std::size_t count,
                                                         std::string& error) const;

private:
    std::string m_source;
    std::map<std::string, std::string> m_values;
};

// The configuration of this process, empty until set. Set once at start-up,
// before other threads run.
InstallConfig& GetInstallConfig();
void SetInstallConfig(InstallConfig config);

} // namespace platform
