#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Events/ListenerCall.h"

// The base of the game's button-driven components: it finds the button on its own game object
// when its dependencies are declared, listens to the button's clicks while it is enabled and hands
// each click to OnClick, which every derived class supplies. Enabling it on an object without a
// button raises NullReferenceException. Main thread only.

namespace MirelEngine::UI
{
class Button;
}

namespace Tarnwell
{

class CachedComponentBehaviour : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CachedComponentBehaviour, InjectableBehaviour, "Tarnwell",
                                    "CachedComponentBehaviour")
    CachedComponentBehaviour() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<MirelEngine::UI::Button>, cachedComponent, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<MirelEngine::UI::Button> get_CachedComponent() { return cachedComponent; }
    MIREL_METHOD(get_CachedComponent)

    // The click handler.
    virtual void OnClick() = 0;
    MIREL_METHOD(OnClick)

    Ref<DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

private:
    Ref<MirelEngine::EventAction> ClickListener();
};

} // namespace Tarnwell
