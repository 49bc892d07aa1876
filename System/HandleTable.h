/*
 * The slot table behind texture and font handles. A handle is the slot's
 * generation in the high 16 bits and its index in the low 16 bits; 0 is
 * none. Each manager passes its own generation counter, which runs 1, 2, ...,
 * 0xFFFF and wraps to 1, so a freed slot that is used again never validates
 * its old handle (unless the counter came all the way round). The table does
 * not own its objects and has no lock; its manager guards it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

template <class T>
class CHandleTable {
public:
    static constexpr std::size_t kMaxSlots = 0x10000;

    explicit CHandleTable(std::uint32_t& generationCounter) : m_counter(generationCounter) {}

    // 0 when every one of the 65,536 slots is in use.
    std::uint32_t Allocate(T* object)
    {
        std::uint32_t index;
        if (m_free.empty()) {
            if (m_objects.size() >= kMaxSlots)
                return 0;
            index = static_cast<std::uint32_t>(m_objects.size());
            m_objects.push_back(nullptr);
            m_generations.push_back(0);
        } else {
            index = m_free.back();
            m_free.pop_back();
        }
        if (++m_counter > 0xFFFF)
            m_counter = 1;
        m_objects[index] = object;
        m_generations[index] = m_counter;
        return (m_counter << 16) | index;
    }

    bool IsValid(std::uint32_t handle) const
    {
        const std::uint32_t index = handle & 0xFFFF;
        return handle != 0 && index < m_objects.size() && m_generations[index] == (handle >> 16) &&
               m_objects[index] != nullptr;
    }

    T* Get(std::uint32_t handle) const { return IsValid(handle) ? m_objects[handle & 0xFFFF] : nullptr; }

    // Frees a valid handle's slot; the object is the caller's to delete.
    void Free(std::uint32_t handle)
    {
        if (!IsValid(handle))
            return;
        const std::uint32_t index = handle & 0xFFFF;
        m_objects[index] = nullptr;
        m_generations[index] = 0;
        m_free.push_back(index);
    }

    std::size_t SlotCount() const { return m_objects.size(); }

private:
    std::uint32_t& m_counter;
    std::vector<T*> m_objects;
    std::vector<std::uint32_t> m_generations;
    std::vector<std::uint32_t> m_free;
};
