/*
 * The screen class of each screen number. A number whose screen class is not
 * part of the program yet, 15, and any number outside 1 to 19 make no screen.
 */
#pragma once

#include <cstdint>

class IState;

// A new screen, constructed without arguments, or null.
IState* NewScreen(std::int32_t number);
