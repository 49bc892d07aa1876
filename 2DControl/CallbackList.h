/*
 * CCallbackList: the ordered delegates of one event. Fire1, Fire2 and Fire3 (by the list's number of arguments) call them in the
 * order they were added; the list owns them and deletes them from the last to
 * the first. A delegate added while the list fires is called in that same round; one
 * must not remove itself (or the list) from inside its own call.
 */
#pragma once

#include "2DControl/Delegate.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <typename... Args>
class CCallbackList {
public:
    using Delegate = CDelegateBase<Args...>;

    CCallbackList() = default;
    CCallbackList(const CCallbackList&) = delete;
    CCallbackList& operator=(const CCallbackList&) = delete;
    ~CCallbackList() { Clear(); }

    // A null delegate (a failed factory) is not listed.
    void Add(std::unique_ptr<Delegate> delegate)
    {
        if (delegate)
            m_delegates.push_back(std::move(delegate));
    }

    // Deletes the first listed delegate matching `probe`, and the probe with
    // it: callers hand over a delegate made only to name the one to remove.
    void Remove(std::unique_ptr<Delegate> probe)
    {
        if (probe)
            Remove(*probe);
    }

    // The same with a probe that stays the caller's.
    void Remove(const Delegate& probe)
    {
        for (auto it = m_delegates.begin(); it != m_delegates.end(); ++it) {
            if ((*it)->Matches(probe)) {
                m_delegates.erase(it);
                return;
            }
        }
    }

    void Clear()
    {
        while (!m_delegates.empty())
            m_delegates.pop_back();
    }

    void Fire1(Args... args)
        requires(sizeof...(Args) == 1)
    {
        FireAll(args...);
    }
    void Fire2(Args... args)
        requires(sizeof...(Args) == 2)
    {
        FireAll(args...);
    }
    void Fire3(Args... args)
        requires(sizeof...(Args) == 3)
    {
        FireAll(args...);
    }

    std::size_t Size() const { return m_delegates.size(); }
    bool Empty() const { return m_delegates.empty(); }

private:
    void FireAll(Args... args)
    {
        for (std::size_t i = 0; i < m_delegates.size(); ++i)
            m_delegates[i]->Invoke(args...);
    }

    std::vector<std::unique_ptr<Delegate>> m_delegates;
};
