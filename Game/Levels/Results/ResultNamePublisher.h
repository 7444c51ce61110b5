#pragma once

#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/LevelStateMachine.h"

// Publishes its game object's name under the screen's result key whenever it sees the level at its
// result, so the result screen's keyed views show the part named like this object. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ResultNamePublisher : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ResultNamePublisher, Tarnwell::InjectableBehaviour, "Game", "ResultNamePublisher")
    ResultNamePublisher() : InjectableBehaviour() {}

    static constexpr const char* kResultKey = "Result";

    MIREL_FIELD(Ref<LevelStateMachine>, levelStateMachine);
    MIREL_FIELD(Ref<Tarnwell::KeyedValues>, uiStates);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
