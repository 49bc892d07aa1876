/*
 * Encodes interleaved float samples to a complete Ogg Vorbis file in memory. Samples go to the
 * Vorbis analyser in chunks, finished blocks become packets, and the Ogg stream gathers packets
 * into pages that are appended to the result. The page that carries the end-of-stream mark stops
 * the loop.
 */
#include "tools/oggwriter/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

std::string EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality)
{
    std::string out;
    if (channels <= 0)
        return out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    ogg_page page;
    ogg_packet packet;
    bool eos = false;
    // Without flush, only pages that libogg considers ready are taken; with it, a partly filled
    // page is forced out too.
    const auto drainPages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
            eos = eos || ogg_page_eos(&page);
        }
    };
    ogg_packet header, comments, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &code);
    // Vorbis requires the audio to begin on a fresh page, so the three headers are flushed before
    // any audio packet enters the stream.
    drainPages(true);

    // Integer division drops a trailing incomplete frame: 7 stereo samples give 3 frames.
    const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
    std::size_t done = 0;
    while (!eos) {
        // 2500 frames go in as 1024, 1024 and 452; the next pass gets 0 and ends the input.
        const std::size_t n = std::min<std::size_t>(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = interleaved[(done + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            // A count of zero tells the encoder that the input is over, so it releases its
            // buffered tail and marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                drainPages(false);
            }
        }
        // No input is left, so another pass could add nothing; this ends the loop even if no end
        // page was seen.
        if (n == 0 && !eos) {
            drainPages(true);
            break;
        }
    }
    drainPages(true);
    // The block and the analyser state refer to vi, so it is cleared last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}
