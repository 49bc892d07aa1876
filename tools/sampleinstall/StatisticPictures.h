/*
 * The pictures of the song's result window, written under `datas`: the
 * picture folders "Statis" (the room's window, "Statis\QelStatistic.xml"
 * and its ShowTime form) and "MatchStatis" (the match's), each with the
 * board and its couple and match forms, the row band, the digits of ranks,
 * counts, accuracy, score, experience and coins, the full-accuracy,
 * dance-mat, level-up and star marks, the win and lose banners, the
 * buttons, the explosion points, the prize notices, the beginner-task
 * panel and "Level.an", the 21 grade pictures from the best (exactly 100)
 * down.
 */
#pragma once

#include <filesystem>

bool WriteStatisticPictures(const std::filesystem::path& datas);
