#pragma once

// What the script component asks of the 2D physics module through its slot (GetPhysics2DModule):
// the managed collision record of the 2D collision messages. Main thread.
class IPhysics2D
{
public:
    // A new managed MirelEngine.Collision2D for the native 2D collision data, or null.
    virtual void* ConvertNativeCollision2DToManaged(void* nativeCollision) = 0;

protected:
    ~IPhysics2D() = default;
};
