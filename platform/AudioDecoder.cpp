/*
 * Recognises a sound by its first bytes and decodes it to interleaved stereo floats, either as one
 * block or through a stream object. WAV data goes through SDL and is decoded whole in both cases;
 * a stream of it just walks the finished block. Vorbis data is reached through a ByteSource, over
 * a file or shared bytes, which the C callbacks pass on to libvorbisfile. Loading Vorbis whole
 * runs the same stream decoder until it gives no more frames. Each decoder owns its source or
 * block, so it can outlive the call that opened it.
 */
#include "platform/AudioDecoder.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

enum class Kind { Unknown, Wav, Vorbis };

// The size is tested before the bytes are touched, so empty data is simply Unknown. Bytes 4 to 7
// of a RIFF head hold a length and are not compared.
Kind KindOf(const std::uint8_t* head, std::size_t size)
{
    if (size >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return Kind::Wav;
    if (size >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return Kind::Vorbis;
    return Kind::Unknown;
}

Kind KindOfFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Kind::Unknown;
    std::uint8_t head[12] = {};
    // A file shorter than 12 bytes gives a smaller count, which KindOf checks. The handle serves
    // this look only; the decoder opens the file afresh from its start.
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return KindOf(head, got);
}

// Takes ownership of `rw`.
std::unique_ptr<AudioPcm> DecodeWav(SDL_RWops* rw)
{
    if (!rw)
        return nullptr;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close rw whether or not the load succeeds, so no path here closes it again.
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length))
        return nullptr;
    std::unique_ptr<AudioPcm> pcm;
    // Bytes of one frame across the channels: 16-bit stereo gives 16 / 8 * 2 = 4.
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    SDL_AudioCVT cvt{};
    // The order matters: frameBytes is known to be positive before it divides. At 44100 Hz the
    // limit is 44100 * 600 = 26,460,000 frames. The conversion has the same rate on both sides, so
    // only sample format and channel count change.
    if (spec.freq > 0 && frameBytes > 0 &&
        length / static_cast<Uint32>(frameBytes) <= static_cast<Uint32>(spec.freq) * kMaxSampleSeconds &&
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, spec.freq) >= 0) {
        // SDL converts in place, so the buffer needs room for the largest stage, which len_mult
        // gives. For example, 1000 bytes of 16-bit mono become 4000 bytes of stereo float.
        std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        if (length > 0)
            std::memcpy(work.data(), buffer, length);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
            // len_cvt is set only by a conversion that ran; data already in the wanted form keeps
            // its loaded length.
            const int outBytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
            pcm = std::make_unique<AudioPcm>();
            pcm->rate = spec.freq;
            // Rounds down to whole stereo frames: 20 bytes are 5 floats, of which 4 are kept.
            pcm->frames.resize(static_cast<std::size_t>(outBytes) / sizeof(float) / 2 * 2);
            if (!pcm->frames.empty())
                std::memcpy(pcm->frames.data(), work.data(), pcm->frames.size() * sizeof(float));
        }
    }
    // SDL allocated this buffer, so it is freed on the refused paths too, where pcm is still null.
    SDL_FreeWAV(buffer);
    return pcm;
}

// Where the Vorbis decoder reads its bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(void* out, std::size_t bytes) = 0;
    virtual bool Seek(std::int64_t offset, int whence) = 0;
    virtual long Tell() const = 0;
};

// Owns the open file and closes it when destroyed.
class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* f) : m_file(f) {}
    ~FileSource() override { std::fclose(m_file); }
    std::size_t Read(void* out, std::size_t bytes) override { return std::fread(out, 1, bytes, m_file); }
    bool Seek(std::int64_t offset, int whence) override { return fseeko(m_file, offset, whence) == 0; }
    long Tell() const override { return std::ftell(m_file); }

private:
    std::FILE* m_file;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : m_bytes(std::move(bytes)) {}
    std::size_t Read(void* out, std::size_t bytes) override
    {
        // Seek keeps m_pos within the size, so the subtraction cannot wrap; at the end it gives 0,
        // which the decoder takes as end of data.
        const std::size_t n = std::min(bytes, m_bytes->size() - m_pos);
        std::memcpy(out, m_bytes->data() + m_pos, n);
        m_pos += n;
        return n;
    }
    bool Seek(std::int64_t offset, int whence) override
    {
        std::int64_t base = 0;
        if (whence == SEEK_CUR)
            base = static_cast<std::int64_t>(m_pos);
        else if (whence == SEEK_END)
            base = static_cast<std::int64_t>(m_bytes->size());
        const std::int64_t to = base + offset;
        // Landing exactly on the end is allowed, since libvorbisfile seeks there to learn the
        // length. A refused seek leaves the position as it was.
        if (to < 0 || to > static_cast<std::int64_t>(m_bytes->size()))
            return false;
        m_pos = static_cast<std::size_t>(to);
        return true;
    }
    long Tell() const override { return static_cast<long>(m_pos); }

private:
    // Shared ownership keeps the bytes alive for as long as the stream reads them.
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
    std::size_t m_pos = 0;
};

std::size_t ReadCb(void* out, std::size_t size, std::size_t count, void* source)
{
    if (size == 0)
        return 0;
    // Follows fread's contract: the result counts whole items, not bytes.
    return static_cast<ByteSource*>(source)->Read(out, size * count) / size;
}

int SeekCb(void* source, ogg_int64_t offset, int whence)
{
    return static_cast<ByteSource*>(source)->Seek(offset, whence) ? 0 : -1;
}

long TellCb(void* source) { return static_cast<ByteSource*>(source)->Tell(); }

class VorbisDecoder : public AudioStreamDecoder {
public:
    ~VorbisDecoder() override
    {
        // This body runs before the members are destroyed, so m_source still exists while ov_clear
        // works. A failed ov_open_callbacks leaves nothing to clear.
        if (m_open)
            ov_clear(&m_file);
    }

    bool Open(std::unique_ptr<ByteSource> source)
    {
        m_source = std::move(source);
        // The close callback is null because m_source owns the source; ov_clear must not release
        // it as well.
        const ov_callbacks callbacks{ReadCb, SeekCb, nullptr, TellCb};
        if (ov_open_callbacks(m_source.get(), &m_file, nullptr, 0, callbacks) != 0)
            return false;
        // Set before the checks below, so that a stream refused by them is still cleared by the
        // destructor.
        m_open = true;
        const vorbis_info* info = ov_info(&m_file, -1);
        if (!info || info->rate <= 0 || info->channels <= 0)
            return false;
        m_rate = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&m_file, -1);
        // ov_pcm_total gives a negative value when the length cannot be told; that becomes 0.
        m_length = total > 0 ? static_cast<std::uint64_t>(total) : 0;
        return true;
    }

    int Read(float* out, int frames) override
    {
        int done = 0;
        int holes = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int link = 0;
            const long n = ov_read_float(&m_file, &pcm, frames - done, &link);
            // A hole is a gap in the data, and decoding can go on after it. Seven are skipped in
            // one call; the eighth ends the read, which bounds the retries on damaged data.
            if (n == OV_HOLE && ++holes < 8)
                continue;
            if (n <= 0)
                break;
            const vorbis_info* info = ov_info(&m_file, link);
            // Asked for each block, because a chained file may change its channel count between
            // links. Mono is copied to both sides, and channels past the second are dropped.
            const int channels = info ? info->channels : 1;
            for (long i = 0; i < n; ++i) {
                const float left = pcm[0][i];
                out[2 * (done + i)] = left;
                out[2 * (done + i) + 1] = channels > 1 ? pcm[1][i] : left;
            }
            done += static_cast<int>(n);
        }
        return done;
    }

    bool Rewind() override { return ov_raw_seek(&m_file, 0) == 0; }

private:
    std::unique_ptr<ByteSource> m_source;
    OggVorbis_File m_file{};
    bool m_open = false;
};

// A whole-decoded sound read like a stream.
class PcmDecoder : public AudioStreamDecoder {
public:
    explicit PcmDecoder(std::unique_ptr<AudioPcm> pcm) : m_pcm(std::move(pcm))
    {
        m_rate = m_pcm->rate;
        m_length = m_pcm->FrameCount();
    }
    int Read(float* out, int frames) override
    {
        // m_pos never passes m_length, so at the end this gives 0 frames until Rewind.
        const auto n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(frames), m_length - m_pos));
        std::memcpy(out, m_pcm->frames.data() + 2 * m_pos, static_cast<std::size_t>(n) * 2 * sizeof(float));
        m_pos += static_cast<std::uint64_t>(n);
        return n;
    }
    bool Rewind() override
    {
        m_pos = 0;
        return true;
    }

private:
    std::unique_ptr<AudioPcm> m_pcm;
    std::uint64_t m_pos = 0;
};

std::unique_ptr<VorbisDecoder> OpenVorbis(std::unique_ptr<ByteSource> source)
{
    auto decoder = std::make_unique<VorbisDecoder>();
    if (!decoder->Open(std::move(source)))
        return nullptr;
    return decoder;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    return std::make_unique<FileSource>(f);
}

std::unique_ptr<AudioPcm> ReadWhole(AudioStreamDecoder& decoder)
{
    auto pcm = std::make_unique<AudioPcm>();
    pcm->rate = decoder.Rate();
    const std::uint64_t limit = static_cast<std::uint64_t>(decoder.Rate()) * kMaxSampleSeconds;
    // Refuses by the stated length before any memory is reserved for it.
    if (decoder.LengthFrames() > limit)
        return nullptr;
    pcm->frames.reserve(static_cast<std::size_t>(decoder.LengthFrames()) * 2);
    float chunk[2 * 4096];
    for (;;) {
        const int n = decoder.Read(chunk, 4096);
        if (n <= 0)
            break;
        pcm->frames.insert(pcm->frames.end(), chunk, chunk + 2 * n);
        // Checked again while decoding, since the stated length may be 0 for unknown or less than
        // what really comes.
        if (pcm->FrameCount() > limit)
            return nullptr;
    }
    // A sound without a single frame counts as not decoded.
    if (pcm->frames.empty())
        return nullptr;
    return pcm;
}

} // namespace

std::unique_ptr<AudioPcm> DecodeWholeFile(const std::string& path)
{
    switch (KindOfFile(path)) {
    case Kind::Wav:
        return DecodeWav(SDL_RWFromFile(path.c_str(), "rb"));
    case Kind::Vorbis:
        if (auto source = OpenFileSource(path))
            if (auto decoder = OpenVorbis(std::move(source)))
                return ReadWhole(*decoder);
        return nullptr;
    default:
        return nullptr;
    }
}

std::unique_ptr<AudioPcm> DecodeWholeMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
{
    if (!bytes)
        return nullptr;
    switch (KindOf(bytes->data(), bytes->size())) {
    case Kind::Wav:
        // SDL reads the bytes in place without copying. The bytes parameter holds them until
        // DecodeWav returns, and its result is a separate block.
        return DecodeWav(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())));
    case Kind::Vorbis:
        if (auto decoder = OpenVorbis(std::make_unique<MemorySource>(std::move(bytes))))
            return ReadWhole(*decoder);
        return nullptr;
    default:
        return nullptr;
    }
}

std::unique_ptr<AudioStreamDecoder> OpenStreamFile(const std::string& path)
{
    switch (KindOfFile(path)) {
    case Kind::Wav:
        if (auto pcm = DecodeWav(SDL_RWFromFile(path.c_str(), "rb")))
            return std::make_unique<PcmDecoder>(std::move(pcm));
        return nullptr;
    case Kind::Vorbis:
        if (auto source = OpenFileSource(path))
            return OpenVorbis(std::move(source));
        return nullptr;
    default:
        return nullptr;
    }
}

std::unique_ptr<AudioStreamDecoder> OpenStreamMemory(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
{
    if (!bytes)
        return nullptr;
    switch (KindOf(bytes->data(), bytes->size())) {
    case Kind::Wav:
        if (auto pcm = DecodeWav(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))))
            return std::make_unique<PcmDecoder>(std::move(pcm));
        return nullptr;
    case Kind::Vorbis:
        // The reference moves into the source, so the decoder keeps the bytes alive after this
        // call.
        return OpenVorbis(std::make_unique<MemorySource>(std::move(bytes)));
    default:
        return nullptr;
    }
}

} // namespace platform
