#include "System/UIPicMgr.h"

CUIPicMgr::~CUIPicMgr() = default;
void CUIPicMgr::PreloadCommon() {}
