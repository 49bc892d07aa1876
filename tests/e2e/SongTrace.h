/*
 * A song's section reports in the development server's trace: what the
 * server heard of each section from a player (4014) and what it relayed of
 * the dancers' sections to a player (4015), read back from the trace's hex
 * lines.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// A section report as the server received it.
struct Report {
    std::uint32_t section = 0;
    float step = 0;
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0, maxCombo = 0;
    std::int32_t gauge = 0;
};

// The other dancers' reports as the server relayed them to one player:
// seat, section, the length the section after next is danced for, score
// and gauge.
struct Relayed {
    std::uint8_t seat = 0;
    std::uint32_t section = 0;
    float length = 0;
    std::int32_t score = 0, gauge = 0;
};

inline std::vector<std::uint8_t> Unhex(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

template <typename T> T At(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Every 4014 the trace shows from `session` ("from session 1 (sally)"), in
// order; a frame of another length ends the list there.
inline std::vector<Report> ReportsFrom(const std::string& log, const std::string& session)
{
    std::vector<Report> out;
    std::istringstream lines(log);
    const std::string prefix = session + ": 4014 ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const auto bytes = Unhex(line.substr(prefix.size()));
        if (bytes.size() != 32)
            break;
        Report r;
        r.section = At<std::uint32_t>(bytes, 0);
        r.step = At<float>(bytes, 4);
        r.perfect = At<std::uint32_t>(bytes, 8);
        r.great = At<std::uint32_t>(bytes, 12);
        r.bad = At<std::uint32_t>(bytes, 16);
        r.miss = At<std::uint32_t>(bytes, 20);
        r.maxCombo = At<std::uint32_t>(bytes, 24);
        r.gauge = At<std::int32_t>(bytes, 28);
        out.push_back(r);
    }
    return out;
}

// Every 4015 the trace shows to `session` ("session 2 (dancer)"), in order.
inline std::vector<Relayed> RelayedTo(const std::string& log, const std::string& session)
{
    std::vector<Relayed> out;
    std::istringstream lines(log);
    const std::string prefix = "to " + session + ": 4015 ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const auto bytes = Unhex(line.substr(prefix.size()));
        if (bytes.size() < 17)
            continue;
        out.push_back({bytes[0], At<std::uint32_t>(bytes, 1), At<float>(bytes, 5), At<std::int32_t>(bytes, 9),
                       At<std::int32_t>(bytes, 13)});
    }
    return out;
}

} // namespace e2e
