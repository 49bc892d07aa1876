/*
 * Holds key and action pairs, at most one per key since Bind looks the key up before it adds, and
 * collects the events of one device. FilterEvent drops other devices first, passes a few mouse
 * button types unchanged and replaces a key's code with its action. Events pile up until
 * ClearEvents.
 */
#include "System/InputMap.h"

#include <algorithm>

CInputMap::CInputMap() = default;
CInputMap::~CInputMap() = default;

CInputMap& CInputMap::Get()
{
    if (CInputMap* map = GetInstance())
        return *map;
    static CInputMap* standby = new CInputMap;
    return *standby;
}

void CInputMap::SetDefaultBindings()
{
    Bind(0x80CB, 31);
    Bind(0x80D0, 32);
    Bind(0x80C8, 33);
    Bind(0x80CD, 57);
}

void CInputMap::Bind(std::uint32_t key, std::uint32_t action)
{
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(), [key](const auto& b) { return b.first == key; });
    if (it != m_bindings.end()) {
        if (action == 0)
            m_bindings.erase(it);
        else
            it->second = action;
    } else if (action != 0) {
        m_bindings.emplace_back(key, action);
    }
}

std::uint32_t CInputMap::GetAction(std::uint32_t key) const
{
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(), [key](const auto& b) { return b.first == key; });
    return it != m_bindings.end() ? it->second : 0;
}

void CInputMap::FilterEvent(const InputEvent& event)
{
    if ((event.code & 0xFF00) != m_deviceFilter)
        return;
    switch (event.type) {
    case 1:
    case 4:
    case 5:
    case 8:
        m_events.push_back(event);
        break;
    case 12:
    case 13:
        // An unbound key gives 0 and is dropped; a press of 0x80CB is stored with code 31 and
        // param 0.
        if (const std::uint32_t action = GetAction(event.code))
            m_events.push_back(InputEvent{event.type, action, 0, event.time});
        break;
    default:
        break;
    }
}
