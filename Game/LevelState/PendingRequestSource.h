#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What the level state machine reads of the level loader: whether a load request (a replay to
// play) waits for the scene just loaded. The loader implements it; main thread.
namespace Game
{

class IPendingRequestSource
{
    MIREL_INTERFACE(IPendingRequestSource, "Game", "IPendingRequestSource")
    virtual bool HasPendingRequest() = 0;
    MIREL_METHOD(HasPendingRequest)

protected:
    ~IPendingRequestSource() = default;
};

} // namespace Game
