/*
 * The pictures of the song screen, written under `datas`: the picture
 * folder "GamePlay" ("GamePlay\QelGamePlay.xml": the life and energy
 * gauges with their frames and marks, the ranking and duel panels with their
 * rank medals, the score digits, the onlooker, song and chat panes, the
 * banners that move in, and the frame lists the screen plays itself:
 * "normalmove.an", "EnergyEft0.an", "bloodPKTeam1.an" and "bloodPKTeam2.an"),
 * the milestone pictures over the dancers ("PlayingExp\Combo50.an" ...
 * "Miss100.an"), the game-over animations by note skin ("gameover2\gameover.an",
 * "gameover5", "gameover8", "gameover9", "gameover10") and the match's
 * ("GAMEOVERMATCH\gameover.an"), the couple game's
 * heart meter in "Hearts" (the big heart beating, "big_heart.an", with its
 * glow "big_heart_f.an", the small hearts popping in, "small_heart.an", the
 * middle heart "middle_heart.an" and the strings' plain and lit pictures
 * "small_heart_wink.an") and the song's loading pictures "Loading_1.png" to
 * "Loading_11.png" of the "Loading" folder.
 *
 * The chart test keeps its own pictures in "GamePlay" as well; they come in
 * `alsoInGamePlay` and are written into the same folder.
 */
#pragma once

#include "tools/sampleinstall/SamplePictures.h"

#include <filesystem>
#include <vector>

bool WriteGameplayPictures(const std::filesystem::path& datas, const std::vector<SamplePicture>& alsoInGamePlay);
