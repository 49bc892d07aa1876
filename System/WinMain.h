/*
 * The process entry of the game client: prepares the process (install
 * directory, single-instance lock, crash record, settings, command line),
 * runs the engine root, and shows any fatal error in a message box. It
 * returns 0 in every case.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CGameConfig;

// The command line split at blanks into at most four tokens (runs of blanks
// count as one; later tokens are dropped).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Fills the settings from the tokens: server address (cut to its limit),
// port, start flag (token 3 is 1), area number. Returns the token count.
std::size_t ApplyCommandLine(CGameConfig& config, const std::vector<std::string>& tokens);

// The message box of a fatal error.
void ShowErrorBox(const std::string& text);

int WinMain(void* instance, std::string_view commandLine);
