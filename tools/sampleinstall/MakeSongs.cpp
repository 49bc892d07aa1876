// Writes the sample installation's songs: short Ogg Vorbis pieces
// synthesised here (a beat and a melody), into the "music" folder.
#include "tools/oggwriter/OggWriter.h"

#include <cmath>
#include <cstdio>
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
    return 0;
}
