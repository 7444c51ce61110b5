/*
 * Builds the command lists of a script class for the cached transfer kinds in one go and publishes
 * them through an atomic pointer on the class's record. A lookup loads that pointer, builds and
 * installs a cache if there is none, and then searches the entries by key. Once installed, the
 * lists are only read, which is why no lock is taken.
 */
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldBinaryWrite.h"
#include "Runtime/Mono/Serialization/ScriptFieldConvertingRead.h"
#include "Runtime/Mono/Serialization/ScriptFieldRemap.h"
#include "Runtime/Mono/Serialization/ScriptFieldTypeTree.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandBuilder.h"

#include <iterator>
#include <utility>

ScriptFieldCommandCache* BuildScriptFieldCommandCache(RuntimeClass* scriptClass, bool& depthLimitReported)
{
    // The kinds whose lists a cache holds, in the order of their keys 1, 3, 6, 263, 5; each transfer
    // kind's run functions enter here once they exist.
    const ScriptFieldKindFunctions* const cachedKinds[] = {
        &GetScriptFieldBinaryReadFunctions(),
        &GetScriptFieldBinaryWriteFunctions(),
        &GetScriptFieldTypeTreeFunctions(),
        &GetScriptFieldRemapFunctions(),
        &GetScriptFieldConvertingReadFunctions(),
    };
    static_assert(std::size(cachedKinds) <= size_t(ScriptFieldCommandCache::kMaxEntries));

    ScriptFieldCommandCache* cache = MIREL_NEW(ScriptFieldCommandCache, kMemMono);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    for (const ScriptFieldKindFunctions* kind : cachedKinds)
    {
        ScriptFieldCommandList list;
        // Each kind walks the same fields and would meet the same cycle, so the flag passes from
        // list to list.
        list.depthLimitReported = depthLimitReported;
        const ScriptFieldBuildState state{scriptClass, scriptClass, &common, 0, kind->key};
        BuildScriptFieldCommandList(*kind, state, list);
        depthLimitReported = depthLimitReported || list.depthLimitReported;
        ScriptFieldCommandCache::Entry& entry = cache->entries[cache->count++];
        entry.key = kind->key;
        entry.commands = std::move(list.commands);
    }
    return cache;
}

// Frees what was installed after the build. No thread may still be using the cache, as nothing
// here waits for readers.
ScriptFieldCommandCache::~ScriptFieldCommandCache()
{
    if (ScriptFieldTypeTreeFragment* fragment = typeTreeFragment.load(std::memory_order_acquire))
        MIREL_DELETE(fragment, kMemTypeTree);
    for (std::atomic<ScriptFieldConvertingReadPlan*>& slot : convertingReadPlans)
    {
        if (ScriptFieldConvertingReadPlan* plan = slot.load(std::memory_order_acquire))
            DestroyScriptFieldConvertingReadPlan(plan);
    }
}

void DestroyScriptFieldCommandCache(ScriptFieldCommandCache* cache)
{
    MIREL_DELETE(cache, kMemMono);
}

const ScriptFieldCommandArray* FindScriptFieldCommandList(const ScriptFieldCommandCache* cache, ScriptFieldKey key)
{
    if (cache == nullptr)
        return nullptr;
    // Stops at count because unused entries have key 0 and must not match.
    for (uint32_t i = 0; i < cache->count; ++i)
    {
        if (cache->entries[i].key == key)
            return &cache->entries[i].commands;
    }
    return nullptr;
}

const ScriptFieldCommandArray* GetCachedScriptFieldCommands(MonoScriptCache* record, ScriptFieldKey key,
                                                            bool& depthLimitReported)
{
    // Answered before the cache is touched, so a swapped read alone never causes a build.
    if (record == nullptr || key == kScriptFieldSwappedRead)
        return nullptr;
    // Acquire makes the entries written before the install visible to this thread.
    ScriptFieldCommandCache* cache = record->fieldCommandCache.load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        ScriptFieldCommandCache* built = BuildScriptFieldCommandCache(record->klass, depthLimitReported);
        ScriptFieldCommandCache* expected = nullptr;
        // The strong form fails only if another cache is already there, and then expected holds
        // it, so the loop body runs at most once.
        if (record->fieldCommandCache.compare_exchange_strong(expected, built, std::memory_order_seq_cst,
                                                              std::memory_order_acquire))
            cache = built;
        else
        {
            // This cache was never published, so no other thread can hold a pointer into it.
            DestroyScriptFieldCommandCache(built);
            cache = expected;
        }
    }
    // The result points into the cache and is valid only as long as the cache lives.
    return FindScriptFieldCommandList(cache, key);
}
