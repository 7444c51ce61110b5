#include "Runtime/Mono/CachedManagedObject.h"

#include "Runtime/BaseClasses/Object.h"

namespace
{
// A table indexed from slot 16 leaves out the slots of the engine's first classes.
constexpr int32_t kFirstSlotOfOffsetTables = 16;
} // namespace

int32_t GetScriptingClassSlotIndex(const Object& object)
{
    return static_cast<int32_t>(object.GetClassID());
}

CachedManagedObject FindOrCreateCachedManagedObject(const Object* object, ManagedObjectCacheRecord& cache, bool store)
{
    if (cache.table == nullptr)
        return {true, nullptr, nullptr};
    if (object == nullptr)
        return {};
    const int32_t classSlot = GetScriptingClassSlotIndex(*object);
    const int64_t slot = int64_t(classSlot) - (cache.indexedFromZero ? 0 : kFirstSlotOfOffsetTables);
    // Below the table's first slot, or past its end, there is no entry to read or write.
    if (slot < 0 || static_cast<uint64_t>(slot) >= cache.slotCount)
        return {};
    RuntimeClass* klass = GetScriptingClassForClassID(object->GetClassID());
    ManagedObject* cached = cache.table[slot];
    if (cached == nullptr && klass != nullptr)
    {
        cached = ScriptingObjectNew(klass);
        if (cached != nullptr)
        {
            ScriptingObjectInit(cached);
            if (store)
                cache.table[slot] = cached;
        }
    }
    return {true, cached, klass};
}
