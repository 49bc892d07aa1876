#include "tests/sound/AudioFixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace audio_fixtures {
namespace {

void PutU16(std::string& s, std::uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& s, std::uint32_t v)
{
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

double Sine(int frame, int rate, double hz, double amplitude)
{
    return amplitude * std::sin(2.0 * M_PI * hz * frame / rate);
}

} // namespace

std::string MakeWav(int rate, int channels, int frames, double hz, double amplitude)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::string s = "RIFF";
    PutU32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    PutU32(s, 16);
    PutU16(s, 1); // PCM
    PutU16(s, static_cast<std::uint32_t>(channels));
    PutU32(s, static_cast<std::uint32_t>(rate));
    PutU32(s, static_cast<std::uint32_t>(rate * channels * 2));
    PutU16(s, static_cast<std::uint32_t>(channels * 2));
    PutU16(s, 16);
    s += "data";
    PutU32(s, dataBytes);
    for (int f = 0; f < frames; ++f) {
        const auto v = static_cast<std::int16_t>(std::lround(Sine(f, rate, hz, amplitude) * 32767.0));
        for (int c = 0; c < channels; ++c)
            PutU16(s, static_cast<std::uint16_t>(v));
    }
    return s;
}

std::string MakeOgg(int rate, int channels, double seconds, double hz, double amplitude)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, channels, rate, 0.3f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    std::string out;
    ogg_page page;
    ogg_packet packet;
    const auto drainPages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    drainPages(true);

    const int total = static_cast<int>(std::lround(seconds * rate));
    int done = 0;
    bool eos = false;
    while (!eos) {
        const int n = std::min(1024, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(Sine(done + i, rate, hz, amplitude));
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                drainPages(false);
                if (ogg_page_eos(&page))
                    eos = true;
            }
        }
        if (n <= 0 && !eos) {
            drainPages(true);
            eos = true;
        }
    }
    drainPages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<float> ReadFloatFrames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    if (samples.size() % 2)
        samples.pop_back();
    return samples;
}

float Peak(const std::vector<float>& stereo, std::size_t begin, std::size_t end)
{
    float peak = 0.0f;
    for (std::size_t i = 2 * begin; i < 2 * end && i < stereo.size(); ++i)
        peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

Span LoudSpan(const std::vector<float>& stereo, float threshold)
{
    Span span;
    bool found = false;
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        if (std::fabs(stereo[2 * f]) > threshold || std::fabs(stereo[2 * f + 1]) > threshold) {
            if (!found)
                span.begin = f;
            found = true;
            span.end = f + 1;
        }
    }
    return span;
}

} // namespace audio_fixtures
