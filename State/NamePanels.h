/*
 * The name plates of the figures on a stage: one picture under each of the
 * UI's sixteen panels, which the screen moves over a figure's head each
 * frame, and on the first six a label for the player's name and the arrow
 * that marks the local player, all hidden until the screen shows them. The
 * panels own what is made; a picture, label or arrow that cannot be made
 * stays null. The song screen and the replay screen share them.
 */
#pragma once

#include <array>

class CCtlBase;
class CCtlLabel;
class CCtlStatic;

inline constexpr int kNamePanels = 16, kNamePlates = 6;

void MakeNamePanels(std::array<CCtlStatic*, kNamePanels>& pictures, std::array<CCtlLabel*, kNamePlates>& labels,
                    std::array<CCtlBase*, kNamePlates>& arrows);
