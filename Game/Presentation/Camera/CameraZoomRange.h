#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector2.h"

// What screen elements that follow the zoom read of the camera controller: the near and far ends
// of its zoom. Main thread only.
namespace Game
{

class ICameraZoomRange
{
    MIREL_INTERFACE(ICameraZoomRange, "Game", "ICameraZoomRange")
    virtual MirelEngine::Vector2 get_ZoomRange() = 0;
    MIREL_METHOD(get_ZoomRange)

protected:
    ~ICameraZoomRange() = default;
};

} // namespace Game
