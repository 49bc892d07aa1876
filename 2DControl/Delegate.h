/*
 * Delegates: small heap objects that remember an object and a function and
 * call it with the arguments a delegate list fires. CDelegate calls a member
 * function; the pointer-to-member carries the conversion from the object's
 * class to the class that declares the function, so a function of a second
 * base is called on the right sub-object. Two delegates match (for removal
 * from a list) when their objects and functions are the same. The object must
 * outlive the delegate; nothing here tracks its lifetime.
 */
#pragma once

#include <memory>
#include <typeinfo>

// The interface a delegate list holds; Args are the list's arguments.
template <typename... Args>
class CDelegateBase {
public:
    virtual ~CDelegateBase() = default;
    virtual void Invoke(Args... args) = 0;
    virtual const void* GetObject() const = 0;
    // True when `other` calls the same function as this delegate.
    virtual bool HasFunctionOf(const CDelegateBase& other) const = 0;

    bool Matches(const CDelegateBase& other) const
    {
        return GetObject() == other.GetObject() && HasFunctionOf(other);
    }
};

template <typename T, typename... Args>
class CDelegate final : public CDelegateBase<Args...> {
public:
    using Function = void (T::*)(Args...);

    CDelegate(T* object, Function function) : m_object(object), m_function(function) {}

    void Invoke(Args... args) override { (m_object->*m_function)(args...); }
    const void* GetObject() const override { return m_object; }
    Function GetFunction() const { return m_function; }
    bool HasFunctionOf(const CDelegateBase<Args...>& other) const override
    {
        const auto* same = dynamic_cast<const CDelegate*>(&other);
        return same && same->m_function == m_function;
    }

private:
    T* m_object;
    Function m_function;
};

template <typename... Args, typename T, typename Base>
std::unique_ptr<CDelegateBase<Args...>> MakeDelegate(T* object, void (Base::*function)(Args...))
{
    return std::make_unique<CDelegate<Base, Args...>>(object, function);
}
