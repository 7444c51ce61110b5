#pragma once

#include "Kits/Splines/LoftObject.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Two walkers that stand their game object on one path layer of a loft and face it along the
// path, at a fraction along (alpha, optionally driven by a speed) and a fraction across.
// DavoWalkLoft takes the layer's surface frame and may turn towards it gradually;
// DavoWalkLoftSmooth builds the frame from three nearby surface points and sets it at once. Both
// answer points relative to the walker. A path of no length leaves the walker where it is. Main
// thread.
namespace Kits::Splines
{
class SweptSectionLayer;

class DavoWalkLoft : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DavoWalkLoft, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoWalkLoft")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"DavoZuzaru/Walk Loft">)

    MIREL_FIELD(Ref<LoftObject>, surface);
    // Negative: no layer.
    MIREL_FIELD(int32_t, layer) = -1;
    MIREL_FIELD(float, alpha) = 0.0f;
    MIREL_FIELD(float, crossAlpha) = 0.0f;
    // Per second; 0 turns at once.
    MIREL_FIELD(float, rotSpeed) = 0.0f;
    MIREL_FIELD(float, upOffset) = 0.0f;
    MIREL_FIELD(float, delta) = 0.01f;
    MIREL_FIELD(MirelEngine::Vector3, rotate){};
    // 1: `distance` drives `alpha`; otherwise `alpha` drives `distance`.
    MIREL_FIELD(int32_t, mode) = 0;
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(bool, lateUpdate) = true;
    MIREL_FIELD(bool, animate) = false;
    MIREL_FIELD(float, speed) = 0.0f;
    MIREL_FIELD(float, tiltAmount) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, tilt){};
    // The next walk sets the rotation at once.
    MIREL_FIELD(bool, initRotation) = true;

    void Help();
    void Update();
    void LateUpdate();
    MIREL_METHOD(Help)
    MIREL_METHOD(Update)
    MIREL_METHOD(LateUpdate)
    void Walk();

    // Points on the surface, raised by upOffset, in the walker's local space; (0, 0, 0) without a
    // surface or layer.
    MirelEngine::Vector3 GetLocalPointAhead(float offset, float across);
    MirelEngine::Vector3 GetLocalPointAt(float pathDistance, float across);

private:
    MirelEngine::Vector3 LocalPoint(float along, float across);
};

class DavoWalkLoftSmooth : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DavoWalkLoftSmooth, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoWalkLoftSmooth")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"DavoZuzaru/Walk Loft Smooth">)

    MIREL_FIELD(Ref<LoftObject>, surface);
    MIREL_FIELD(int32_t, layer) = -1;
    MIREL_FIELD(float, alpha) = 0.0f;
    MIREL_FIELD(float, crossAlpha) = 0.0f;
    MIREL_FIELD(float, upOffset) = 0.0f;
    MIREL_FIELD(float, delta) = 0.01f;
    MIREL_FIELD(MirelEngine::Vector3, rotate){};
    MIREL_FIELD(int32_t, mode) = 0;
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(bool, lateUpdate) = true;
    MIREL_FIELD(bool, animate) = false;
    MIREL_FIELD(float, speed) = 0.0f;
    MIREL_FIELD(float, tiltAmount) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, tilt){};

    void Help();
    void Update();
    void LateUpdate();
    MIREL_METHOD(Help)
    MIREL_METHOD(Update)
    MIREL_METHOD(LateUpdate)
    void Walk();

    // In the walker's local space at the field crossAlpha; (0, 0, 0) without a surface or layer.
    MirelEngine::Vector3 GetLocalPointAhead(float offset);
    MirelEngine::Vector3 GetLocalPointAt(float pathDistance);
    // The layer's own surface point, in the layer's space; (0, 0, 0) also for a layer past the
    // loft's layers.
    MirelEngine::Vector3 GetLayerPos(float along, float across);
    MirelEngine::Vector3 GetLayerPosAt(float pathDistance, float across);

private:
    // P0 raised along the three-point up, in world space; the directions when asked.
    MirelEngine::Vector3 SurfacePoint(const Ref<SweptSectionLayer>& lay, float along, float across,
                                      MirelEngine::Vector3* forward, MirelEngine::Vector3* up);
    bool HasLayer();
};

} // namespace Kits::Splines
