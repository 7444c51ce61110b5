#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

// A hint of the building scenes that draws the player's eye: two transforms move one grid cell
// (grid (1, 1), world (-2, 2, 0)) away from where they start and back, over a second each way,
// without end. The first is moved by the tween kit's position tween, the second through a getter
// and setter of its world position. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GridHintMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GridHintMarker, MirelEngine::MonoBehaviour, "Game", "GridHintMarker")

    // One grid cell in world units, and the seconds of one way.
    static MirelEngine::Vector3 Offset() { return MirelEngine::Vector3{-2.0f, 2.0f, 0.0f}; }
    static constexpr float kDuration = 1.0f;

    MIREL_FIELD(Ref<MirelEngine::Transform>, target);
    MIREL_FIELD(Ref<MirelEngine::Transform>, secondTarget);

    // Starts the tween kit (recycling off, safe mode, errors only) and both tweens.
    void Start();
    MIREL_METHOD(Start)
};

} // namespace Game
