#include "platform/Audio.h"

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
    auto mixer = std::make_unique<AudioMixer>(kOutputRate, voices);
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = MixCallback;
    want.userdata = mixer.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        m_error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    m_mixer = std::move(mixer);
    m_device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioSystem::Close()
{
    if (!m_mixer)
        return;
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    m_mixer.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
