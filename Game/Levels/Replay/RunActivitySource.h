#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// What the run's recording reads of the level's run flow: its one-shot event that the run's
// activity has begun (the first vehicle event or input of the run), raised once after each reset.
// Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class IRunActivitySource
{
    MIREL_INTERFACE(IRunActivitySource, "Game", "IRunActivitySource")
    using ActivityHandler = Mirel::ScriptRuntime::Delegate<void()>;
    virtual void add_ActivityStarted(Ref<ActivityHandler> handler) = 0;
    virtual void remove_ActivityStarted(Ref<ActivityHandler> handler) = 0;
    MIREL_METHOD(add_ActivityStarted)
    MIREL_METHOD(remove_ActivityStarted)

protected:
    ~IRunActivitySource() = default;
};

} // namespace Game
