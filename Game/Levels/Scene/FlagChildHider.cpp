#include "Game/Levels/Scene/FlagChildHider.h"

#include "ScriptAPI/Core/Transform.h"

namespace Game
{

FlagChildHider::FlagChildHider() : InjectableBehaviour(), savedStates(SavedStates::New())
{
}

Ref<Tarnwell::DependencySet> FlagChildHider::DeclareDependencies()
{
    return Inject<SharedFlag>(Ref<InjectableBehaviour>(this), flag);
}

void FlagChildHider::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!DidChange(flag))
        return;
    Ref<MirelEngine::Transform> own = get_transform();
    if (flag->Get())
    {
        // The flag tells its listeners on every Set, the same value included: a child already
        // hidden keeps the state it had before, or a second Set would save it as inactive and the
        // clear would leave every child hidden.
        for (int32_t i = 0; i < own->get_childCount(); ++i)
        {
            Ref<MirelEngine::GameObject> child = own->GetChild(i)->get_gameObject();
            if (!savedStates->ContainsKey(child))
                savedStates->set_Item(child, child->get_activeSelf());
            child->SetActive(false);
        }
        return;
    }
    for (int32_t i = 0; i < own->get_childCount(); ++i)
    {
        Ref<MirelEngine::GameObject> child = own->GetChild(i)->get_gameObject();
        bool wasActive = false;
        if (savedStates->TryGetValue(child, wasActive))
            child->SetActive(wasActive);
    }
    savedStates->Clear();
}

} // namespace Game
