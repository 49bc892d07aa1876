/*
 * The companion's signals between processes of one user. The capture event
 * is a FIFO of the event's name in the user's runtime folder (mode 0600,
 * never followed through a link): anyone of the same user sets it by writing
 * a byte, the owner polls it without waiting, and reading it empty resets it.
 * The switch message is a signal on the session bus that every companion of
 * the session hears, its sender included. The desk watcher stands in for a
 * desktop hook: it watches the X root window for a new screen size, another
 * workspace or a new wallpaper and sets the capture event when one happens.
 */
#pragma once

#include <string>

namespace platform {

class CDeskEvent {
public:
    CDeskEvent() = default;
    ~CDeskEvent();
    CDeskEvent(const CDeskEvent&) = delete;
    CDeskEvent& operator=(const CDeskEvent&) = delete;

    // Makes or opens the event; an event that already existed (another
    // process holds it) is reset (drained). alreadyExisted tells which.
    // False when the runtime folder cannot be used or something other than
    // a FIFO of ours stands at the event's path. Two holders share one
    // event: a setting is taken by whichever polls first.
    bool Create(const std::string& name, bool& alreadyExisted);
    void Close();
    // True when the event was set since the last poll; resets it.
    bool PollAndReset();
    // Sets an event by name (from any process of the user); false when nobody made it.
    static bool Signal(const std::string& name);
    // The FIFO's path for a name.
    static std::string PathOf(const std::string& name);

private:
    int m_fd = -1;      // the read end we poll
    int m_writeFd = -1; // ours, so the FIFO never reads as ended
};

class CSwitchSignal {
public:
    CSwitchSignal();
    ~CSwitchSignal();
    CSwitchSignal(const CSwitchSignal&) = delete;
    CSwitchSignal& operator=(const CSwitchSignal&) = delete;

    // Listens for the signal of this name (letters, digits and '_', not
    // starting with a digit) on the session bus; false without a bus. Once
    // it returns, every later broadcast of the name is heard, from
    // connections of this user only.
    bool Listen(const std::string& name);
    // Sends it to every listener of the session (this one included); it has
    // left the process when this returns, so the sender may quit at once.
    bool Broadcast();
    // Runs the bus's pending work without waiting; true when the signal came since the last poll.
    bool Poll();

    struct Impl;

private:
    Impl* m_impl;
};

// Watches the root window of the display and sets the named event on a
// change of the screen's size, the current workspace or the wallpaper.
bool InstallHook(const std::string& eventName);
void UninstallHook();
// Runs the watcher's pending work without waiting (the main loop calls it).
void PollHook();

} // namespace platform
