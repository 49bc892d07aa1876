#include "platform/Audio.h"

#include "platform/Clock.h"

#include <SDL.h>

namespace platform {
namespace {

void MixCallback(void* user, Uint8* stream, int bytes)
{
    auto* mixer = static_cast<AudioMixer*>(user);
    mixer->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

} // namespace

bool AudioSystem::Init(int voices)
{
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_error = SDL_GetError();
        return false;
    }
    m_mixer = std::make_unique<AudioMixer>(kOutputRate, voices);
    if (!OpenDevice()) {
        m_mixer.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_mixer->SetStartHandler([this] { OnVoiceStarted(); });
    return true;
}

void AudioSystem::Close()
{
    if (!m_mixer)
        return;
    CloseDevice();
    m_mixer.reset();
    m_deviceLost = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioSystem::OpenDevice()
{
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = MixCallback;
    want.userdata = m_mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        m_error = SDL_GetError();
        return false;
    }
    m_device = device;
    m_lastSound = GetTickCount();
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioSystem::CloseDevice()
{
    // SDL waits for its audio thread, which may be waiting for the mixer's
    // lock: nothing here holds it.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void AudioSystem::OnVoiceStarted()
{
    m_lastSound = GetTickCount();
    if (m_device != 0 || m_deviceLost)
        return;
    // Opened here rather than at the next Update, so that the voice is
    // mixed from its first frame without waiting for the frame's end. The
    // mixer is torn down by Update, not here: its caller is still inside it.
    m_deviceLost = !OpenDevice();
}

void AudioSystem::Update()
{
    if (!m_mixer)
        return;
    if (m_deviceLost) {
        Close();
        return;
    }
    const std::uint32_t now = GetTickCount();
    if (m_mixer->RunningCount() > 0)
        m_lastSound = now;
    else if (m_device != 0 && now - m_lastSound >= kSilenceBeforeCloseMs)
        CloseDevice();
}

AudioSound* AudioSystem::CreateSample(const std::string& path, bool loop)
{
    return m_mixer ? m_mixer->CreateSample(path, loop) : nullptr;
}

AudioSound* AudioSystem::CreateStream(const std::string& path, bool loop)
{
    return m_mixer ? m_mixer->CreateStream(path, loop) : nullptr;
}

AudioSound* AudioSystem::CreateStreamFromMemory(const void* data, std::size_t size, bool loop)
{
    return m_mixer ? m_mixer->CreateStreamFromMemory(data, size, loop) : nullptr;
}

void AudioSystem::ReleaseSound(AudioSound* sound)
{
    if (m_mixer)
        m_mixer->ReleaseSound(sound);
}

} // namespace platform
