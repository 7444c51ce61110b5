#pragma once

// What the script component asks of the 3D physics module through its slot (GetPhysicsModule):
// the managed collision record handed to a script's collision messages. The physics module fills
// the slot when it starts; without it collision messages carry no argument. Main thread.
class IPhysics
{
public:
    // A new managed MirelEngine.Collision for the native collision data, or null.
    virtual void* ConvertNativeCollisionToManaged(void* nativeCollision) = 0;

protected:
    ~IPhysics() = default;
};
