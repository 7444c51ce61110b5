#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/LevelsBySceneName.h"
#include "Game/Levels/PendingRequestSource.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <string>
#include <vector>

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// Doubles of the level loader and the level registry, and a component whose methods serve as
// transition callbacks, for "LevelTests.dll".
namespace level_test
{
using Mirel::ScriptRuntime::Ref;

class PendingRequestDouble final : public Tarnwell::InjectableBehaviour, public Game::IPendingRequestSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PendingRequestDouble, Tarnwell::InjectableBehaviour, "LevelTests",
                                    "PendingRequestDouble")
    MIREL_IMPLEMENTS(Game::IPendingRequestSource)
    PendingRequestDouble() : InjectableBehaviour() {}

    MIREL_FIELD(bool, pending) = false;

    bool HasPendingRequest() override { return pending; }
    MIREL_METHOD(HasPendingRequest)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// One level: its scene and its starts-driving flag; remembers the scene name it was asked for.
class LevelsDouble final : public Tarnwell::InjectableBehaviour, public Game::ILevelsBySceneName
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelsDouble, Tarnwell::InjectableBehaviour, "LevelTests", "LevelsDouble")
    MIREL_IMPLEMENTS(Game::ILevelsBySceneName)
    LevelsDouble() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<System::String>, sceneName);
    MIREL_FIELD(bool, startsDriving) = false;
    MIREL_FIELD(Ref<System::String>, askedFor);

    bool FirstLevelStartsDriving(Ref<System::String> name) override;
    MIREL_METHOD(FirstLevelStartsDriving)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// Callbacks that write their name to the shared run log.
class TransitionProbe final : public System::Object
{
    MIREL_CLASS(TransitionProbe, System::Object, "LevelTests", "TransitionProbe")

    void ResetRun();
    void OtherStep();
    MIREL_METHOD(ResetRun)
    MIREL_METHOD(OtherStep)
};

std::vector<std::string>& RunLog();

void RegisterLevelTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace level_test
