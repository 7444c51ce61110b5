/*
 * Takes a sorted snapshot of the live object ids, and later deletes what is alive but missing from
 * it.
 */
#include "Tests/Tools/ContentBuilder/LoadedObjects.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <iterator>

std::vector<InstanceID> LiveObjectIds()
{
    dynamic_array<InstanceID> live(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(Object::kClassID, live, true);
    std::vector<InstanceID> ids(live.begin(), live.end());
    std::ranges::sort(ids);
    return ids;
}

void DeleteObjectsMadeSince(const std::vector<InstanceID>& existing)
{
    std::vector<InstanceID> made;
    // set_difference needs both ranges sorted, so the ids passed in must keep the order
    // LiveObjectIds gave them.
    std::ranges::set_difference(LiveObjectIds(), existing, std::back_inserter(made));
    for (InstanceID id : made)
        if (Object* object = FindObjectInInstanceIDMap(id); object && object->GetClassID() == Transform::kClassID)
        {
            // Links are cleared in a pass of their own, so none between new transforms remains
            // when deletion starts.
            static_cast<Transform*>(object)->GetChildrenInternal().clear();
            static_cast<Transform*>(object)->SetParentInternal(nullptr);
        }
    Mutex::AutoLock lock(GetObjectMutex());
    for (InstanceID id : made)
        DeleteObjectInternal(FindObjectInInstanceIDMap(id));
}
