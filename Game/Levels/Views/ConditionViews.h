#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/UI/Fading/CanvasGroupFader.h"

// Interface elements bound to a condition: a fader and a view that follow a condition source, a
// view that shows while its query source is ready, and the button that puts the player's saved
// bridge back and reloads the level. Each reacts when its dependencies change; a source that is
// missing or not ready leaves the element as it is. Main thread only.

namespace Game::Online
{
class ConditionSource;
} // namespace Game::Online

namespace Game::Persistence
{
class BridgeAutoSaver;
} // namespace Game::Persistence

namespace Game
{
class LevelLoader;
} // namespace Game

namespace Game::Presentation
{
using Mirel::ScriptRuntime::Ref;

// The query the leaderboard code and the condition views share: whether the object is a
// dependency that may be read now (a live behaviour whose injection completed).
bool ConditionQuery(Ref<System::Object> object);

class ConditionFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS(ConditionFader, Tarnwell::CanvasGroupFader, "Game.Presentation", "ConditionFader")

    MIREL_FIELD_F(Ref<Online::ConditionSource>, conditionSource, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class ConditionView : public Tarnwell::UIView
{
    MIREL_CLASS(ConditionView, Tarnwell::UIView, "Game.Presentation", "ConditionView")

    MIREL_FIELD_F(Ref<Online::ConditionSource>, conditionSource, Mirel::ScriptRuntime::kFieldPrivate);

    // ConditionQuery of this view.
    bool Query();
    MIREL_METHOD(Query)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

class QueryView : public Tarnwell::UIView
{
    MIREL_CLASS(QueryView, Tarnwell::UIView, "Game.Presentation", "QueryView")

    MIREL_FIELD_F(Ref<Online::ConditionSource>, querySource, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Restart on its button's click: the saved bridge back, then the level reloaded, which starts no
// second load while one runs.
class BridgeRestartAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS(BridgeRestartAction, Tarnwell::CachedComponentBehaviour, "Game.Presentation", "BridgeRestartAction")

    MIREL_FIELD_F(Ref<Persistence::BridgeAutoSaver>, autoSaver, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);

    void Restart();
    void OnClick() override { Restart(); }
    MIREL_METHOD(Restart)
    MIREL_METHOD(OnClick)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game::Presentation
