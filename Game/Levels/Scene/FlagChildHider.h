#pragma once

#include "Game/Levels/Scene/SharedFlag.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Core/GameObject.h"

// Hides every child of its transform while its shared flag is set, and gives each child back the
// active state it had when it was hidden once the flag clears. Children it did not hide keep their
// state. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class FlagChildHider : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FlagChildHider, Tarnwell::InjectableBehaviour, "Game", "FlagChildHider")
    using SavedStates = System::Collections::Generic::Dictionary<Ref<MirelEngine::GameObject>, bool>;
    FlagChildHider();

    MIREL_FIELD_F(Ref<SharedFlag>, flag, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SavedStates>, savedStates, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
