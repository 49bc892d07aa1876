/*
 * Plays sounds on a fixed set of voices and adds them into one stereo float stream. Play binds a
 * sound to a voice and returns a channel, an index with a generation, which the later calls
 * resolve through Find. On the audio thread, Mix asks Render for each running voice's frames;
 * Render takes them from Pull, through a resampler where the rates differ. One mutex guards the
 * voices and the sound list against that thread. Samples are converted to the output rate at load,
 * while streams are decoded and resampled as they play.
 */
#include "platform/AudioMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform {

// A sample holds its frames in pcm, which several voices can read at once, each with its own
// place. A stream has a single decoder with a single place, so Play lets it run on one voice at a
// time.
class AudioSound {
public:
    bool loop = false;
    bool stream = false;
    int rate = 0;             // of the frames held or decoded
    int nativeRate = 0;       // of the file
    std::uint64_t length = 0; // frames
    std::unique_ptr<AudioPcm> pcm;
    std::unique_ptr<AudioStreamDecoder> decoder;
};

// A playing slot, free while sound is null. It does not own the sound: whoever removes a sound
// must end its voices first.
struct AudioMixer::Voice {
    AudioSound* sound = nullptr;
    std::uint32_t generation = 1;
    bool paused = false;
    float volume = 1.0f;
    float frequency = 0.0f;   // as the caller sees it: the file's rate at start
    double inputRate = 0.0;   // of the frames fed to the resampler
    std::uint64_t frame = 0;  // next frame of a sample
    double position = 0.0;    // source frames played
    SDL_AudioStream* resampler = nullptr;
    bool sourceDone = false;
    std::uint64_t serial = 0; // order of the play requests
};

namespace {

constexpr int kChunkFrames = 1024;

// Samples are brought to the output rate once, when loaded, so that playing
// them needs no resampling.
bool ConvertRate(AudioPcm& pcm, int rate)
{
    if (pcm.rate == rate || pcm.frames.empty())
        return true;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, pcm.rate, AUDIO_F32SYS, 2, rate);
    if (!stream)
        return false;
    std::vector<float> out;
    // Only an estimate that saves regrowing; the insertions below set the real size.
    out.reserve(pcm.frames.size() / static_cast<std::size_t>(pcm.rate) * static_cast<std::size_t>(rate) + 2 * kChunkFrames);
    std::vector<float> piece(2 * kChunkFrames);
    // Drains what the converter has ready. Zero bytes means it is empty for now and counts as
    // success; a negative count is an error.
    const auto take = [&] {
        for (;;) {
            const int got = SDL_AudioStreamGet(stream, piece.data(), static_cast<int>(piece.size() * sizeof(float)));
            if (got <= 0)
                return got == 0;
            out.insert(out.end(), piece.begin(), piece.begin() + got / static_cast<int>(sizeof(float)));
        }
    };
    bool ok = true;
    // Put and drain alternate in pieces of 1024 frames, so little is held inside the converter.
    for (std::size_t at = 0; ok && at < pcm.frames.size(); at += 2 * kChunkFrames) {
        const std::size_t n = std::min<std::size_t>(2 * kChunkFrames, pcm.frames.size() - at);
        ok = SDL_AudioStreamPut(stream, pcm.frames.data() + at, static_cast<int>(n * sizeof(float))) == 0 && take();
    }
    // The converter holds back some frames for its filter; without the flush the end of the sound
    // would be missing.
    ok = ok && SDL_AudioStreamFlush(stream) == 0 && take();
    SDL_FreeAudioStream(stream);
    out.resize(out.size() / 2 * 2);
    if (!ok)
        return false;
    // The sound is replaced only after every step succeeded; on failure pcm keeps its old frames
    // and rate.
    pcm.frames = std::move(out);
    pcm.rate = rate;
    return true;
}

} // namespace

// There is at least one voice, and the vector keeps its size from here on, so PickVoice always has
// an index to return.
AudioMixer::AudioMixer(int outputRate, int voices)
    : m_outputRate(outputRate), m_voices(static_cast<std::size_t>(std::max(voices, 1)))
{
    m_scratch.resize(2 * 4096);
    m_pullScratch.resize(2 * kChunkFrames);
}

int AudioMixer::VoiceCount() const { return static_cast<int>(m_voices.size()); }

// Frees the resamplers without taking the lock, so the audio thread must have stopped first.
// AudioSystem::Close closes the device before it destroys the mixer.
AudioMixer::~AudioMixer()
{
    for (Voice& v : m_voices)
        EndVoice(v);
}

AudioSound* AudioMixer::Register(std::unique_ptr<AudioSound> sound)
{
    // A positive rate is required because the time and rate calculations divide by it.
    if (!sound || sound->rate <= 0)
        return nullptr;
    const std::lock_guard lock(m_mutex);
    m_sounds.push_back(std::move(sound));
    return m_sounds.back().get();
}

AudioSound* AudioMixer::CreateSample(const std::string& path, bool loop)
{
    auto pcm = DecodeWholeFile(path);
    if (!pcm)
        return nullptr;
    // Taken before ConvertRate overwrites it: callers see and set frequencies in terms of the
    // file's rate.
    const int nativeRate = pcm->rate;
    if (!ConvertRate(*pcm, m_outputRate))
        return nullptr;
    auto sound = std::make_unique<AudioSound>();
    sound->loop = loop;
    sound->nativeRate = nativeRate;
    sound->rate = pcm->rate;
    sound->length = pcm->FrameCount();
    sound->pcm = std::move(pcm);
    return Register(std::move(sound));
}

AudioSound* AudioMixer::RegisterStream(std::unique_ptr<AudioStreamDecoder> decoder, bool loop)
{
    if (!decoder)
        return nullptr;
    auto sound = std::make_unique<AudioSound>();
    sound->loop = loop;
    sound->stream = true;
    sound->rate = decoder->Rate();
    sound->nativeRate = decoder->Rate();
    sound->length = decoder->LengthFrames();
    sound->decoder = std::move(decoder);
    return Register(std::move(sound));
}

AudioSound* AudioMixer::CreateStream(const std::string& path, bool loop)
{
    return RegisterStream(OpenStreamFile(path), loop);
}

AudioSound* AudioMixer::CreateStreamFromMemory(const void* data, std::size_t size, bool loop)
{
    if (!data || size == 0)
        return nullptr;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied, so the caller may free its own as soon as this returns.
    auto copy = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + size);
    return RegisterStream(OpenStreamMemory(std::move(copy)), loop);
}

void AudioMixer::ReleaseSound(AudioSound* sound)
{
    if (!sound)
        return;
    const std::lock_guard lock(m_mutex);
    // Voices are ended before the sound is erased, under one lock, so that Mix never meets a voice
    // whose sound is gone.
    for (Voice& v : m_voices)
        if (v.sound == sound)
            EndVoice(v);
    const auto it = std::find_if(m_sounds.begin(), m_sounds.end(), [sound](const auto& s) { return s.get() == sound; });
    if (it != m_sounds.end())
        m_sounds.erase(it);
}

std::uint32_t AudioMixer::GetLengthMs(const AudioSound* sound) const
{
    if (!sound || sound->rate <= 0)
        return 0;
    // Multiplying first keeps the fraction of a second: 66150 frames at 44100 Hz give 1500 ms.
    return static_cast<std::uint32_t>(sound->length * 1000 / static_cast<std::uint64_t>(sound->rate));
}

// Frees the voice for reuse; the lock is the caller's to hold. The generation moves on only if a
// sound was bound, which makes the channels handed out for it stale, and ending a free voice again
// changes nothing.
void AudioMixer::EndVoice(Voice& v)
{
    if (v.resampler)
        SDL_FreeAudioStream(v.resampler);
    v.resampler = nullptr;
    if (v.sound)
        ++v.generation;
    v.sound = nullptr;
    v.paused = false;
    v.volume = 1.0f;
}

AudioMixer::Voice* AudioMixer::Find(AudioChannel channel)
{
    if (channel.index < 0 || channel.index >= static_cast<int>(m_voices.size()))
        return nullptr;
    Voice& v = m_voices[static_cast<std::size_t>(channel.index)];
    // A channel whose voice has ended or been taken over fails the generation test, so an old
    // channel cannot stop or change the sound that now uses the slot. The caller holds the lock
    // for as long as it uses the pointer.
    return v.sound && v.generation == channel.generation ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(AudioChannel channel) const
{
    return const_cast<AudioMixer*>(this)->Find(channel);
}

// A free voice wins at once. Otherwise the oldest sample is taken, and a stream only when every
// voice plays one. With a stream of serial 3 and samples of serials 5 and 9, the sample with 5 is
// cut off.
int AudioMixer::PickVoice() const
{
    int oldestSample = -1, oldest = -1;
    for (std::size_t i = 0; i < m_voices.size(); ++i) {
        const Voice& v = m_voices[i];
        if (!v.sound)
            return static_cast<int>(i);
        if (!v.sound->stream && (oldestSample < 0 || v.serial < m_voices[static_cast<std::size_t>(oldestSample)].serial))
            oldestSample = static_cast<int>(i);
        if (oldest < 0 || v.serial < m_voices[static_cast<std::size_t>(oldest)].serial)
            oldest = static_cast<int>(i);
    }
    return oldestSample >= 0 ? oldestSample : oldest;
}

// Needs a bound sound, since it reads both of its rates. A sample from a 22050 Hz file held at
// 44100 Hz gets 22050 * 44100 / 22050 = 44100, so no resampler is needed at a 44100 Hz output; set
// to 11025 Hz it gets 22050 and plays at half speed through one.
void AudioMixer::SetRate(Voice& v, float hz)
{
    if (v.resampler)
        SDL_FreeAudioStream(v.resampler);
    v.resampler = nullptr;
    v.frequency = hz;
    // Held samples may already be at the output rate: scale to their frames.
    const double input = static_cast<double>(hz) * v.sound->rate / v.sound->nativeRate;
    v.inputRate = input;
    const int rate = static_cast<int>(input + 0.5);
    if (rate != m_outputRate)
        v.resampler = SDL_NewAudioStream(AUDIO_F32SYS, 2, rate, AUDIO_F32SYS, 2, m_outputRate);
}

AudioChannel AudioMixer::Play(AudioSound* sound, bool paused)
{
    if (!sound)
        return {};
    std::unique_lock lock(m_mutex);
    // Starting a stream again cuts off its earlier voice, as both would draw on the same decoder.
    // The rewind happens under the lock, so Mix cannot be reading at the time.
    if (sound->stream) {
        for (Voice& v : m_voices)
            if (v.sound == sound)
                EndVoice(v);
        sound->decoder->Rewind();
    }
    const int index = PickVoice();
    Voice& v = m_voices[static_cast<std::size_t>(index)];
    // Ends whatever the chosen voice was playing, which also makes its old channel stale before
    // the new one is made.
    EndVoice(v);
    v.sound = sound;
    v.paused = paused;
    v.volume = 1.0f;
    v.frame = 0;
    v.position = 0.0;
    v.sourceDone = false;
    v.serial = ++m_serial;
    SetRate(v, static_cast<float>(sound->nativeRate));
    // Built while the lock is held, since the voice may end or be reused once it is released.
    const AudioChannel channel{index, v.generation};
    // Released before the handler runs: that handler may open the audio device, whose thread takes
    // this lock in Mix. The voice is already complete, so the first mix finds it.
    lock.unlock();
    if (!paused && m_onStart)
        m_onStart();
    return channel;
}

bool AudioMixer::IsPlaying(AudioChannel channel) const
{
    const std::lock_guard lock(m_mutex);
    return Find(channel) != nullptr;
}

bool AudioMixer::GetPaused(AudioChannel channel) const
{
    const std::lock_guard lock(m_mutex);
    const Voice* v = Find(channel);
    return v && v->paused;
}

void AudioMixer::SetPaused(AudioChannel channel, bool paused)
{
    std::unique_lock lock(m_mutex);
    Voice* v = Find(channel);
    if (!v)
        return;
    // Only a real change from paused to running calls the handler; resuming a running voice does
    // not.
    const bool resumed = v->paused && !paused;
    v->paused = paused;
    lock.unlock();
    if (resumed && m_onStart)
        m_onStart();
}

void AudioMixer::Stop(AudioChannel channel)
{
    const std::lock_guard lock(m_mutex);
    if (Voice* v = Find(channel))
        EndVoice(*v);
}

void AudioMixer::SetVolume(AudioChannel channel, float volume)
{
    const std::lock_guard lock(m_mutex);
    if (Voice* v = Find(channel))
        v->volume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::GetVolume(AudioChannel channel) const
{
    const std::lock_guard lock(m_mutex);
    const Voice* v = Find(channel);
    return v ? v->volume : 0.0f;
}

bool AudioMixer::GetPositionMs(AudioChannel channel, std::uint32_t& ms) const
{
    const std::lock_guard lock(m_mutex);
    const Voice* v = Find(channel);
    if (!v)
        return false;
    // The position counts source frames over all passes, so a looping sound is folded back into
    // one: frame 100000 of an 88200-frame loop is reported as frame 11800. A length of 0 cannot be
    // folded and is left out.
    auto frames = static_cast<std::uint64_t>(v->position);
    if (v->sound->loop && v->sound->length > 0)
        frames %= v->sound->length;
    ms = static_cast<std::uint32_t>(frames * 1000 / static_cast<std::uint64_t>(v->sound->rate));
    return true;
}

void AudioMixer::SetFrequency(AudioChannel channel, float hz)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(hz >= 100.0f && hz <= 384000.0f))
        return;
    const std::lock_guard lock(m_mutex);
    if (Voice* v = Find(channel))
        SetRate(*v, hz);
}

float AudioMixer::GetFrequency(AudioChannel channel) const
{
    const std::lock_guard lock(m_mutex);
    const Voice* v = Find(channel);
    return v ? v->frequency : 0.0f;
}

int AudioMixer::PlayingCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.sound; }));
}

// Leaves out paused voices, unlike PlayingCount. AudioSystem::Update uses this count, so paused
// sounds alone do not keep the device open.
int AudioMixer::RunningCount() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.sound && !v.paused; }));
}

// Stored without the lock, and Play and SetPaused read it after releasing theirs, so set it on the
// thread that makes those calls.
void AudioMixer::SetStartHandler(std::function<void()> handler) { m_onStart = std::move(handler); }

// Gives source frames at the sound's own rate, before resampling and volume. Fewer than asked for
// means the sound is over, since a looping one starts again within the call; Render and Mix rely
// on that.
int AudioMixer::Pull(Voice& v, float* out, int frames)
{
    AudioSound& s = *v.sound;
    int done = 0;
    if (!s.stream) {
        const std::uint64_t length = s.length;
        // The length test keeps an empty looping sample from turning here for ever.
        while (done < frames && length > 0) {
            if (v.frame >= length) {
                if (!s.loop)
                    break;
                v.frame = 0;
            }
            const auto n = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(frames - done), length - v.frame));
            std::memcpy(out + 2 * done, s.pcm->frames.data() + 2 * v.frame, static_cast<std::size_t>(n) * 2 * sizeof(float));
            v.frame += static_cast<std::uint64_t>(n);
            done += n;
        }
        return done;
    }
    bool rewound = false;
    // A loop shorter than the request is repeated: 400 frames asked for 1024 are read as 400, 400
    // and 224. If Rewind fails, the frames gathered so far are returned.
    while (done < frames) {
        const int n = s.decoder->Read(out + 2 * done, frames - done);
        done += n;
        if (done >= frames)
            break;
        // An empty pass right after a rewind means there is nothing to loop.
        if (!s.loop || (n == 0 && rewound) || !s.decoder->Rewind())
            break;
        rewound = true;
    }
    return done;
}

int AudioMixer::Render(Voice& v, float* out, int frames)
{
    // Without a resampler, output frames are source frames, so the position moves one for one.
    if (!v.resampler) {
        const int got = Pull(v, out, frames);
        v.position += got;
        return got;
    }
    int have = SDL_AudioStreamAvailable(v.resampler) / static_cast<int>(2 * sizeof(float));
    // Pulls whole chunks until the resampler can fill the request. What is left over stays inside
    // it for the next call.
    while (have < frames && !v.sourceDone) {
        const int n = Pull(v, m_pullScratch.data(), kChunkFrames);
        if (n > 0)
            SDL_AudioStreamPut(v.resampler, m_pullScratch.data(), n * static_cast<int>(2 * sizeof(float)));
        // A short chunk marks the end of the source. The flush releases the tail the resampler
        // holds back, and sourceDone prevents pulling again while that tail plays out.
        if (n < kChunkFrames) {
            v.sourceDone = true;
            SDL_AudioStreamFlush(v.resampler);
        }
        have = SDL_AudioStreamAvailable(v.resampler) / static_cast<int>(2 * sizeof(float));
    }
    const int bytes = SDL_AudioStreamGet(v.resampler, out, frames * static_cast<int>(2 * sizeof(float)));
    const int got = bytes > 0 ? bytes / static_cast<int>(2 * sizeof(float)) : 0;
    // Counts the frames given out, not those pulled ahead, and turns them back into source frames:
    // at an input of 22050 Hz and an output of 44100 Hz, 1024 frames move the position by 512.
    v.position += static_cast<double>(got) * v.inputRate / m_outputRate;
    return got;
}

// Runs on SDL's audio thread and always fills the whole buffer, with silence where nothing plays.
// The lock is held throughout, so calls from the main thread wait for it.
void AudioMixer::Mix(float* out, int frames)
{
    const std::lock_guard lock(m_mutex);
    std::fill(out, out + 2 * frames, 0.0f);
    const int chunk = static_cast<int>(m_scratch.size() / 2);
    for (Voice& v : m_voices) {
        // A paused voice is passed over without being read, so it resumes where it stopped.
        if (!v.sound || v.paused)
            continue;
        // The scratch buffer holds 4096 frames, so a longer request is split: 10000 frames go as
        // 4096, 4096 and 1808.
        for (int at = 0; at < frames;) {
            const int want = std::min(chunk, frames - at);
            const int got = Render(v, m_scratch.data(), want);
            float* dst = out + 2 * at;
            const float volume = v.volume;
            for (int i = 0; i < 2 * got; ++i)
                dst[i] += m_scratch[static_cast<std::size_t>(i)] * volume;
            at += got;
            // The last frames are already mixed in by now. Ending the voice makes its channel
            // stale, so IsPlaying turns false.
            if (got < want) {
                EndVoice(v);
                break;
            }
        }
    }
    // Clamped once, after all voices are added: 0.8 + 0.8 - 0.9 comes out as 0.7, where clamping
    // after each voice would give 0.1.
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace platform
