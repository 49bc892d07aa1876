#include "System/FontMgr.h"

#include <new>

CFontD3DWin::~CFontD3DWin() = default;
CFontFactoryD3DWin::~CFontFactoryD3DWin() = default;
CFontD3DWin* CFontFactoryD3DWin::CreateFont() { return new (std::nothrow) CFontD3DWin; }
CFontMgr::~CFontMgr() = default;
void CFontMgr::InitDefaultFont() {}
void CFontMgr::Shutdown() {}
