#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Converts a PlatformActivator's older storage form, a plain prefab list, into its entries (each
// spawned without waiting) and removes itself at once. The activator adds it to its own game
// object when the older list still holds prefabs. Main thread.
namespace Game
{

class LegacyActivationUpgrader final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LegacyActivationUpgrader, MirelEngine::MonoBehaviour, "Game", "LegacyActivationUpgrader")

    static constexpr const char* kUpgradeText = "LegacyActivationUpgrader: upgrading the platform activator's prefabs";

    // When the entries are missing or their count differs from the older list's, they are
    // replaced by one entry per listed prefab, in order, and the older list is cleared.
    void Awake();
};

} // namespace Game
