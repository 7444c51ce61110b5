#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What a bridge link reads of the run evaluation: whether the budget allows one more link. The run
// evaluation implements it; main thread.
namespace Game
{

class ICanAffordMore
{
    MIREL_INTERFACE(ICanAffordMore, "Game", "ICanAffordMore")
    virtual bool CanAffordMore() = 0;
    MIREL_METHOD(CanAffordMore)

protected:
    ~ICanAffordMore() = default;
};

} // namespace Game
