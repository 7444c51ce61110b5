#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Math/Vector2.h"

// Which collider lies under a screen point: one cast per camera of the list, in order, the first
// hit wins. A thin ray, or a sphere of the given thickness. Cameras in the list that are missing
// or destroyed are passed over. Main thread only.
namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

class ScreenRaycaster : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ScreenRaycaster, MirelEngine::MonoBehaviour, "Kits.Gestures", "ScreenRaycaster")
    using CameraArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Camera>>;

    MIREL_FIELD(Ref<CameraArray>, cameras);
    // Layers the cast passes through; the cast uses the complement.
    MIREL_FIELD(MirelEngine::LayerMask, ignoreLayerMask){};
    // 0 casts a thin ray; more casts a sphere of this diameter, world units.
    MIREL_FIELD(float, rayThickness) = 0.0f;
    // Editor drawing only.
    MIREL_FIELD(bool, visualizeRaycasts) = true;

    void Start();

    // True with hit filled by the first camera whose cast hits; false with hit cleared.
    bool Raycast(MirelEngine::Vector2 screenPosition, MirelEngine::RaycastHit& hit);
    // The cast through one camera; false for a missing or destroyed camera.
    bool Raycast(Ref<MirelEngine::Camera> camera, MirelEngine::Vector2 screenPosition, MirelEngine::RaycastHit& hit);
};

} // namespace Kits::Gestures
