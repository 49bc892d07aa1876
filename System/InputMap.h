/*
 * The key map: which action each key of the keyboard triggers. The lane
 * actions are 31 (left), 32 (down), 33 (up) and 57 (right); 0 is none. The
 * dance mat's own defaults and the device filter come with the input work.
 */
#pragma once

#include <array>
#include <cstdint>

class CInputMap {
public:
    static CInputMap& Get();

    void Bind(std::uint8_t key, std::uint8_t action) { m_actions[key] = action; }
    std::uint8_t GetAction(std::uint8_t key) const { return m_actions[key]; }
    void SetDefaultBindings();
    void ClearAll() { m_actions.fill(0); }

private:
    std::array<std::uint8_t, 256> m_actions{};
};
