/*
 * The pictures of the replay screen, written under `datas`: the picture
 * folder "replay" ("replay\replay.xml": the screen's badge, its Exit button
 * in four states, the punishment banner and the name plates' clear
 * picture). The couple's heart meter it shows is the song screen's
 * ("Hearts").
 */
#pragma once

#include <filesystem>

bool WriteReplayPictures(const std::filesystem::path& datas);
