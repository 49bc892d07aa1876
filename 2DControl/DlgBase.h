/*
 * CDlgBase: a dialog over the current screen. Every dialog is on the UI
 * manager's dialog stack from its construction to its destruction, in the
 * order they were made, and leaves it wherever it stands when it is deleted.
 * Close asks the dialog to close; its owner deletes it once IsClosed says
 * so, never from inside the dialog's own handlers.
 *
 * This is the part of the dialog the UI manager relies on; the opening and
 * closing effects and the layout belong to the dialog classes.
 */
#pragma once

class CDlgBase {
public:
    CDlgBase();
    CDlgBase(const CDlgBase&) = delete;
    CDlgBase& operator=(const CDlgBase&) = delete;
    virtual ~CDlgBase();

    // Escape reaches the newest dialog here.
    virtual void Close() { m_closed = true; }
    // Once a frame while the dialog is open.
    virtual void Tick() {}
    bool IsClosed() const { return m_closed; }

protected:
    bool m_closed = false;
};
