#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// One pair of a duplication: the source's id and its duplicate's.
struct DuplicateIdPair
{
    InstanceID first;
    InstanceID second;
};
// The pairs of one duplication, sorted by source id once produced.
using DuplicateIdTable = dynamic_array<DuplicateIdPair>;

// Duplicates an object with new run-time ids. A game object, or a component on one, brings the
// game object and everything below it in the hierarchy; references inside the duplicated group
// are rewired to the duplicates, references outside stay. The duplicate of the source is
// returned, named after it with "(Clone)". Main thread.
Object* DuplicateObject(Object& source);
// The same, placed at a world position and rotation before it wakes.
Object* DuplicateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);
// Duplicates, names and places, filling the caller's table; waking is left to the caller.
Object* DuplicateObjectPlaced(Object& source, const Vector3f& position, const Quaternionf& rotation,
                              DuplicateIdTable& table);
// Produces and fills the duplicates; no naming, no waking.
Object* DuplicateObjectData(Object& source, DuplicateIdTable& table);
// Wakes every duplicate in the table, script components last.
void AwakeDuplicates(DuplicateIdTable& table);
