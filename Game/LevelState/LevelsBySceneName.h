#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// What the level state machine reads of the level registry: the levels by the name of the scene
// that holds them. The registry implements it; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ILevelsBySceneName
{
    MIREL_INTERFACE(ILevelsBySceneName, "Game", "ILevelsBySceneName")
    // The starts-driving flag of the first level whose scene name equals the name (ordinal); false
    // when no level has that scene.
    virtual bool FirstLevelStartsDriving(Ref<System::String> sceneName) = 0;
    MIREL_METHOD(FirstLevelStartsDriving)

protected:
    ~ILevelsBySceneName() = default;
};

} // namespace Game
