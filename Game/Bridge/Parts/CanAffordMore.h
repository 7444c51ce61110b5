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

namespace Game
{

// What the building input reads of the run evaluation besides the budget: whether the bridge has
// reached its link limit (built and preview links together, reaching it counts). The run
// evaluation implements it beside ICanAffordMore; main thread.
class ILinkLimit
{
    MIREL_INTERFACE(ILinkLimit, "Game", "ILinkLimit")
    virtual bool IsLinkLimitReached() = 0;
    MIREL_METHOD(IsLinkLimitReached)

protected:
    ~ILinkLimit() = default;
};

} // namespace Game
