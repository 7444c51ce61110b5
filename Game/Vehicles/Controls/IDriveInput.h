#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// What a vehicle reads of the player's driving input: the throttle (-1 to 1; positive
// accelerates, negative brakes) and the three air-control inputs. A vehicle finds it by
// dependency lookup. Main thread.
namespace Game
{

class IDriveInput
{
    MIREL_INTERFACE(IDriveInput, "Game", "IDriveInput")
    virtual float get_Throttle() = 0;
    virtual float get_AirMove() = 0;
    virtual float get_AirRotate() = 0;
    virtual float get_AirTorque() = 0;
    MIREL_METHOD(get_Throttle)
    MIREL_METHOD(get_AirMove)
    MIREL_METHOD(get_AirRotate)
    MIREL_METHOD(get_AirTorque)

protected:
    ~IDriveInput() = default;
};

} // namespace Game
