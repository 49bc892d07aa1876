/*
 * The texts the dialogs write: their sources are UTF-8, the controls, the
 * server and the boxes speak GBK. Kept apart from dialogs/DialogHelpers.h
 * so that the message layouts can use it without the UI.
 */
#pragma once

#include "platform/Gbk.h"

#include <cstdio>
#include <string>

namespace dialog_ui {

inline std::string G(const char* utf8) { return gbk::FromUtf8(utf8); }

// A page number or a date part as the labels show them: "01".
inline std::string TwoDigits(long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02lld", value);
    return text;
}

} // namespace dialog_ui
