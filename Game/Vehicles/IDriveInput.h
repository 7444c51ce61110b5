#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// How a vehicle reads the player's driving input: the throttle (-1 to 1; positive accelerates,
// negative brakes) and the three air-control inputs. Found by dependency lookup; main thread.
namespace Game
{

class IDriveInput
{
    MIREL_INTERFACE(IDriveInput, "Game", "IDriveInput")
    virtual float Throttle() = 0;
    virtual float AirMove() = 0;
    virtual float AirRotate() = 0;
    virtual float AirTorque() = 0;
    MIREL_METHOD(Throttle)
    MIREL_METHOD(AirMove)
    MIREL_METHOD(AirRotate)
    MIREL_METHOD(AirTorque)

protected:
    ~IDriveInput() = default;
};

} // namespace Game
