/*
 * What the companion's core asks of its windows. The core never draws a
 * window or waits on one: it asks the host, and a notice answers later
 * through its callback, on the main thread, from the loop. The avatar window
 * (CTwirletDlg) is the host in the program; the core's tests give a fake.
 */
#pragma once

#include "platform/DeskWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class Picture;
}

class ITwirletHost {
public:
    virtual ~ITwirletHost() = default;

    // The companion's message box (CNoticeDlg, modes 0 to 3), over the
    // avatar window when overMain, else centred on the screen. done gets its
    // result (1, 0, 3 or 2) once the player has answered.
    virtual void ShowNotice(int mode, const std::string& gbkText, bool overMain, std::function<void(int)> done) = 0;
    // Ends the loop with the exit code once the current step is over.
    virtual void PostQuit(int exitCode) = 0;

    virtual void ShowAvatarWindow(bool show) = 0;
    virtual platform::DeskRect GetAvatarRect() const = 0;
    virtual void PresentAvatar(const platform::Picture& picture) = 0;
    // Hides the options, jukebox and wardrobe windows that exist.
    virtual void HideToolDialogs() = 0;

    virtual void SetBulletinText(const std::string& gbkText) = 0;
    virtual void HideBulletin() = 0;

    // Every companion of the session hides its avatar on this.
    virtual void BroadcastSwitch() = 0;

    // Where the companion's own windows show on the screen now (dialogs,
    // notices, the menu, the bulletin, the avatar window when shown).
    virtual std::vector<platform::DeskRect> ShownWindowRects() const { return {}; }

    // The jukebox, when its window exists: a notice over it, hiding it once
    // a play is asked for, and the play list's page and mark as a song
    // starts.
    virtual void ShowJukeboxNotice(int mode, const std::string& gbkText, std::function<void(int)> done)
    {
        ShowNotice(mode, gbkText, false, std::move(done));
    }
    virtual void HideJukebox() {}
    // Ends the notices standing over the jukebox as Escape ends them: a
    // session's question about a play goes with the session.
    virtual void CloseJukeboxNotices() {}
    virtual void ShowPlayListPageOf(int /*index*/) {}
    virtual void MarkPlayingSong(int /*song*/) {}

    // The wardrobe's render targets and pictures follow the core's, when its
    // window exists.
    virtual void ReleaseWardrobeTargets(bool /*targetsOnly*/) {}
    virtual void CreateWardrobeTargets(bool /*targetsOnly*/) {}
    virtual void BuildWardrobe() {}
};
