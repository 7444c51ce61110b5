#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// What the analytics reporter reads of the game's start-up: the build's information line. The
// start-up implements it, so the reporter below the level flow never names it; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class IStartupInfo
{
    MIREL_INTERFACE(IStartupInfo, "Game", "IStartupInfo")
    // Null when the start-up has none.
    virtual Ref<System::String> get_InfoText() = 0;
    MIREL_METHOD(get_InfoText)

protected:
    ~IStartupInfo() = default;
};

} // namespace Game
