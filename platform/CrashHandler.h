/*
 * The crash record. Once installed, a crash signal (SIGSEGV, SIGBUS, SIGFPE,
 * SIGILL, SIGABRT) appends the matching Windows-style exception code and the
 * fault address to the log file named at install time, then lets the
 * system's own handling of the signal end the process. The record goes only
 * into a log that already exists, never through a symbolic link. The handler
 * runs on its own stack, so a stack overflow of the installing thread is
 * recorded too.
 */
#pragma once

namespace platform {

// Copies the path; a path too long to keep leaves the record unwritten.
void InstallCrashHandler(const char* logPath);

} // namespace platform
