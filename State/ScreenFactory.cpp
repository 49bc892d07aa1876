/*
 * Turns a screen number into a newly allocated screen object through one switch. Callers need only
 * IState, while the concrete screen classes are included here, where their constructors are
 * called. A new screen needs its include and its case together.
 */
#include "State/ScreenFactory.h"

#include "State/StateBase.h"
#include "State/StateCommunity.h"
#include "State/StateGameplay.h"
#include "State/StateGameplayMatch.h"
#include "State/StateLobby.h"
#include "State/StateLobbySel.h"
#include "State/StateLogin.h"
#include "State/StateMatchLobby.h"
#include "State/StateMatchRoom.h"
#include "State/StateMyHouse.h"
#include "State/StateReplay.h"
#include "State/StateRoom.h"
#include "State/StateShop.h"
#include "State/StateTeaching.h"
#include "State/StateWeb.h"
#include "game/StateId.h"
#if TARNWICK_DEV_SCREENS
#include "State/StateDbgMenu.h"
#include "State/StateAvatarShow.h"
#include "State/StateNote.h"
#include "State/StateSceneView.h"
#endif

// Each call makes a fresh object and keeps no pointer to it, so the caller takes it over. The
// result has to be tested for null before use.
IState* NewScreen(std::int32_t number)
{
    // Login, server selection, the lobbies and rooms, tutorial, both song
    // plays, shop, house, community, web page, replay, developer menu, the
    // two viewers and the chart test each get their case here as their
    // class joins the program.
    switch (number) {
    case kStateLogin:
        return new CStateLogin;
    case kStateWeb:
        return new CStateWeb;
    case kStateLobbySel:
        return new CStateLobbySel;
    case kStateLobby:
        return new CStateLobby;
    case kStateMatchLobby:
        return new CStateMatchLobby;
    case kStateRoom:
        return new CStateRoom;
    case kStateMatchRoom:
        return new CStateMatchRoom;
    case kStateTeaching:
        return new CStateTeaching;
    case kStateGameplay:
        return new CStateGameplay;
    case kStateGameplayMatch:
        return new CStateGameplayMatch;
    case kStateReplay:
        return new CStateReplay;
    case kStateShop:
        return new CStateShop;
    case kStateMyHouse:
        return new CStateMyHouse;
    case kStateCommunity:
        return new CStateCommunity;
#if TARNWICK_DEV_SCREENS
    // These cases and their includes depend on the same switch, TARNWICK_DEV_SCREENS. In a build
    // without it, the four numbers fall through to the default and give null.
    case kStateDbgMenu:
        return new CStateDbgMenu;
    case kStateAvatarShow:
        return new CStateAvatarShow;
    case kStateNote:
        return new CStateNote;
    case kStateSceneView:
        return new CStateSceneView;
#endif
    // No screen and an unknown number give the same answer, so a caller can't tell them apart by
    // the result.
    case kStateNone:
    default:
        return nullptr;
    }
}
