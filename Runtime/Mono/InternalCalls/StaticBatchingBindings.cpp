#include "Runtime/Mono/InternalCalls/StaticBatchingBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <unordered_set>
#include <vector>

namespace
{
// The static batch of the objects under the root. The engine does not build combined meshes yet,
// nor does the batched draw merge scene renderers (they draw one by one, as before), so what a
// combine does is the hierarchy part alone: each live object of the array, unless an ancestor of
// it is in the array too, moves under the root keeping its world pose, and the batch is one
// subtree that the root's lifetime owns. Null and destroyed entries, repeats, the root itself and
// its ancestors are left where they are. Without a root nothing moves.
void StaticBatchingUtility_InternalCombineGameObjects(ScriptingArray* gos, ManagedObject* staticBatchRoot)
{
    if (gos == nullptr)
        RaiseArgumentException("The array of objects to combine cannot be null");
    GameObject* rootObject = ScriptingObjectToNativeOrNull<GameObject>(staticBatchRoot);
    if (rootObject == nullptr || rootObject->IsDestroying())
        return;
    Transform* root = rootObject->GetTransformPtr();

    const int32_t count = GetScriptingArrayLength(gos);
    // In array order, so the root's children come out the same on every run.
    std::vector<Transform*> ordered;
    std::unordered_set<Transform*> members;
    ordered.reserve(size_t(count));
    members.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        GameObject* object = ScriptingObjectToNativeOrNull<GameObject>(ScriptingArrayGetObject(gos, i));
        if (object != nullptr && !object->IsDestroying() && members.insert(object->GetTransformPtr()).second)
            ordered.push_back(object->GetTransformPtr());
    }
    for (Transform* transform : ordered)
    {
        bool underMember = false;
        bool aboveRoot = transform == root;
        for (Transform* parent = transform->GetParent(); parent != nullptr && !underMember; parent = parent->GetParent())
            underMember = members.count(parent) != 0;
        for (Transform* parent = root->GetParent(); parent != nullptr && !aboveRoot; parent = parent->GetParent())
            aboveRoot = parent == transform;
        if (!underMember && !aboveRoot && transform->GetParent() != root)
            transform->SetParent(root, kWorldPositionStays);
    }
}
} // namespace

void RegisterStaticBatchingBindings()
{
    RegisterInternalCall("MirelEngine.StaticBatchingUtility::InternalCombineGameObjects",
                         &StaticBatchingUtility_InternalCombineGameObjects);
}
