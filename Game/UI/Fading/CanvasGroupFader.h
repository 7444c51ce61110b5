#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"

// The base of the faders: a behaviour beside an engine canvas group that shows one flag as the
// group's interactable state and opacity. Applying a flag (turned round by invert) makes the group
// interactable at full opacity, or not interactable at the configured opacity. The group is taken
// from the same object at declaration; without a live one, applying does nothing. Main thread.
namespace Tarnwell
{

class CanvasGroupFader : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CanvasGroupFader, InjectableBehaviour, "Tarnwell", "CanvasGroupFader")
    CanvasGroupFader() : InjectableBehaviour() {}

    MIREL_FIELD_F(float, alphaWhenNotInteractable, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Alpha when not interactable. If interactable the alpha is 1.">) = 1.0f;
    MIREL_FIELD(bool, invert) = false;
    MIREL_FIELD_F(Ref<MirelEngine::CanvasGroup>, canvasGroup, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<DependencySet> DeclareDependencies() override
    {
        canvasGroup = GetComponent<MirelEngine::CanvasGroup>();
        return Empty();
    }
    MIREL_METHOD(DeclareDependencies)

    void Apply(bool value)
    {
        if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(canvasGroup.Get())))
            return;
        const bool interactable = value != invert;
        canvasGroup->set_interactable(interactable);
        canvasGroup->set_alpha(interactable ? 1.0f : alphaWhenNotInteractable);
    }
    MIREL_METHOD(Apply)
};

} // namespace Tarnwell
