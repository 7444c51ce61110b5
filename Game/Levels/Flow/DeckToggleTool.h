#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Input/BuildingTouchInput.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Views/StateBoundComponents.h"
#include "ScriptAPI/Math/Vector2.h"

// The deck toggle: while building, and while the tutorial allows it, a tap on a built road link
// (Basic or Reinforced) turns a deck into a support or a support into a deck. The link is removed
// and placed again between the same two points with the other role, as one undo step, so that one
// undo gives the former link back. The tutorial listens to RoleToggled. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DeckToggleTool : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeckToggleTool, Tarnwell::InjectableBehaviour, "Game", "DeckToggleTool")
    DeckToggleTool();

    MIREL_FIELD_F(Ref<BuildingController>, buildingController, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, stateMachine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingTouchInput>, touchInput, Mirel::ScriptRuntime::kFieldPrivate);
    // Its deck toggle switch enables the tool.
    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LinkPicker>, linkPicker, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(BridgeEvent, RoleToggled, Mirel::ScriptRuntime::kFieldPrivate);
    // Made once, so that the same handler is removed that was added.
    MIREL_FIELD_F(Ref<TapHandler>, onTapped, Mirel::ScriptRuntime::kFieldPrivate);

    void add_RoleToggled(Ref<BridgeEventHandler> handler) { RoleToggled += handler.Get(); }
    void remove_RoleToggled(Ref<BridgeEventHandler> handler) { RoleToggled -= handler.Get(); }
    MIREL_METHOD(add_RoleToggled)
    MIREL_METHOD(remove_RoleToggled)

    // The five collaborators; no second step.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

    // The touch input's tap at the screen point where the finger went down: toggles there in the
    // Building state with the tutorial's switch on, else nothing.
    void OnTapped(MirelEngine::Vector2 position);
    // The road link at the screen point changes its role as one undo step, the tapped point the
    // placement's gesture point; BridgeChanged, then RoleToggled. Nothing happens without a road
    // link there.
    void ToggleAt(float x, float y);
    MIREL_METHOD(OnTapped)
    MIREL_METHOD(ToggleAt)
};

} // namespace Game
