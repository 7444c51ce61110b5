#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"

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
        // Straight to standard error: registration runs before the runtime starts, when the log
        // and its printer cannot be relied on yet, and the process ends at once.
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
    // An insertion sort: stable, so that the list of modules decides among equal orders, and free
    // of the buffer std::stable_sort would allocate. The table is small and sorted once per pass.
    for (int32_t i = 1; i < m_Count; ++i)
    {
        const Entry entry = m_Entries[i];
        int32_t j = i;
        for (; j > 0 && m_Entries[j - 1].order > entry.order; --j)
            m_Entries[j] = m_Entries[j - 1];
        m_Entries[j] = entry;
    }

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

bool RuntimeCallbackRegistry::Contains(Callback initialize, Callback cleanup, const void* userData) const
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.initialize == initialize && entry.cleanup == cleanup && entry.userData == userData)
            return true;
    }
    return false;
}

bool RuntimeCallbackRegistry::Contains(const RuntimeCallbackRegistry& other) const
{
    for (int32_t i = 0; i < other.m_Count; ++i)
    {
        const Entry& wanted = other.m_Entries[i];
        bool found = false;
        for (int32_t j = 0; j < m_Count && !found; ++j)
        {
            const Entry& entry = m_Entries[j];
            found = entry.initialize == wanted.initialize && entry.cleanup == wanted.cleanup &&
                    entry.userData == wanted.userData && entry.order == wanted.order;
        }
        if (!found)
            return false;
    }
    return true;
}
