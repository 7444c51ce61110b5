#pragma once

// The engine-wide listener that the realtime GI runtime tells when its outputs (atlas textures or
// probe harmonics) have changed; registered through SetGIChangeListener, and nothing is told while
// none is. Main thread.
#include "Runtime/Modules/ModuleInterfaces.h"

class GIChangeListener
{
public:
    virtual void OnGIOutputsChanged() = 0;

protected:
    ~GIChangeListener() = default;
};
