/*
 * CCallback: a delegate that calls a plain function with its object as the
 * first argument, followed by the arguments the list fires. MakeCallback is
 * the factory the dialogs use; the list the result is added to owns it.
 */
#pragma once

#include "2DControl/Delegate.h"

template <typename T, typename... Args>
class CCallback final : public CDelegateBase<Args...> {
public:
    using Function = void (*)(T*, Args...);

    CCallback(T* object, Function function) : m_object(object), m_function(function) {}

    void Invoke(Args... args) override { m_function(m_object, args...); }
    const void* GetObject() const override { return m_object; }
    Function GetFunction() const { return m_function; }
    bool HasFunctionOf(const CDelegateBase<Args...>& other) const override
    {
        const auto* same = dynamic_cast<const CCallback*>(&other);
        return same && same->m_function == m_function;
    }

private:
    T* m_object;
    Function m_function;
};

template <typename T, typename... Args>
std::unique_ptr<CDelegateBase<Args...>> MakeCallback(T* object, void (*function)(T*, Args...))
{
    return std::make_unique<CCallback<T, Args...>>(object, function);
}
