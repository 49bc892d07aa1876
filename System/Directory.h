/*
 * Path helpers and the current directory of the readers that load files
 * relative to another file. The current directory is this thread's own and
 * lives only inside the file layer: it is put in front of the relative names
 * that disk opens receive (never in front of archive lookups), and the
 * process's working directory is never changed. Separator scans step over
 * GBK double-byte characters, whose trail byte may be a '\'.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The path up to and including its last '\' or '/'; empty when it has none.
void SplitDirectory(std::string_view path, std::string& out);
std::string GetDirectoryPart(std::string_view path);

// Saves the current directory and changes it: a directory path becomes the
// current directory below the old one; a file name with a directory part
// moves into that directory below the old one; a bare file name or an empty
// path changes nothing.
void PushCurrentDirectory(const char* path);
// Restores the directory saved by the last push (nothing when none is saved).
void PopCurrentDirectory();
// This thread's current directory ("" is the working directory), without a
// trailing separator.
std::string GetCurrentDirectory();

// The on-disk form of a program name for a plain file open: the current
// directory in front of a relative name, '\' turned into '/', GBK converted
// to UTF-8.
std::string ToDiskName(std::string_view gbkName);

// The on-disk path (UTF-8, '/') under which a plain open finds a program
// name: a relative name, below the current directory, goes through the
// installation's path resolver (platform/PathResolver.h), so any letter case
// finds the file and ".." components are refused. When `mayCreate` is set a
// relative name that is not there yet is given as ToDiskName spells it (still
// refused with a ".." component). An absolute name is taken as it stands.
// nullopt when the name is refused or, without `mayCreate`, not found.
std::optional<std::string> ResolveDiskName(std::string_view gbkName, bool mayCreate = false);
