/*
 * The virtual X server of the companion's tests that need one of their own:
 * started on first use and kept as long as the process, since the video
 * layer keeps its connection once it has made one. Empty when no server
 * could be started.
 */
#pragma once

#include "tests/e2e/PrivateXServer.h"

#include <string>

inline const std::string& OwnDisplay()
{
    static e2e::PrivateXServer server;
    return server.Name();
}
