// Writes the sample installation's songs: short Ogg Vorbis pieces
// synthesised here (a beat and a melody), into the "music" folder, and the
// song list "Songlist.dat" that names each of them for the keyboard and the
// dance mat.
#include "tools/oggwriter/OggWriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

struct Song {
    const char* name;
    double bpm;
    double seconds;
    std::vector<int> melody; // semitones above A3, one per beat; -1 rests
};

// Stereo samples in [-1, 1]: a kick on every beat and a plucked melody.
std::vector<float> Synthesise(const Song& song)
{
    const std::size_t frames = std::size_t(song.seconds * kRate);
    std::vector<float> pcm(frames * 2, 0.0f);
    const double beat = 60.0 / song.bpm;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const std::size_t beatIndex = std::size_t(t / beat);
        const double inBeat = t - double(beatIndex) * beat;
        const double kick = std::sin(2 * M_PI * (50 + 80 * std::exp(-inBeat * 30)) * inBeat) * std::exp(-inBeat * 8);
        double note = 0;
        const int step = song.melody[beatIndex % song.melody.size()];
        if (step >= 0) {
            const double freq = 220.0 * std::pow(2.0, step / 12.0);
            note = (std::sin(2 * M_PI * freq * inBeat) + 0.3 * std::sin(4 * M_PI * freq * inBeat)) *
                   std::exp(-inBeat * 4);
        }
        const double fade = std::min(1.0, (song.seconds - t) * 2);
        pcm[2 * i] = float((0.5 * kick + 0.35 * note) * fade);
        pcm[2 * i + 1] = float((0.5 * kick + 0.30 * note) * fade);
    }
    return pcm;
}

bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& pcm)
{
    const std::string bytes = EncodeOggVorbis(pcm, 2, kRate);
    std::FILE* out = bytes.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

// One 756-byte song entry; the fields the sample sets, the rest zero.
struct ListEntry {
    std::string fileName;
    std::int32_t group;
    std::int32_t songId;
    std::string caption;
    std::int32_t seconds;
};

void Put(std::vector<std::uint8_t>& entry, std::size_t offset, const void* bytes, std::size_t n)
{
    std::memcpy(entry.data() + offset, bytes, n);
}

void PutI32(std::vector<std::uint8_t>& entry, std::size_t offset, std::int32_t v)
{
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    Put(entry, offset, b, 4);
}

std::vector<std::uint8_t> SongList(const std::vector<ListEntry>& entries)
{
    std::vector<std::uint8_t> file = {std::uint8_t(entries.size()), std::uint8_t(entries.size() >> 8)};
    for (const ListEntry& e : entries) {
        std::vector<std::uint8_t> entry(756, 0);
        Put(entry, 0, e.fileName.c_str(), std::min<std::size_t>(e.fileName.size(), 63));
        Put(entry, 588, e.caption.c_str(), std::min<std::size_t>(e.caption.size(), 99));
        PutI32(entry, 452, e.group);
        PutI32(entry, 456, e.songId);
        for (int d = 0; d < 3; ++d) {
            const std::uint8_t level[2] = {std::uint8_t(d + 1), 0};
            Put(entry, 476 + 2 * d, level, 2);
            PutI32(entry, 688 + 4 * d, e.seconds);
            PutI32(entry, 728 + 4 * d, e.seconds);
        }
        file.insert(file.end(), entry.begin(), entry.end());
    }
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksongs MUSIC_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const Song songs[] = {
        {"sample01", 120, 12, {0, 3, 7, 10, 7, 3, 0, -1}},
        {"sample02", 140, 12, {5, 5, 8, 12, 10, 8, 5, 3}},
    };
    for (const Song& song : songs) {
        const auto path = dir / (std::string(song.name) + ".ogg");
        if (!WriteOgg(path, Synthesise(song))) {
            std::fprintf(stderr, "mksongs: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // Keyboard charts end in "K.gn" (group 1), dance-mat charts in "T.gn";
    // song id 10001 is the first song of its list.
    const auto list = SongList({{"sample01K.gn", 1, 10001, "Sample 01", 12},
                                {"sample02K.gn", 1, 10002, "Sample 02", 12},
                                {"sample01T.gn", 2, 10001, "Sample 01", 12},
                                {"sample02T.gn", 2, 10002, "Sample 02", 12}});
    const auto listPath = dir / "Songlist.dat";
    std::FILE* out = std::fopen(listPath.c_str(), "wb");
    const bool written = out && std::fwrite(list.data(), 1, list.size(), out) == list.size();
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "mksongs: cannot write %s\n", listPath.c_str());
        return 1;
    }
    return 0;
}
