/*
 * CCtlEdit and its edit engine CEditCore, as far as the UI manager's hidden
 * default edit needs them: the edit flags given before creation, the
 * single-line option and the engine's length limit. Text entry itself
 * belongs to the edit classes.
 */
#pragma once

#include "2DControl/CtlStatic.h"

#include <cstdint>

class CEditCore {
public:
    void SetLimit(std::int32_t limit) { m_limit = limit; }
    std::int32_t GetLimit() const { return m_limit; }

private:
    std::int32_t m_limit = 0;
};

class CCtlEdit : public CCtlStatic {
public:
    // Flag bit of an edit field that exists only to hold the keyboard focus.
    static constexpr std::uint32_t kHiddenDefault = 0x100000;

    void AddEditFlags(std::uint32_t flags) { m_editFlags |= flags; }
    std::uint32_t GetEditFlags() const { return m_editFlags; }
    void SetSingleLine(bool on) { m_singleLine = on; }
    bool IsSingleLine() const { return m_singleLine; }
    CEditCore& GetEditCore() { return m_core; }

private:
    std::uint32_t m_editFlags = 0;
    bool m_singleLine = true;
    CEditCore m_core;
};
