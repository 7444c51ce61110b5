/*
 * Ties components to the level state, the run result or the selected level. The views and the
 * fader add one injected dependency to those of their base class and act in the change handler
 * only when that dependency is the one that changed. The button action and the link picker use
 * theirs on demand instead. The preview spawner owns one spawned copy, which it destroys before it
 * makes the next.
 */
#include "Game/Levels/Views/StateBoundComponents.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Progress/LevelRecord.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

// With the states 2 and 5 listed, 5 gives true and 3 gives false; an empty list matches nothing,
// just like a missing one.
bool IsStateListed(const Ref<StateList>& states, int32_t state)
{
    if (states.IsNull())
        return false;
    for (int32_t listed : *states)
        if (listed == state)
            return true;
    return false;
}

// --- RunResultView ---

Ref<Tarnwell::DependencySet> RunResultView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(UIView::DeclareDependencies(), Inject<ScoreEvaluator>(self, scoreEvaluator));
}

void RunResultView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(scoreEvaluator))
        return;
    // The setting is a plain number, so renumbering the result enum would change which result a
    // configured view stands for.
    const bool visible = static_cast<int32_t>(scoreEvaluator->get_Result()) == shownForResult;
    SetVisible(Tarnwell::OptionalBool::Of(visible));
}

// --- StateView and StateCanvasFader ---

Ref<Tarnwell::DependencySet> StateView::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(UIView::DeclareDependencies(), Inject<LevelStateMachine>(self, stateMachine));
}

void StateView::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!DidChange(stateMachine))
        return;
    SetVisible(Tarnwell::OptionalBool::Of(IsStateListed(states, stateMachine->GetState())));
}

Ref<Tarnwell::DependencySet> StateCanvasFader::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(CanvasGroupFader::DeclareDependencies(), Inject<LevelStateMachine>(self, stateMachine));
}

void StateCanvasFader::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    if (!DidChange(stateMachine))
        return;
    Apply(IsStateListed(states, stateMachine->GetState()));
}

// --- SetStateAction ---

Ref<Tarnwell::DependencySet> SetStateAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(CachedComponentBehaviour::DeclareDependencies(), Inject<LevelStateMachine>(self, stateMachine));
}

void SetStateAction::Invoke()
{
    stateMachine->SetState(targetState);
}

// --- AdOnFirstEnable ---

void AdOnFirstEnable::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (shown)
        return;
    // The flag belongs to the component, so a second component of this type makes a request of its
    // own.
    Online::AdScheduler::ShowAd(kAdType);
    shown = true;
}

// --- LevelPreviewSpawner ---

Ref<Tarnwell::DependencySet> LevelPreviewSpawner::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(Empty(), Inject<LevelRegistry>(self, levelRegistry),
                    Inject<Tarnwell::UIView>(self, screenView, screenViewName));
}

void LevelPreviewSpawner::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!levelRegistry->get_IsReady())
        return;
    // The readiness test must come first: the view is asked whether it is shown only once it is
    // known to be there.
    const bool screenShown = IsDependencyReady(Ref<InjectableBehaviour>(screenView.Get())) && screenView->get_IsShown();
    // A registry change respawns even while the screen is hidden. A change of the view does so
    // only if it is now shown, so hiding the screen keeps the present copy.
    if (DidChange(levelRegistry) || (DidChange(screenView) && screenShown))
        Respawn();
}

void LevelPreviewSpawner::Respawn()
{
    // Done before the early returns below, so that a missing selection or prefab does not leave
    // the previous level's preview standing.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get())))
        ME::Object::DestroyImmediate(Ref<ME::Object>(instance.Get()), false);
    instance = nullptr;
    Ref<LevelRecord> level = levelRegistry->get_SelectedLevel();
    if (level.IsNull())
        return;
    Ref<System::String> id = level->get_Id();
    Ref<ME::GameObject> prefab;
    if (!prefabs.IsNull())
        for (const Ref<ME::GameObject>& candidate : *prefabs)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(candidate.Get())) &&
                System::String::Equals(candidate->get_name(), id))
            {
                prefab = candidate;
                break;
            }
    if (prefab.IsNull())
    {
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(
                                                  System::String::Concat(System::String::New(kNoPreviewPrefix), id,
                                                                         System::String::New(kNoPreviewSuffix))),
                                              Ref<ME::Object>(this));
        return;
    }
    instance = Tarnwell::GameObjectHelpers::Instantiate(prefab, get_transform(),
                                                        Tarnwell::GameObjectHelpers::OptionalVector3(),
                                                        Tarnwell::GameObjectHelpers::OptionalQuaternion(),
                                                        Tarnwell::GameObjectHelpers::OptionalVector3(), nullptr,
                                                        Tarnwell::SpawnActivation::LikeTemplate);
}

// --- LinkPicker ---

Ref<Tarnwell::DependencySet> LinkPicker::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Empty(), Inject<BuildingInput>(self, buildingInput));
}

bool LinkPicker::TryPickLink(ME::Vector2 screenPosition, Ref<BridgeLink>& link)
{
    Ref<BridgeElement> part = buildingInput->PickPart(kDeletableLinks, screenPosition.x, screenPosition.y);
    // The cast gives null for a part that is not a link, so such a part and a miss end the same
    // way.
    link = SR::RefCast<BridgeLink>(part);
    return !link.IsNull();
}

bool LinkPicker::TryPickRoadLink(ME::Vector2 screenPosition, Ref<BridgeLink>& link)
{
    if (!TryPickLink(screenPosition, link))
        return false;
    // False can come with a link that is not null, so a caller must go by the return value and not
    // by the link.
    return link->material == PartMaterial::Basic || link->material == PartMaterial::Reinforced;
}

} // namespace Game
