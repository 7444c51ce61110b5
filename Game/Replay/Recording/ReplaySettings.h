#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// Game.ReplaySettings: how a recording samples, set in the scene: the time between two samples
// (also the distance of a hold keyframe before a change) and the least summed change of a position,
// rotation, scale or blend-shape weight that is worth a keyframe. A value type; any thread.
namespace Game
{
struct ReplaySettings
{
    MIREL_VALUE_TYPE(ReplaySettings, "Game", "ReplaySettings")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    MIREL_FIELD(float, interval);
    MIREL_FIELD(float, positionThreshold);
    MIREL_FIELD(float, rotationThreshold);
    MIREL_FIELD(float, scaleThreshold);
    MIREL_FIELD(float, blendShapeThreshold);
};
} // namespace Game
