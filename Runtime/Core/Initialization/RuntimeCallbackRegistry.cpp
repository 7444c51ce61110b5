#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constinit RuntimeCallbackRegistry g_RuntimeCallbackRegistry;
}

RuntimeCallbackRegistry& GetRuntimeCallbackRegistry()
{
    return g_RuntimeCallbackRegistry;
}

void RuntimeCallbackRegistry::Register(Callback initialize, Callback cleanup, int order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        // Straight to standard error: this runs during static initialisation, before the log
        // and its printer can be relied on, and the process ends at once.
        std::fputs("Too many runtime initialize and clean-up callbacks: the limit is 350.\n", stderr);
        std::fflush(stderr);
        std::_Exit(-1);
    }
    Entry& entry = m_Entries[m_Count];
    entry.order = order;
    entry.userData = userData;
    entry.initialize = initialize;
    entry.cleanup = cleanup;
    entry.done = false;
    ++m_Count;
}

void RuntimeCallbackRegistry::RunInitializeCallbacks()
{
    std::sort(m_Entries, m_Entries + m_Count, [](const Entry& a, const Entry& b) { return a.order < b.order; });

    // The count is re-read after every callback: a callback may register further entries. The
    // table never moves, so the entry stays valid across the call.
    for (int32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.initialize == nullptr || entry.done)
            continue;
        entry.initialize(entry.userData);
        entry.done = true;
    }
}

void RuntimeCallbackRegistry::RunCleanupCallbacks()
{
    for (int32_t i = m_Count - 1; i >= 0; --i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.cleanup != nullptr)
            entry.cleanup(entry.userData);
    }
}
