#pragma once

#include "Game/Framework/Components/PlatformActivator.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Game.ListMigration: placed beside a platform activator stored in its older form, it converts the
// activator's legacy prefab list into its entry array once, when it wakes, and removes itself.
// Without an activator beside it the conversion raises and the component stays. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ListMigration final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ListMigration, MirelEngine::MonoBehaviour, "Game", "ListMigration")

    static constexpr const char* kMigrationText = "ListMigration: converting the legacy list";

    MIREL_FIELD(Ref<Tarnwell::PlatformActivator>, target);

    void Awake();
};

} // namespace Game
