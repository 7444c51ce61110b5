/*
 * Records which holders own a native and how to release it, so that shut-down can drain whatever
 * no finaliser released.
 */
#include "Runtime/Mono/ScriptingBindings.h"

#include <mutex>
#include <unordered_map>
#include <utility>

namespace
{
// Native memory, which the collector does not scan: the list keeps no holder alive.
std::mutex s_OwnedHoldersMutex;
std::unordered_map<ManagedObject*, void (*)(ManagedObject*)> s_OwnedHolders;
} // namespace

void ListOwnedPointerHolder(ManagedObject* holder, void (*release)(ManagedObject*))
{
    std::lock_guard<std::mutex> lock(s_OwnedHoldersMutex);
    s_OwnedHolders[holder] = release;
}

void UnlistOwnedPointerHolder(ManagedObject* holder)
{
    std::lock_guard<std::mutex> lock(s_OwnedHoldersMutex);
    s_OwnedHolders.erase(holder);
}

void ReleaseUncollectedPointerHolderNatives()
{
    // Each release calls UnlistOwnedPointerHolder, which takes the same non-recursive mutex and
    // erases from s_OwnedHolders; draining a local map avoids a deadlock and keeps the loop's
    // iterators valid.
    std::unordered_map<ManagedObject*, void (*)(ManagedObject*)> owned;
    {
        std::lock_guard<std::mutex> lock(s_OwnedHoldersMutex);
        owned.swap(s_OwnedHolders);
    }
    for (const auto& [holder, release] : owned)
        release(holder);
}
