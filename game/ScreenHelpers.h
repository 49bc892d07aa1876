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
#include "System/TextureMgrD3D.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

class CCtlBase;
class CCtlWebBrowse;
class CGameNetHandler;
struct SItemSlot;
struct SUserInfo;

namespace screen_ui {

// Where a call was written. The standard library's source location where it
// has one; otherwise (clang before 15 with this standard library, which the
// fuzz build uses) the compilers' own built-ins, which name the function
// without its class.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
struct CallSite {
    static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                      const char* function = __builtin_FUNCTION()) noexcept
    {
        CallSite site;
        site.m_file = file;
        site.m_line = line;
        site.m_function = function;
        return site;
    }
    constexpr const char* file_name() const noexcept { return m_file; }
    constexpr unsigned line() const noexcept { return m_line; }
    constexpr const char* function_name() const noexcept { return m_function; }

    const char* m_file = "";
    unsigned m_line = 0;
    const char* m_function = "";
};
#endif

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
[[noreturn]] void ThrowMissingControl(const std::string& name, const CallSite& where);

template <class T = CCtlBase>
T* FindRequired(const std::string& name, const CallSite& where = CallSite::current())
{
    T* control = Find<T>(name);
    if (!control)
        ThrowMissingControl(name, where);
    return control;
}

CGameNetHandler* Net();
bool IsConnected();

// The local player's record; null before the login or without the player
// manager.
SUserInfo* LocalPlayer();

// Opens the UI manager's message box of `type` with the GBK `text` (none
// for an empty one), replacing any box that is open.
void ShowBox(int type, const std::string& text, int flag = 0);

// Sends a request that has no payload; false when it was not queued.
bool SendEmpty(std::uint16_t id, bool expectReply);

// Shows `picture` as the control's still picture from now on, in place of
// its layout background's frames.
void SetPicture(CCtlBase* control, TextureHandle picture);

// A control shown or hidden, enabled or disabled; nothing for a missing one.
void Show(CCtlBase* control, bool shown);
void Enable(CCtlBase* control, bool enabled);

// The text of the label of that name; nothing when it is missing.
void SetText(const std::string& name, const std::string& text);

// A web page on `url` as a child of `position`, filling it. When the page
// cannot be made the area stays empty, one line in the log says so, and
// null is returned: a screen works without its page.
CCtlWebBrowse* CreateWebPage(CCtlBase* position, const std::string& url);

// The codes of the goods in use: each active pair takes the code of the
// listed item in its slot, wherever in the list that item lies (goods may
// lie outside the bag's slots). The lists are read in order, a later one's
// item winning over an earlier one's in the same slot.
void FillActiveCodes(SUserInfo& local, std::initializer_list<const std::vector<SItemSlot>*> lists);

// The item list's steps for the local record, on the lobby and in the
// room: the active items' codes, the loudspeaker and message-style counts
// (an item without a count adds none), the worn parts with the defaults of
// the record's sex, then the default dress. The items in the bag, counted.
std::int32_t ApplyItemList(SUserInfo& local);

} // namespace screen_ui
