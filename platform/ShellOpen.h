/*
 * Opening a web page in the user's browser. Only http and https addresses of
 * a plain host name (letters, digits, '.', '-', an optional port) and a path
 * of ordinary URL characters are passed on; anything else is refused. The
 * launcher gets the address as its one argument, never through a shell, and
 * is not waited for beyond a short moment, so a browser that stays in the
 * foreground does not hold the caller up.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// True when the launcher was started (and had not already failed).
bool OpenUrlInBrowser(const std::string& url);

// "http://<host>/redirect.php", or empty when the host is empty or not a
// plain host name with an optional port.
std::string BuildExitPageUrl(const std::string& host);

bool IsOpenableUrl(std::string_view url);

// Replaces the launcher ("xdg-open"); an empty name restores it.
void SetBrowserLauncherForTesting(const std::string& program);

// Replaces the whole opener: OpenUrlInBrowser hands each openable address
// to `opener` and returns its answer instead of starting a launcher. An
// empty function restores the launcher.
void SetUrlOpenerForTesting(std::function<bool(const std::string&)> opener);

} // namespace platform
