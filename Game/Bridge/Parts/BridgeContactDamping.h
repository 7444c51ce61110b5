#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What a deck link reads of the vehicle registry for its wheel contacts: the damping of a vehicle's
// contact with the bridge. The vehicle registry implements it; main thread.
namespace Game
{

class IBridgeContactDamping
{
    MIREL_INTERFACE(IBridgeContactDamping, "Game", "IBridgeContactDamping")
    virtual float get_bridgeContactDamping() = 0;
    MIREL_METHOD(get_bridgeContactDamping)

protected:
    ~IBridgeContactDamping() = default;
};

} // namespace Game
