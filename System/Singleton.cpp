/*
 * Passes each service's creation and deletion to one observer, if one is set.
 */
#include "System/Singleton.h"

namespace {
SingletonObserver g_observer = nullptr;
}

void SetSingletonObserver(SingletonObserver observer) { g_observer = observer; }

void NotifySingleton(std::string_view className, bool created)
{
    if (g_observer)
        g_observer(className, created);
}
