#pragma once

#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Fading/CanvasGroupFader.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"

// Components bound to the level state or the run: views and a fader shown in chosen states or for
// one run result, a button action that sets a state, an advertisement on the first enable, the
// preview object of the selected level, and the link picker of the building tools. Each reads its
// dependencies when they report a change and keeps no state beyond its settings. Main thread.

namespace Game
{
class LevelRegistry;
class ScoreEvaluator;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

using StateList = System::Collections::Generic::List<int32_t>;

// Whether the state is one of the list; none for a missing list.
bool IsStateListed(const Ref<StateList>& states, int32_t state);

// Visible exactly while the evaluator's result is shownForResult (a RunResult number).
class RunResultView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RunResultView, Tarnwell::UIView, "Game", "RunResultView")
    RunResultView() : UIView() {}

    MIREL_FIELD_F(Ref<ScoreEvaluator>, scoreEvaluator, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, shownForResult) = 0;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Visible exactly while the level's state is one of states.
class StateView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StateView, Tarnwell::UIView, "Game", "StateView")
    StateView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelStateMachine>, stateMachine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<StateList>, states);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Interactable at full opacity exactly while the level's state is one of states.
class StateCanvasFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StateCanvasFader, Tarnwell::CanvasGroupFader, "Game", "StateCanvasFader")
    StateCanvasFader() : CanvasGroupFader() {}

    MIREL_FIELD_F(Ref<LevelStateMachine>, stateMachine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<StateList>, states);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Sets targetState on the level's state machine when its button is clicked or Invoke is called;
// the state machine refuses and logs a transition its table lacks.
class SetStateAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetStateAction, Tarnwell::CachedComponentBehaviour, "Game", "SetStateAction")
    SetStateAction() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<LevelStateMachine>, stateMachine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, targetState) = 0;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Invoke();
    void OnClick() override { Invoke(); }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Invoke)
    MIREL_METHOD(OnClick)
};

// Asks for an advertisement of type 2 the first time it is enabled, never again.
class AdOnFirstEnable : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdOnFirstEnable, Tarnwell::InjectableBehaviour, "Game", "AdOnFirstEnable")
    AdOnFirstEnable() : InjectableBehaviour() {}

    static constexpr int32_t kAdType = 2;

    MIREL_FIELD(bool, shown) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
};

// Shows the selected level's preview: a copy of the prefab named by the level's id, under this
// component's transform, made again whenever the registry changes while ready and whenever the
// screen's view is shown. A level without a prefab is warned of and shows nothing.
class LevelPreviewSpawner : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelPreviewSpawner, Tarnwell::InjectableBehaviour, "Game", "LevelPreviewSpawner")
    LevelPreviewSpawner() : InjectableBehaviour() {}

    using PrefabList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    // The warning of a level without a preview, around the quoted level id.
    static constexpr const char* kNoPreviewPrefix = "No preview prefab for the level \"";
    static constexpr const char* kNoPreviewSuffix = "\".";

    MIREL_FIELD(Ref<PrefabList>, prefabs);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, screenViewName);
    MIREL_FIELD_F(Ref<Tarnwell::UIView>, screenView, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<MirelEngine::GameObject> get_Instance() { return instance; }
    MIREL_METHOD(get_Instance)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    // Replaces the preview with the selected level's; none without a selected level.
    void Respawn();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(Respawn)
};

// Finds the link under a screen position for the building tools, through the building input's
// pick of deletable links.
class LinkPicker : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LinkPicker, Tarnwell::InjectableBehaviour, "Game", "LinkPicker")
    LinkPicker() : InjectableBehaviour() {}

    static constexpr int32_t kDeletableLinks = 0;

    MIREL_FIELD_F(Ref<BuildingInput>, buildingInput, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // True with the link when the pick met one; false with null otherwise.
    bool TryPickLink(MirelEngine::Vector2 screenPosition, Ref<BridgeLink>& link);
    // The same, true only for a link of a road material (Basic or Reinforced); the link is handed
    // back either way.
    bool TryPickRoadLink(MirelEngine::Vector2 screenPosition, Ref<BridgeLink>& link);
};

} // namespace Game
