/*
 * Destroys the non-persistent materials that are alive after a test and not listed in m_Existing,
 * then runs the framework's tear-down.
 */
#include "Tests/Kits/MeshModelling/MeshModellingTestSupport.h"

#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Materials/Material.h"

#include <algorithm>
#include <vector>

namespace mesh_test
{
void MeshKitTest::TearDown()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindObjectsOfType(Mirel::Material::kClassID, live, false);
    // Ids are gathered first and looked up again, so an object already gone is skipped. The binary
    // search needs m_Existing sorted.
    std::vector<InstanceID> made;
    for (Object* object : live)
        if (!object->IsPersistent() && !std::binary_search(m_Existing.begin(), m_Existing.end(), object->GetInstanceID()))
            made.push_back(object->GetInstanceID());
    for (InstanceID id : made)
        if (Object* object = FindObjectInInstanceIDMap(id))
            DestroyObjectHighLevel(object);
    framework_test::FrameworkTest::TearDown();
}
} // namespace mesh_test
