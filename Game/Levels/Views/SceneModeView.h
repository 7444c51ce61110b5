/*
 * Injects the scene's mode on top of what the base view waits for and, when that mode is reported
 * as changed, compares it with the configured number to set the view's visibility.
 */
#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/LevelState/SceneMode.h"

// A view that shows exactly while the scene's mode equals its value. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SceneModeView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneModeView, Tarnwell::UIView, "Game", "SceneModeView")
    SceneModeView() : UIView() {}

    MIREL_FIELD(int32_t, value) = GameNames::kSceneModePlay;
    MIREL_FIELD_F(Ref<SceneMode>, sceneMode, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        Ref<InjectableBehaviour> self(this);
        return Combine2(UIView::DeclareDependencies(), Inject<SceneMode>(self, sceneMode));
    }
    void OnDependenciesChanged() override
    {
        UIView::OnDependenciesChanged();
        // A notification about another dependency leaves the visibility as it was.
        if (!DidChange(sceneMode))
            return;
        SetVisible(Tarnwell::OptionalBool::Of(sceneMode->Get() == value));
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
