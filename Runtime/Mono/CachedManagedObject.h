#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <cstddef>

// The per-class caches of managed objects that stand for native objects of a class.

class Object;

// A per-class table of the managed objects cached for native objects, indexed by the scripting
// class slot of the object's class (its class id): from slot 0 when indexedFromZero is set, else
// from slot 16 (the table then has no room for the slots below). slotCount bounds the table.
// Owned by the caller; main thread.
struct ManagedObjectCacheRecord
{
    ManagedObject** table = nullptr;
    size_t slotCount = 0;
    bool indexedFromZero = false;
};

struct CachedManagedObject
{
    bool found = false;
    ManagedObject* object = nullptr;
    RuntimeClass* klass = nullptr;
};

// The scripting class slot of an object's class.
int32_t GetScriptingClassSlotIndex(const Object& object);

// The cached managed object of object's class: without a table {true, null, null}; a slot the
// table cannot hold (below 16 with the flag clear, or past slotCount) is refused with found false;
// an empty slot gets a new object of the class's managed class, constructed, and kept in the slot
// when store is set. Otherwise {true, the slot's (or the new) object, the managed class}.
CachedManagedObject FindOrCreateCachedManagedObject(const Object* object, ManagedObjectCacheRecord& cache, bool store);
