// Reads the input as the stored data of a game object, in native and in byte-swapped order, then
// repairs it the way loading does and destroys it. The component list may not outgrow the input;
// after the repair the game object is consistent: one transform, at index 0, and every entry
// names a live component owned by this game object under its actual class id.
//
// A component with the fixed id 2 lives for the whole run, so that stored references can resolve
// to something real; the repair may hand it to the game object, which gives it back before the
// destroy.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Transform/Transform.h"

#include <cstdint>

using fuzz::Require;

namespace
{
constexpr InstanceID kLiveComponentId = 2;
Component* s_LiveComponent = nullptr;

void CheckConsistent(GameObject& gameObject)
{
    fuzz::Require(gameObject.GetComponentCount() >= 1);
    fuzz::Require(gameObject.GetComponentClassIDAtIndex(0) == Transform::kClassID);
    int transforms = 0;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        fuzz::Require(FindObjectInInstanceIDMap(component.GetInstanceID()) == &component);
        fuzz::Require(component.GetGameObjectPtr() == &gameObject);
        fuzz::Require(gameObject.GetComponentClassIDAtIndex(i) == component.GetClassID());
        transforms += IsDerivedFrom(component, Transform::kClassID) ? 1 : 0;
    }
    fuzz::Require(transforms == 1);
}

template <bool kSwap>
void ReadAndRepair(const uint8_t* data, size_t size)
{
    Object* produced = ProduceObject(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(produced != nullptr);
    GameObject& gameObject = static_cast<GameObject&>(*produced);
    gameObject.ResetToDefaults();

    fuzz::ReadStoredBinary<kSwap>(gameObject, fuzz::CopyInput(data, size), kMemBaseObject);
    // Every entry takes 16 stored bytes: the class id and the reference.
    fuzz::RequireFits(size_t(gameObject.GetComponentCount()), 16, size);

    gameObject.CheckConsistency();
    CheckConsistent(gameObject);

    const int live = gameObject.GetComponentIndex(s_LiveComponent);
    if (live >= 0)
        gameObject.RemoveComponentAtIndex(live);
    s_LiveComponent->SetGameObjectInternal(nullptr);
    DestroyObjectHighLevel(&gameObject);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_LiveComponent = static_cast<Component*>(
        ProduceObject(Component::kClassID, kLiveComponentId, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(s_LiveComponent != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndRepair<false>(data, size);
    ReadAndRepair<true>(data, size);
    return 0;
}
