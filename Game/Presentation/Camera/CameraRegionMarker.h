#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Marks a level object whose world x widens the region the building camera may show. The region is
// computed once, when the camera controller is set up: a marker that moves or appears later does
// not change it.
namespace Game
{

class CameraRegionMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CameraRegionMarker, MirelEngine::MonoBehaviour, "Game", "CameraRegionMarker")

    MIREL_FIELD(bool, includeInRegion) = true;
};

} // namespace Game
