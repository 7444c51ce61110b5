#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"

// What a component on a UI element or one of its parents implements to veto a hit at a screen
// point: the graphic's raycast test asks every filter on the way up to its sorting canvas. Main
// thread.
namespace MirelEngine
{
class ICanvasRaycastFilter
{
    MIREL_INTERFACE(ICanvasRaycastFilter, "MirelEngine", "ICanvasRaycastFilter")
    virtual bool IsRaycastLocationValid(Vector2 sp, Ref<Camera> eventCamera) = 0;
    MIREL_METHOD(IsRaycastLocationValid)

protected:
    ~ICanvasRaycastFilter() = default;
};
} // namespace MirelEngine
