#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/GameNames.h"

// The scene's mode (GameNames' kSceneMode values), one integer that a button, the automatic bridge
// saving and views share, and the button that sets it. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SceneMode : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneMode, Tarnwell::InjectableBehaviour, "Game", "SceneMode")
    SceneMode() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, mode) = GameNames::kSceneModePlay;

    int32_t Get() const { return mode; }
    // Every Set tells the change listeners, the same value included.
    void Set(int32_t value)
    {
        mode = value;
        NotifyChanged();
    }
    MIREL_METHOD(Get)
    MIREL_METHOD(Set)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A button that sets the scene mode to its value when clicked or applied; nothing while disabled.
class SceneModeSetter : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneModeSetter, Tarnwell::CachedComponentBehaviour, "Game", "SceneModeSetter")
    SceneModeSetter() : CachedComponentBehaviour() {}

    MIREL_FIELD(int32_t, value) = GameNames::kSceneModePlay;
    MIREL_FIELD_F(Ref<SceneMode>, sceneMode, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        Set own = CachedComponentBehaviour::DeclareDependencies();
        return Combine2(own, Inject<SceneMode>(Ref<InjectableBehaviour>(this), sceneMode));
    }
    void OnClick() override { Apply(); }
    void Apply()
    {
        if (!get_enabled() || sceneMode.IsNull())
            return;
        sceneMode->Set(value);
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(Apply)
};

} // namespace Game
