/*
 * Sets up the movie area from its layout element and looks after the life of its worker thread.
 * Create takes the rectangle and background, and with the start flag set it keeps the name and may
 * start Work, which sleeps on m_wake. m_mutex guards m_stop, through which the destructor tells
 * the worker to end before joining it.
 */
#include "2DControl/CtlMovie.h"

#include "2DControl/UIFolder.h"
#include "2DControl/XMLInterfacePharse.h"
#include "System/GameConfig.h"
#include "System/UIPicMgr.h"

#include <atomic>
#include <memory>

namespace {

std::atomic<bool> g_workersAllowed{true};

} // namespace

CCtlMovie::CCtlMovie() = default;

CCtlMovie::~CCtlMovie()
{
    {
        // Set under the mutex, the flag cannot slip in between the worker's test of m_stop and its
        // sleep, where the wake-up would be lost and join would wait for ever.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CCtlMovie::SetWorkersAllowed(bool allowed) { g_workersAllowed = allowed; }

bool CCtlMovie::Create(const char* background, const char* movieName, const RECT* rect, CCtlBase* parent)
{
    if (!SetPicture(nullptr, rect))
        return false;
    if (background && *background)
        if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
            m_picture = pictures->GetPic(CurrentUIFolder() + background);
    const CGameConfig* config = CGameConfig::GetInstance();
    if (config && config->m_startFlag == 1) {
        m_movieName = std::string(movieName ? movieName : "").substr(0, kNameMax);
        // Read only here: forbidding workers later leaves a running one alone, and the name is
        // kept either way.
        if (g_workersAllowed)
            m_worker = std::thread(&CCtlMovie::Work, this);
    }
    if (parent)
        parent->AddChild(this);
    return true;
}

void CCtlMovie::Work()
{
    // There is nothing to play: the worker waits only to be told to stop.
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stop; });
}

void CCtlMovie::Tick()
{
    std::lock_guard lock(m_mutex);
}

// The layout element "Movie".
namespace {

CCtlBase* CreateMovie(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* parent)
{
    RECT rect{};
    if (!CXMLInterfacePharse::ReadRect(attrs, rect))
        return nullptr;
    auto movie = std::make_unique<CCtlMovie>();
    CXMLInterfacePharse::ReadName(attrs, *movie);
    const auto background = CXMLInterfacePharse::ReadBackground(attrs);
    const auto name = attrs.Text("moviename");
    if (!name)
        attrs.Fail("xml error at moviename must exist");
    if (!movie->Create(background ? background->c_str() : nullptr, name->c_str(), &rect, parent))
        return nullptr;
    return movie.release();
}

const CLayoutElementRegistrar s_movie("Movie", "CreateMovie", &CreateMovie);

} // namespace
