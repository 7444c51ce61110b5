/*
 * Prepares a level scene by matching the active scene's name against the registry's levels.
 * DeclareDependencies hands over a routine that first yields the four injections and then calls
 * SetUpLevel, which selects the level, then its material, then the start option and mode. Later
 * queries read the level back from the registry, so they depend on that selection. Enabling and
 * disabling set and reset the screen's idle time-out separately from this.
 */
#include "Game/Levels/Flow/LevelSceneStart.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Components/PreventSleeping.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Scene/StaticBatcher.h"
#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "Game/Framework/Tables/LevelTableRows.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/LevelRecord.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> DeclareThenSetUp(Ref<LevelSceneStart> start)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(start.Get());
    co_yield Behaviour::Combine4(Behaviour::Inject<Levels::GameStartup>(self, start->startup),
                                 Behaviour::Inject<IMaterialSelection>(self, start->buildingInput),
                                 Behaviour::Inject<LevelRegistry>(self, start->levelRegistry),
                                 Behaviour::Inject<Tarnwell::KeyedValues>(self, start->options));
    // Has to follow the yield: SetUpLevel uses the registry, the building input and possibly the
    // options without null checks, and the yielded set is what fills those fields.
    start->SetUpLevel();
}
} // namespace

Ref<Tarnwell::DependencySet> LevelSceneStart::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = DeclareThenSetUp(Ref<LevelSceneStart>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void LevelSceneStart::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // The startup field is null until it is injected, so an enable before that combines nothing.
    if (!startup.IsNull() && startup->staticBatching)
        StaticBatcher::CombineLightmapped();
    Tarnwell::PreventSleeping::set_IdleTimeout(kIdleTimeout);
}

void LevelSceneStart::OnDisableEx()
{
    Tarnwell::PreventSleeping::set_IdleTimeout(0.0f);
    InjectableBehaviour::OnDisableEx();
}

void LevelSceneStart::SetUpLevel()
{
    Ref<System::String> sceneName = MirelEngine::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    Ref<LevelRecord> found;
    for (const Ref<LevelRecord>& level : *levelRegistry->get_Levels())
    {
        // The first level with this scene name wins if several share it.
        if (System::String::Equals(level->get_Definition()->sceneName, sceneName))
        {
            found = level;
            break;
        }
    }
    // A scene that no level names selects the special level with a null world, so code reading the
    // selection must cope with having no world.
    if (found.IsNull())
        levelRegistry->SetSelected(nullptr, levelRegistry->get_SpecialLevel());
    else
        levelRegistry->SetSelected(found->get_World(), found);

    // Must come after SetSelected, because InitialMaterial reads the registry's selected level.
    buildingInput->SelectMaterial(InitialMaterial());
    // Read back instead of using found, which is null when the special level was selected.
    Ref<LevelRecord> current = levelRegistry->get_SelectedLevel();
    Ref<LevelDefinition> definition = current.IsNull() ? nullptr : current->get_Definition();
    if (!definition.IsNull() && definition->startsDriving)
        options->SetValue(System::String::New(kStartKey), System::String::New(kDrivingStart));
    // A definition with alternateStartMode gives 5; one without it, or no definition at all, gives
    // 2.
    startMode = !definition.IsNull() && definition->alternateStartMode ? kAlternateStartMode : kDefaultStartMode;
}

// Tests the materials in a fixed order and returns the first enabled one: with basic off and both
// reinforced and cable on, the result is Reinforced. It yields None without a registry, a selected
// level or a definition.
PartMaterial LevelSceneStart::InitialMaterial()
{
    Ref<LevelRecord> current = levelRegistry.IsNull() ? nullptr : levelRegistry->get_SelectedLevel();
    if (current.IsNull() || current->get_Definition().IsNull())
        return PartMaterial::None;
    Ref<LevelDefinition> definition = current->get_Definition();
    if (definition->basicEnabled)
        return PartMaterial::Basic;
    if (definition->reinforcedEnabled)
        return PartMaterial::Reinforced;
    if (definition->cableEnabled)
        return PartMaterial::Cable;
    return PartMaterial::None;
}

Ref<System::String> LevelSceneStart::GetDebugLabelText()
{
    if (!DebugOverlay::IsOptionOn() || levelRegistry.IsNull())
        return nullptr;
    Ref<LevelRecord> current = levelRegistry->get_SelectedLevel();
    // Compares identity, not names. The null test comes first because a null selection would
    // otherwise equal a null special level and show the label.
    if (current.IsNull() || current.Get() != levelRegistry->get_SpecialLevel().Get())
        return nullptr;
    return Ref<System::String>(System::String::New(kSpecialLevelLabel));
}

bool LevelSceneStart::AnyTriggerActive()
{
    Ref<System::TypeArrayOf<VehicleTriggerZone>> zones = MirelEngine::Object::FindObjectsOfType<VehicleTriggerZone>();
    for (int32_t i = 0; i < zones->GetLength(); ++i)
    {
        Ref<VehicleTriggerZone> zone = (*zones)[i];
        // Liveness is tested before IsKind1, so a destroyed zone is never asked for its kind.
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(zone.Get())) && zone->IsKind1())
            return true;
    }
    return false;
}

} // namespace Game
