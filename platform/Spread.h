/*
 * Independent jobs spread over a few short-lived threads beside the
 * caller's, for the loading work of the start that would otherwise stand
 * one after the other on the main thread (decoding pictures, reading effect
 * files). The threads are joined before the call returns; a thread begins
 * with no archive folder of its own, so a job that reads through the file
 * layer sets the folder it needs.
 */
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

// Runs job(0) to job(count - 1), each once, on the caller's thread and up to
// `helpers` further threads (fewer when the machine has fewer cores or there
// are few jobs), and returns when every job has run. When jobs throw, the
// remaining jobs still run and the first exception is thrown again here.
void Spread(std::size_t count, std::size_t helpers, const std::function<void(std::size_t)>& job);

} // namespace platform
