#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A component that names its current state (a flow's step, a screen's mode), read by the views that
// show while one state is current; it tells its change listeners when the name changes. Main thread.
namespace Game
{

class IStateNameSource
{
    MIREL_INTERFACE(IStateNameSource, "Game", "IStateNameSource")
    // May be null while there is no current state.
    virtual Mirel::ScriptRuntime::Ref<System::String> GetCurrentStateName() = 0;
    MIREL_METHOD(GetCurrentStateName)

protected:
    ~IStateNameSource() = default;
};

} // namespace Game
