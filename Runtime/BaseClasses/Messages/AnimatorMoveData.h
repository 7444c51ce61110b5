#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The root-motion record an animator hands with "OnAnimatorMoveBuiltin": this frame's world-space
// displacement, the root's new rotation and the clips' gravity weight. A receiver that moves its
// body by it sets handled, and the animator then leaves its transform alone.
struct AnimatorMoveData
{
    Vector3f deltaPosition;
    Quaternionf rotation;
    float gravityWeight = 0.0f;
    bool handled = false;
};
