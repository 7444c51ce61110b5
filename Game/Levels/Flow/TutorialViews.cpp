/*
 * Connects three views to the tutorial, which each receives by injection. The highlight switcher
 * is pushed the shown flag and name through an event, the step text pulls its key when asked, and
 * the continue button sends an event back.
 */
#include "Game/Levels/Flow/TutorialViews.h"

#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Levels/Flow/TutorialFlow.h"

namespace Game
{
namespace ME = MirelEngine;

// --- TutorialHighlightSwitcher ---

Ref<Tarnwell::DependencySet> TutorialHighlightSwitcher::DeclareDependencies()
{
    return Combine2(Empty(), Inject<TutorialFlow>(Ref<InjectableBehaviour>(this), tutorial));
}

void TutorialHighlightSwitcher::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (tutorial.IsNull())
        return;
    // This method runs on each enable; without the flag a second enable would add a second handler
    // and Apply would run twice per change.
    if (!subscribed)
    {
        subscribed = true;
        tutorial->add_HighlightChanged(
            TutorialHighlightHandler::Bind<&TutorialHighlightSwitcher::Apply>(Ref<TutorialHighlightSwitcher>(this)));
    }
    // Changes raised before the subscription were missed, so the current state is applied once by
    // hand.
    Apply(tutorial->get_HighlightShown(), tutorial->get_HighlightName());
}

void TutorialHighlightSwitcher::Apply(bool shown, Ref<System::String> name)
{
    Ref<ME::Transform> root = get_transform();
    for (int32_t i = 0, count = root->get_childCount(); i < count; ++i)
    {
        Ref<ME::Transform> child = root->GetChild(i);
        child->get_gameObject()->SetActive(shown && System::String::Equals(child->get_name(), name));
    }
}

// --- TutorialStepText ---

Ref<Tarnwell::DependencySet> TutorialStepText::DeclareDependencies()
{
    return Combine2(LocalizedText::DeclareDependencies(),
                    Inject<TutorialFlow>(Ref<InjectableBehaviour>(this), tutorial));
}

Ref<System::String> TutorialStepText::GetKey()
{
    // The component's own key serves until the tutorial has been injected.
    return tutorial.IsNull() ? key : tutorial->get_TextKey();
}

// --- TutorialContinueButton ---

Ref<Tarnwell::DependencySet> TutorialContinueButton::DeclareDependencies()
{
    return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                    Inject<TutorialFlow>(Ref<InjectableBehaviour>(this), tutorial));
}

void TutorialContinueButton::Press()
{
    if (!tutorial.IsNull())
        tutorial->FireEvent(Ref<System::String>(System::String::New(TutorialFlow::kContinue)));
}

} // namespace Game
