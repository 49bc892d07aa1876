/*
 * The per-user stand-in for the system registry: string values under
 * backslash-separated key paths ("Software\\Quarnel\\Stepvane"), kept in one
 * small text file in the user's configuration folder ($XDG_CONFIG_HOME, else
 * $HOME/.config, then "Tarnwick/registry"). Key paths and value names match
 * without regard to ASCII case, as the registry's do. Every write replaces the
 * file whole; any byte of a name or value survives the round trip. Writes from
 * two processes at once are not merged: the later replaces the earlier.
 * Failures return false or nullopt and leave the file as it was.
 */
#pragma once

#include <optional>
#include <string>

namespace platform {

bool RegistrySetString(const std::string& keyPath, const std::string& valueName, const std::string& value);
std::optional<std::string> RegistryGetString(const std::string& keyPath, const std::string& valueName);

} // namespace platform
