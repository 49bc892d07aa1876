#include "State/StateBase.h"

#include "2DControl/QelUIMgr.h"
#include "System/QelException.h"
#include "System/RenderSysD3D.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/Heap.h"

#include <array>
#include <cstring>
#include <exception>
#include <system_error>

namespace {

// Shared by every screen and the song-play screens' second loading thread;
// written on a loading thread, read on the main thread after it has ended.
std::array<char, 128> g_loadingError{};

constexpr std::uint32_t kLoadingPollMs = 50;
constexpr const char* kUnknownLoadingError = "The screen could not be loaded";
constexpr std::int32_t kScreenWidth = 800, kScreenHeight = 600;

} // namespace

IState::IState() = default;

IState::~IState() { WaitForLoading(); }

void IState::WaitForLoading()
{
    if (m_loadingThread.joinable())
        m_loadingThread.join();
}

void IState::SetLoadingError(const char* text)
{
    const std::string_view cut = gbk::CutAt(text ? text : "", g_loadingError.size() - 1);
    std::memcpy(g_loadingError.data(), cut.data(), cut.size());
    g_loadingError[cut.size()] = '\0';
}

const char* IState::GetLoadingError() { return g_loadingError.data(); }

void IState::LoadingThreadProc(IState* state)
{
    g_loadingError[0] = '\0';
    // Nothing may leave the thread: an exception there would end the
    // program. Whatever is thrown becomes the screen's loading error, and
    // a text that says nothing still reads as one.
    const auto keep = [](const char* text) { SetLoadingError(text && *text ? text : kUnknownLoadingError); };
    try {
        state->Load2DInterface();
    } catch (const CQelException& e) {
        keep(e.GetText());
    } catch (const std::exception& e) {
        keep(e.what());
    } catch (...) {
        keep(nullptr);
    }
    state->m_loadingDone = true;
}

void IState::Update()
{
    switch (m_phase) {
    case kLoading:
        DrawLoading();
        if (!m_loadingThread.joinable()) {
            PreLoad();
            m_loadingDone = false;
            try {
                m_loadingThread = std::thread(LoadingThreadProc, this);
            } catch (const std::system_error& e) {
                THROW_ERROR("Cannot start the loading thread: %s", e.what());
            }
            return;
        }
        if (!m_loadingDone) {
            platform::Sleep(kLoadingPollMs);
            return;
        }
        m_loadingThread.join();
        if (g_loadingError[0] != '\0')
            THROW_ERROR("%s", g_loadingError.data());
        Initialize();
        if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
            ui->OnFocusReset();
        // The screen before is gone and this one is loaded: what the two
        // freed, much of it in the loading threads' heaps, goes back.
        platform::ReturnFreedMemory();
        m_phase = kRunning;
        return;
    case kRunning:
        OnUpdate();
        return;
    case kLeaving:
        Leave();
        m_phase = kLeft;
        return;
    default:
        return;
    }
}

void IState::DrawLoadingPicture(std::uint32_t index, std::int32_t horizontal, std::int32_t vertical)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (index >= m_loadingPictures.size() || !textures)
        return;
    const TextureHandle picture = m_loadingPictures[index];
    const std::int32_t w = std::int32_t(textures->GetPicWidth(picture)), h = std::int32_t(textures->GetPicHeight(picture));
    const std::int32_t x = horizontal == 0 ? 0 : horizontal == 2 ? kScreenWidth - w : (kScreenWidth - w) / 2;
    const std::int32_t y = vertical == 0 ? 0 : vertical == 8 ? kScreenHeight - h : (kScreenHeight - h) / 2;
    DrawPicturePresented(picture, float(x), float(y), float(x + w), float(y + h));
}
