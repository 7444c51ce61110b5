/*
 * Turns changes of the player's bridge into named tutorial events. The set-up routine first
 * obtains the collaborators, then parses the reference bridges into the rows; the subscription
 * made on enable then runs OnBridgeChanged. Reading and checking both filter the rows by
 * SelectedLevelId, and the parsed bridge kept in the row is what passes from one to the other.
 * TutorialFlow receives the event names and decides whether a step is waiting for them.
 */
#include "Game/Levels/Flow/TutorialBridgeEvents.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "Game/Levels/Flow/LevelSceneStart.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/LevelRecord.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> DeclareThenLoad(Ref<TutorialBridgeEvents> events)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(events.Get());
    // Awaited, not kept: the level start selects the scene's level, which the rows are read for. A
    // scene without one keeps the selection it has.
    Ref<LevelSceneStart> levelStart;
    co_yield Behaviour::Combine4(Behaviour::Inject<BuildingController>(self, events->buildingController),
                                 Behaviour::Inject<TutorialFlow>(self, events->tutorial),
                                 Behaviour::Inject<LevelRegistry>(self, events->levelRegistry),
                                 Behaviour::InjectWithFallback<LevelSceneStart>(self, levelStart, nullptr, false));
    // This stays behind the yield, because SelectedLevelId uses levelRegistry without a null
    // check.
    events->LoadReferenceBridges();
}
} // namespace

TutorialBridgeEvents::TutorialBridgeEvents() : InjectableBehaviour()
{
    onBridgeChanged = BridgeEventHandler::Bind<&TutorialBridgeEvents::OnBridgeChanged>(Ref<TutorialBridgeEvents>(this));
}

Ref<Tarnwell::DependencySet> TutorialBridgeEvents::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = DeclareThenLoad(Ref<TutorialBridgeEvents>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void TutorialBridgeEvents::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    buildingController->add_BridgeChanged(onBridgeChanged);
}

void TutorialBridgeEvents::OnDisableEx()
{
    if (IsAlive(buildingController.Get()))
        buildingController->remove_BridgeChanged(onBridgeChanged);
    InjectableBehaviour::OnDisableEx();
}

Ref<System::String> TutorialBridgeEvents::SelectedLevelId()
{
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    // A level without a definition counts as no selection, so the callers have one null to test
    // for.
    return level.IsNull() || level->get_Definition().IsNull() ? nullptr : level->get_Id();
}

void TutorialBridgeEvents::LoadReferenceBridges()
{
    Ref<System::String> levelId = SelectedLevelId();
    if (bridgeEvents.IsNull() || levelId.IsNull())
        return;
    for (const Ref<TutorialBridgeEvent>& row : *bridgeEvents)
    {
        if (row.IsNull() || !System::String::Equals(row->levelId, levelId))
            continue;
        Ref<ModelBytesHelper::ByteArray> bytes =
            IsAlive(row->bridgeAsset.Get()) ? row->bridgeAsset->get_bytes() : nullptr;
        ModelBytesHelper::FromBytes(bytes, row->bridge);
    }
}

void TutorialBridgeEvents::OnBridgeChanged()
{
    Ref<System::String> levelId = SelectedLevelId();
    if (bridgeEvents.IsNull() || levelId.IsNull())
        return;
    Ref<Persistence::BridgeRecord> current;
    for (const Ref<TutorialBridgeEvent>& row : *bridgeEvents)
    {
        // Without a reference bridge there is nothing the player could have built.
        if (row.IsNull() || row->bridge.IsNull() || !System::String::Equals(row->levelId, levelId))
            continue;
        // Building is put off until a row needs it, so a change in a level without reference
        // bridges builds no model, and three matching rows share one.
        if (current.IsNull())
            current = buildingController->BuildBridgeModel();
        // The event is fired again on each change while the parts are still there. That does no
        // harm: FireEvent drops a name that no step is waiting for, so a step that starts waiting
        // later is served by the next change.
        if (PartRecordComparer::ContainsAllParts(current, row->bridge))
            tutorial->FireEvent(row->eventName);
    }
}

} // namespace Game
