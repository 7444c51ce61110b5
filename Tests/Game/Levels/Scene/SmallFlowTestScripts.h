#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Scene/StateNameSource.h"
#include "Game/Progress/CurrentLevelSource.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The small flow suites' test scripts.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// Doubles of a state-name source and of the current level's source, for "SmallFlowTests.dll"
// (which also holds the level suites' doubles).
namespace small_flow_test
{
using Mirel::ScriptRuntime::Ref;

class StateNameDouble final : public Tarnwell::InjectableBehaviour, public Game::IStateNameSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StateNameDouble, Tarnwell::InjectableBehaviour, "SmallFlowTests", "StateNameDouble")
    MIREL_IMPLEMENTS(Game::IStateNameSource)
    StateNameDouble() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, stateName);

    Ref<System::String> GetCurrentStateName() override { return stateName; }
    MIREL_METHOD(GetCurrentStateName)
    void SetStateName(const char* name)
    {
        stateName = name ? Ref<System::String>(System::String::New(name)) : Ref<System::String>();
        NotifyChanged();
    }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

class CurrentLevelDouble final : public Tarnwell::InjectableBehaviour, public Game::CurrentLevelSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CurrentLevelDouble, Tarnwell::InjectableBehaviour, "SmallFlowTests",
                                    "CurrentLevelDouble")
    MIREL_IMPLEMENTS(Game::CurrentLevelSource)
    CurrentLevelDouble() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<Game::LevelRecord>, level);

    Ref<Game::LevelRecord> GetCurrentLevel() override { return level; }
    MIREL_METHOD(GetCurrentLevel)
    // A level whose definition has only the starts-driving flag set as given.
    void SetLevel(bool startsDriving);
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterSmallFlowTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace small_flow_test
