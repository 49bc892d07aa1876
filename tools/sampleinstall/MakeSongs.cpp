// Writes the sample installation's songs: short Ogg Vorbis pieces
// synthesised here (a beat and a melody), into the "music" folder.
#include <vorbis/vorbisenc.h>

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
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, 0.3f) != 0) {
        std::fclose(out);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    bool ok = true;
    const auto writePage = [&] { ok = ok && std::fwrite(page.header, 1, page.header_len, out) == std::size_t(page.header_len) &&
                                      std::fwrite(page.body, 1, page.body_len, out) == std::size_t(page.body_len); };
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    const std::size_t frames = pcm.size() / 2;
    std::size_t done = 0;
    bool ended = false;
    while (!ended) {
        const std::size_t chunk = std::min<std::size_t>(4096, frames - done);
        if (chunk == 0) {
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (std::size_t i = 0; i < chunk; ++i) {
                buffer[0][i] = pcm[2 * (done + i)];
                buffer[1][i] = pcm[2 * (done + i) + 1];
            }
            vorbis_analysis_wrote(&dsp, int(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        if (chunk == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page) != 0)
                writePage();
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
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
