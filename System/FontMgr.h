/*
 * The font manager and the factory through which it makes its fonts. Until
 * the render work lands no font is made.
 */
#pragma once

#include "System/Singleton.h"

#include <memory>

class CFontD3DWin {
public:
    virtual ~CFontD3DWin();
};

class CFontFactoryD3DWin {
public:
    virtual ~CFontFactoryD3DWin();
    // A new empty font, or null when it cannot be made.
    virtual CFontD3DWin* CreateFont();
};

class CFontMgr : public TSingleton<CFontMgr> {
public:
    virtual ~CFontMgr();
    // The manager owns the factory from then on.
    void SetFactory(CFontFactoryD3DWin* factory) { m_factory.reset(factory); }
    CFontFactoryD3DWin* GetFactory() const { return m_factory.get(); }
    void InitDefaultFont();
    void Shutdown();

private:
    std::unique_ptr<CFontFactoryD3DWin> m_factory;
};
