#include "System/ResourceMgr.h"

CResourceMgr::~CResourceMgr() = default;
void CResourceMgr::DeleteAll() {}
