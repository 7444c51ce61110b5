#pragma once

#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <atomic>

#include <cstdint>

// The cached command lists of one script class, shared by every thread that transfers its objects.

struct MonoScriptCache;
struct ScriptFieldConvertingReadPlan;

// The class's script fields as type-tree nodes under a root, the same for every object of the
// class, and whether describing an object also gives its null nested fields their objects (the
// list has nested-class commands).
struct ScriptFieldTypeTreeFragment
{
    TypeTree tree{kMemTypeTree};
    TypeTreeFragmentSummary summary;
    bool fillsNestedObjects = false;
};

// The command lists of one script class, one per cached transfer kind, built together on the
// class's first transfer and then shared, read-only and without a lock, by every thread. Hangs off
// the class's MonoScriptCache, which installs it once by compare-and-swap and destroys it with the
// record. The byte-swapped read is never cached: its list is built for every transfer.
struct alignas(16) ScriptFieldCommandCache
{
    static constexpr int kMaxEntries = 9;

    struct Entry
    {
        ScriptFieldKey key = 0;
        ScriptFieldCommandArray commands{kMemDynamicArray};
    };

    uint32_t count = 0;
    Entry entries[kMaxEntries];
    // Built from the type-tree list on first use and installed by compare-and-swap.
    std::atomic<ScriptFieldTypeTreeFragment*> typeTreeFragment{nullptr};
    // The converting read's plans for the stored layouts the class was read from, each installed
    // once into a free slot by compare-and-swap and kept with the cache; layouts beyond these are
    // read without a plan.
    static constexpr int kMaxConvertingReadPlans = 4;
    std::atomic<ScriptFieldConvertingReadPlan*> convertingReadPlans[kMaxConvertingReadPlans] = {};

    ~ScriptFieldCommandCache();
};

// Builds the lists of every cached kind for the class. A depth problem is logged once for the
// whole cache (depthLimitReported carries the flag in and out), except within the element lists of
// arrays of nested classes, which report on their own.
ScriptFieldCommandCache* BuildScriptFieldCommandCache(RuntimeClass* scriptClass, bool& depthLimitReported);
void DestroyScriptFieldCommandCache(ScriptFieldCommandCache* cache);
// The list of the key (same low and high byte), or null.
const ScriptFieldCommandArray* FindScriptFieldCommandList(const ScriptFieldCommandCache* cache, ScriptFieldKey key);

// The record's list of the key, building and installing the record's cache on first use (of two
// threads that build at once, the first to install wins and the other frees its own). Null without
// a record, and for a key the cache does not hold. Any thread attached to the runtime.
const ScriptFieldCommandArray* GetCachedScriptFieldCommands(MonoScriptCache* record, ScriptFieldKey key,
                                                            bool& depthLimitReported);
