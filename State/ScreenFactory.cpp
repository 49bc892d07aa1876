#include "State/ScreenFactory.h"

#include "State/StateBase.h"
#include "State/StateLogin.h"
#include "game/StateId.h"

IState* NewScreen(std::int32_t number)
{
    // Login, server selection, the lobbies and rooms, tutorial, both song
    // plays, shop, house, community, web page, replay, developer menu, the
    // two viewers and the chart test each get their case here as their
    // class joins the program.
    switch (number) {
    case kStateLogin:
        return new CStateLogin;
    case kStateNone:
    default:
        return nullptr;
    }
}
