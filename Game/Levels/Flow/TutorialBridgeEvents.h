#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Assets/TextAsset.h"

// The tutorial's bridge events: the level designer lists, per level, a reference bridge (the bytes
// of a bridge file in a text asset) and the name of a tutorial event. The reference bridges of the
// level selected when the component starts are read once; from then on every change of the
// player's bridge fires, in list order, the event of each row of the selected level whose
// reference bridge the player's bridge holds in full. A row whose asset holds no bridge stays
// without one and never fires. Main thread.

namespace Game::Persistence
{
class BridgeRecord;
} // namespace Game::Persistence

namespace Game
{
class LevelRegistry;
class TutorialFlow;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One designer's row.
class TutorialBridgeEvent final : public System::Object
{
    MIREL_CLASS(TutorialBridgeEvent, System::Object, "Game", "TutorialBridgeEvent")
    // Stored with the scene: the level's content fills the rows in.
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)

    // The level definition's id, compared ordinally.
    MIREL_FIELD(Ref<System::String>, levelId);
    MIREL_FIELD(Ref<System::String>, eventName);
    MIREL_FIELD(Ref<MirelEngine::TextAsset>, bridgeAsset);
    // The reference bridge read from the asset at start; null until then, and for an asset that
    // does not parse.
    MIREL_FIELD_F(Ref<Persistence::BridgeRecord>, bridge,
                  Mirel::ScriptRuntime::kFieldPublic | Mirel::ScriptRuntime::kFieldNotSerialized);
};

class TutorialBridgeEvents : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialBridgeEvents, Tarnwell::InjectableBehaviour, "Game", "TutorialBridgeEvents")
    TutorialBridgeEvents();

    using EventArray = System::TypeArrayOf<TutorialBridgeEvent>;

    MIREL_FIELD_F(Ref<BuildingController>, buildingController, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(
        Ref<EventArray>, bridgeEvents, Mirel::ScriptRuntime::kFieldPublic,
        MirelEngine::Tooltip<"Define a bridge, a level and the tutorial event to be fired.\nWith this you can "
                             "add a event condition with the same name to the tutorial\nThe tutorial can "
                             "then wait for the event.\nThe event will be fired when the user builds at "
                             "least the bridge defined here.">);
    // Made once, so that the same handler is removed that was added.
    MIREL_FIELD_F(Ref<BridgeEventHandler>, onBridgeChanged, Mirel::ScriptRuntime::kFieldPrivate);

    // Two steps: the controller, the tutorial and the level registry, with the scene's level start
    // awaited (when there is one) so that its level is the selected one; then the reference bridges
    // are read.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    // The subscription goes only while the controller is still there.
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

    // Every row of the selected level gets its reference bridge from its asset; a failed read is
    // logged (a missing asset as missing bytes) and leaves the row without one. Other rows are left
    // as they are.
    void LoadReferenceBridges();
    // The check: each row of the selected level that has a reference bridge fires its event when
    // the bridge as built holds every part of it; the built bridge is read once per check.
    void OnBridgeChanged();
    MIREL_METHOD(LoadReferenceBridges)
    MIREL_METHOD(OnBridgeChanged)

private:
    // The selected level's definition id; null without a selection, which matches no row.
    Ref<System::String> SelectedLevelId();
};

} // namespace Game
