/*
 * Process-wide services. Each service's constructor publishes `this` in the
 * class's instance pointer and its destructor clears it, so code reaches a
 * service through T::GetInstance() and never frees it. Only the engine root
 * (or the object a service belongs to) creates and deletes them; nothing here
 * guards against two live instances of one class.
 */
#pragma once

#include <string_view>

using SingletonObserver = void (*)(std::string_view className, bool created);

// A hook for the tests that record the order in which the engine root
// creates and deletes its services; null in the program.
void SetSingletonObserver(SingletonObserver observer);
void NotifySingleton(std::string_view className, bool created);

template <class T>
constexpr std::string_view SingletonClassName()
{
    // "... [with T = CLogMgr; ...]" under GCC and Clang alike.
    std::string_view pretty = __PRETTY_FUNCTION__;
    const auto begin = pretty.find("T = ") + 4;
    const auto end = pretty.find_first_of(";]", begin);
    return pretty.substr(begin, end - begin);
}

template <class T>
class TSingleton {
public:
    // The cast to T happens here, on a whole object: in the base's own
    // constructor and destructor the T part does not exist.
    static T* GetInstance() { return s_instance ? static_cast<T*>(s_instance) : nullptr; }

protected:
    TSingleton()
    {
        s_instance = this;
        NotifySingleton(SingletonClassName<T>(), true);
    }
    ~TSingleton()
    {
        if (s_instance == this)
            s_instance = nullptr;
        NotifySingleton(SingletonClassName<T>(), false);
    }
    TSingleton(const TSingleton&) = delete;
    TSingleton& operator=(const TSingleton&) = delete;

private:
    static inline TSingleton* s_instance = nullptr;
};
