/*
 * Loads a dance script on a worker thread while the caller polls. Start resets the state and
 * launches Run; Wait is called until it returns 0, and then Take hands the script over. The
 * members Run writes are read by the main thread after the join, with m_done as the signal that
 * joining will not block for long.
 */
#include "State/DanceScriptLoad.h"

#include "State/StateBase.h"
#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "System/QelException.h"
#include "platform/Clock.h"
#include "world/DanceScript.h"

#include <exception>
#include <system_error>

namespace {

bool Exists(const std::string& file)
{
    CPackFile probe;
    if (!probe.Open(file))
        return false;
    probe.Close();
    return true;
}

} // namespace

CDanceScriptLoad::~CDanceScriptLoad() { Join(); }

void CDanceScriptLoad::Start(std::string file, bool mayBeMissing)
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier load is
    // joined first.
    Join();
    m_file = std::move(file);
    m_mayBeMissing = mayBeMissing;
    m_missing = false;
    m_script.reset();
    m_done = false;
    IState::SetLoadingError("");
    try {
        m_thread = std::thread(&CDanceScriptLoad::Run, this);
    } catch (const std::system_error& e) {
        THROW_ERROR("Cannot start the dance-script thread: %s", e.what());
    }
}

void CDanceScriptLoad::Run()
{
    // Nothing may leave the thread; whatever is thrown is kept as the
    // loading error, which the main thread raises once it has joined.
    try {
        auto script = std::make_unique<CDanceScript>();
        SetArcFolder("Datas\\Dance.bin");
        if (!m_file.empty()) {
            if (m_mayBeMissing && !Exists(m_file))
                m_missing = true;
            else
                script->Load(m_file);
        }
        SetArcFolder("Datas\\Motion.bin");
        script->ResolveMotions();
        ClearArcFolder();
        // Handed over as the last step, so a load that throws leaves m_script null.
        m_script = std::move(script);
    } catch (const CQelException& e) {
        IState::SetLoadingError(e.GetText());
    } catch (const std::exception& e) {
        IState::SetLoadingError(e.what());
    } catch (...) {
        IState::SetLoadingError("The dance script could not be loaded");
    }
    // Set after a failure too; otherwise Wait would go on returning 1 and the error would not be
    // raised.
    m_done = true;
}

std::uint32_t CDanceScriptLoad::Wait(std::uint32_t waitMs)
{
    if (!m_thread.joinable())
        return 0;
    if (!m_done) {
        platform::Sleep(waitMs);
        return 1;
    }
    // Joined before the error is raised, so the thread is no longer joinable when the exception
    // leaves.
    m_thread.join();
    if (const char* error = IState::GetLoadingError(); error && *error)
        THROW_ERROR("%s", error);
    return 0;
}

void CDanceScriptLoad::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::unique_ptr<CDanceScript> CDanceScriptLoad::Take() { return std::move(m_script); }
