#include "game/GameNetHandler.h"

CGameNetHandler::~CGameNetHandler() = default;
void CGameNetHandler::Update() {}
