#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizedText.h"

// The tutorial's views beside its hint: the highlight that shows the one child the running step
// names, the step's text, and the button that tells the tutorial to go on. Main thread.

namespace Game
{
class TutorialFlow;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Shows the direct child whose name the tutorial highlights, and no other; with the highlight off
// every child is hidden.
class TutorialHighlightSwitcher : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialHighlightSwitcher, Tarnwell::InjectableBehaviour, "Game",
                                    "TutorialHighlightSwitcher")
    TutorialHighlightSwitcher() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, subscribed, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void Apply(bool shown, Ref<System::String> name);
    MIREL_METHOD(Apply)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
};

// The running step's text: the localization of the tutorial's text key, refreshed whenever the
// tutorial reports a change.
class TutorialStepText : public LocalizedText
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialStepText, LocalizedText, "Game", "TutorialStepText")
    TutorialStepText() : LocalizedText() {}

    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<System::String> GetKey() override;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(GetKey)
    MIREL_METHOD(DeclareDependencies)
};

// The button beside it fires the tutorial's continue event.
class TutorialContinueButton : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialContinueButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "TutorialContinueButton")
    TutorialContinueButton() : CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);

    void Press();
    void OnClick() override { Press(); }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(Press)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
