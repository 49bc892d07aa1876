#include "System/CameraMgr.h"

CCameraMgr::~CCameraMgr() = default;
void CCameraMgr::Startup() {}
void CCameraMgr::Update() {}
