/*
 * Keeps the dictionary from names to targets and ties each target's entry to the time it is
 * enabled. OnEnableEx, OnDisableEx and Rename all go through RegisterName and UnregisterName,
 * whose registered flag stops a second registration or withdrawal.
 */
#include "Game/Levels/Flow/TutorialTarget.h"

namespace Game
{

TutorialRegistry::TutorialRegistry() : InjectableBehaviour(), targets(TargetMap::New())
{
}

void TutorialRegistry::Register(Ref<System::String> name, Ref<TutorialTarget> target)
{
    if (name.IsNull() || targets->ContainsKey(name))
        return;
    targets->Add(name, target);
}

void TutorialRegistry::Unregister(Ref<System::String> name, Ref<TutorialTarget> target)
{
    Ref<TutorialTarget> holder;
    // A target that came second under a name also asks to be removed here; without the comparison
    // it would take away the first target's entry.
    if (name.IsNull() || !targets->TryGetValue(name, holder) || holder.Get() != target.Get())
        return;
    targets->Remove(name);
}

Ref<TutorialTarget> TutorialRegistry::Find(Ref<System::String> name)
{
    Ref<TutorialTarget> target;
    if (name.IsNull() || !targets->TryGetValue(name, target))
        return nullptr;
    return target;
}

Ref<Tarnwell::DependencySet> TutorialTarget::DeclareDependencies()
{
    return Combine2(Empty(), Inject<TutorialRegistry>(Ref<InjectableBehaviour>(this), registry));
}

void TutorialTarget::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    RegisterName();
}

void TutorialTarget::OnDisableEx()
{
    UnregisterName();
    InjectableBehaviour::OnDisableEx();
}

void TutorialTarget::Rename(Ref<System::String> name)
{
    // Must come before the name changes, because the old entry is looked up by registeredName.
    UnregisterName();
    registeredName = name;
    // A target that is not enabled only stores the name; OnEnableEx registers it later.
    if (IsEnableStepDone())
        RegisterName();
}

void TutorialTarget::RegisterName()
{
    if (registered || registeredName.IsNull() || registeredName->m_Length == 0 || registry.IsNull())
        return;
    registry->Register(registeredName, Ref<TutorialTarget>(this));
    registered = true;
}

void TutorialTarget::UnregisterName()
{
    if (!registered)
        return;
    registered = false;
    // The registry may be destroyed before its targets.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(registry.Get())))
        registry->Unregister(registeredName, Ref<TutorialTarget>(this));
}

void TutorialTarget::GetScreenArea(MirelEngine::Vector2& position, MirelEngine::Vector2& size,
                                   MirelEngine::Vector2& pointer)
{
    position = MirelEngine::Vector2{0.0f, 0.0f};
    size = MirelEngine::Vector2{0.0f, 0.0f};
    pointer = MirelEngine::Vector2{0.0f, 0.0f};
}

} // namespace Game
