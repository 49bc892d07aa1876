/*
 * What every screen and dialog uses to reach its layout, the server and the
 * player: controls found by name in the layers the UI manager holds, the
 * game's network handler, message boxes, requests without a payload, and the
 * operator's web page at a layout's position control. Each works without
 * the singleton it needs (a control is then not found, a request not sent,
 * a box not shown); only FindRequired raises an error, the one that stops a
 * screen whose layout lacks a control it cannot run without.
 */
#pragma once

#include "2DControl/QelUIMgr.h"

#include <cstdint>
#include <source_location>
#include <string>

class CCtlBase;
class CCtlWebBrowse;
class CGameNetHandler;

namespace screen_ui {

// The control of that name and type; null when it is missing or of another
// type.
template <class T = CCtlBase>
T* Find(const std::string& name)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    return ui ? dynamic_cast<T*>(ui->FindControl(name)) : nullptr;
}

// Raises "Can't find control: Name=..." in the caller's name when the
// control is missing or of another type.
[[noreturn]] void ThrowMissingControl(const std::string& name, const std::source_location& where);

template <class T = CCtlBase>
T* FindRequired(const std::string& name, const std::source_location& where = std::source_location::current())
{
    T* control = Find<T>(name);
    if (!control)
        ThrowMissingControl(name, where);
    return control;
}

CGameNetHandler* Net();
bool IsConnected();

// Opens the UI manager's message box of `type` with the GBK `text` (none
// for an empty one), replacing any box that is open.
void ShowBox(int type, const std::string& text, int flag = 0);

// Sends a request that has no payload; false when it was not queued.
bool SendEmpty(std::uint16_t id, bool expectReply);

// A web page on `url` as a child of `position`, filling it. When the page
// cannot be made the area stays empty, one line in the log says so, and
// null is returned: a screen works without its page.
CCtlWebBrowse* CreateWebPage(CCtlBase* position, const std::string& url);

} // namespace screen_ui
