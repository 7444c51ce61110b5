#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The tutorial script as the tutorial runs it: one group of steps per scene, each step made from
// one script row, with the conditions that end it. Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// An event that ends a step, the label to go on at (empty: the next step), and for the timer the
// seconds it counts.
class TutorialCondition final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialCondition, System::Object, "Game", "TutorialCondition")
    TutorialCondition() = default;
    TutorialCondition(Ref<System::String> event, Ref<System::String> label, float timerSeconds)
        : eventName(event), jumpLabel(label), seconds(timerSeconds)
    {
    }

    MIREL_FIELD(Ref<System::String>, eventName);
    MIREL_FIELD(Ref<System::String>, jumpLabel);
    MIREL_FIELD(float, seconds) = 0.0f;
};

// Every text is the empty string when the row left it unset.
class TutorialStep final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialStep, System::Object, "Game", "TutorialStep")
    using ConditionList = System::Collections::Generic::List<Ref<TutorialCondition>>;
    TutorialStep() : conditions(ConditionList::New()) {}

    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(Ref<System::String>, action);
    MIREL_FIELD(Ref<System::String>, argument);
    MIREL_FIELD(Ref<System::String>, textKey);
    MIREL_FIELD(Ref<System::String>, waitEvent);
    MIREL_FIELD(Ref<System::String>, hintTarget);
    MIREL_FIELD(Ref<ConditionList>, conditions);
};

class TutorialStepGroup final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialStepGroup, System::Object, "Game", "TutorialStepGroup")
    using StepList = System::Collections::Generic::List<Ref<TutorialStep>>;
    TutorialStepGroup() : steps(StepList::New()) {}

    MIREL_FIELD(Ref<StepList>, steps);
};

} // namespace Game
