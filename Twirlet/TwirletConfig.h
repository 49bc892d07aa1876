/*
 * "TwirletConfig.dat": the companion's six option bytes in the working
 * folder, no header. A file that is missing or shorter than six bytes counts
 * as missing; a size option beyond the three sizes reads as the largest.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TwirletConfigFile {
    static constexpr const char* kFileName = "TwirletConfig.dat";
    static constexpr std::size_t kSize = 6;
    enum Byte { kExperienceNotice = 0, kConfirmPlay = 1, kAvatarSize = 2, kVolume = 3, kTopmost = 4, kBulletin = 5 };

    std::array<std::uint8_t, kSize> bytes{1, 1, 2, 30, 1, 1};

    // False (bytes untouched) when the file is missing or short.
    bool Load(const std::string& path = kFileName);
    // Replaces the file whole; false when it cannot be written.
    bool Save(const std::string& path = kFileName) const;
    int SizeOption() const { return bytes[kAvatarSize] <= 2 ? bytes[kAvatarSize] : 2; }
};
