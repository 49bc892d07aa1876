/*
 * The screen numbers, shared by the state manager and the background scenes.
 * 15 names no screen; a number outside 1 to 19 names none either.
 */
#pragma once

#include <cstdint>

enum StateId : std::int32_t {
    kStateLogin = 1,
    kStateLobbySel = 2,
    kStateLobby = 3,
    kStateMatchLobby = 4,
    kStateRoom = 5,
    kStateMatchRoom = 6,
    kStateTeaching = 7,
    kStateGameplay = 8,
    kStateGameplayMatch = 9,
    kStateShop = 10,
    kStateMyHouse = 11,
    kStateCommunity = 12,
    kStateWeb = 13,
    kStateReplay = 14,
    kStateNone = 15,
    kStateDbgMenu = 16,
    kStateAvatarShow = 17,
    kStateNote = 18,
    kStateSceneView = 19,
};
