/*
 * Copies a marker's prefab beside it while still inactive, then places, activates and searches the
 * copy, with the stored instance both blocking a second copy and letting the enable and disable
 * callbacks switch it.
 */
#include "Game/Utilities/NestedPrefab.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace ME = MirelEngine;

void NestedPrefab::SpawnRecursive()
{
    if (!ME::IsAlive(Ref<ME::Object>(prefab.Get())) || ME::IsAlive(Ref<ME::Object>(instance.Get())))
        return;
    Ref<ME::GameObject> self = get_gameObject();
    Ref<ME::Transform> place = get_transform();
    // Made inactive, so that nothing in the copy wakes before it stands where the marker does.
    instance = Tarnwell::GameObjectHelpers::Instantiate(prefab, place->get_parent(), place->get_localPosition(),
                                                        place->get_localRotation(), place->get_localScale(),
                                                        self->get_name(), Tarnwell::SpawnActivation::Inactive);
    if (instance.IsNull())
        return;
    // The slot right after the marker: with the marker at 3, the copy goes to 4.
    instance->get_transform()->SetSiblingIndex(place->GetSiblingIndex() + 1);
    instance->SetActive(self->get_activeSelf());
    // Listed before the loop makes further copies. Each nested marker searches its own copy in
    // turn, and one whose copy already lives returns at once.
    Ref<System::TypeArrayOf<NestedPrefab>> nested = instance->GetComponentsInChildren<NestedPrefab>(true);
    for (int32_t i = 0; i < nested->GetLength(); ++i)
        (*nested)[i]->SpawnRecursive();
}

void NestedPrefab::OnEnable()
{
    if (ME::IsAlive(Ref<ME::Object>(instance.Get())))
        instance->SetActive(true);
}

void NestedPrefab::OnDisable()
{
    if (ME::IsAlive(Ref<ME::Object>(instance.Get())))
        instance->SetActive(false);
}

} // namespace Game
