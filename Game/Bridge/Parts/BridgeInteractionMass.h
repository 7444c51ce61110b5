#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What a bridge link reads of a vehicle body that hits it: the mass the vehicle interacts with
// bridge parts by, and the factor that lowers its impact on a link. The vehicle body implements
// it; a link finds it under the root of the collider that hit it. Main thread.
namespace Game
{

class IBridgeInteractionMass
{
    MIREL_INTERFACE(IBridgeInteractionMass, "Game", "IBridgeInteractionMass")
    virtual float get_bridgeInteractionMass() = 0;
    virtual float get_bridgeCollisionFactor() = 0;
    MIREL_METHOD(get_bridgeInteractionMass)
    MIREL_METHOD(get_bridgeCollisionFactor)

protected:
    ~IBridgeInteractionMass() = default;
};

} // namespace Game
