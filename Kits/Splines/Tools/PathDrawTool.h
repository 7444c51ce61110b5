#pragma once

#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SplineShape.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Mouse-drawn shapes: pressing the button over a collider starts a new object with a SplineShape
// whose first spline begins at the hit point; dragging lays knots every `knotSpacing` on what the
// pointer ray hits, `surfaceOffset` above it; releasing finishes the shape, closing it near its
// start, and a stroke that never left its first point is destroyed. PathDrawTool clones a
// template loft onto every drawn shape, PathMeshDrawTool lets the shape build its own mesh. Both
// draw the knots as gizmos. Main thread, per frame.
namespace MirelEngine
{
class GameObject;
class Material;
} // namespace MirelEngine

namespace Kits::Splines
{

class ShapeDrawTool : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ShapeDrawTool, MirelEngine::MonoBehaviour, "Kits.Splines", "ShapeDrawTool")

    static constexpr const char* kNameSeparator = "_";
    // Knots closer than this are one point: a stroke of two such knots is a click.
    static constexpr float kClickDistance = 0.1f;
    static constexpr int32_t kSamplesPerSegment = 40;

    ShapeDrawTool() = default;

    MIREL_FIELD(float, knotSpacing) = 1.0f;
    MIREL_FIELD(float, smoothness) = 0.7f;
    MIREL_FIELD(float, meshWidth) = 1.0f;
    MIREL_FIELD(float, meshHeight) = 1.0f;
    MIREL_FIELD(float, gizmoRadius) = 0.1f;
    MIREL_FIELD(bool, closeShapes) = true;
    MIREL_FIELD(float, surfaceOffset) = 0.01f;
    MIREL_FIELD(float, meshStep) = 1.0f;
    MIREL_FIELD(float, closeFactor) = 0.1f;
    MIREL_FIELD(bool, splineOption) = true;

    MIREL_FIELD(bool, drawing) = false;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, currentObject);
    MIREL_FIELD(MirelEngine::Vector3, lastPoint){};
    MIREL_FIELD(float, distanceSinceKnot) = 0.0f;
    MIREL_FIELD(int32_t, objectCount) = 0;
    MIREL_FIELD(Ref<Spline>, currentSpline);
    MIREL_FIELD(Ref<SplineShape>, currentShape);

    // Casts the main camera's ray through the mouse only when a frame needs it.
    void Update();
    // One frame: the button's press and release, and whether (and where) the ray hit.
    void Step(bool pressed, bool released, bool hit, MirelEngine::Vector3 hitPoint);
    bool CanFinish() const;
    virtual void Finish(const Ref<MirelEngine::GameObject>& object, MirelEngine::Vector3 point);
    virtual Ref<MirelEngine::GameObject> CreatePathObject(MirelEngine::Vector3 point);
    // Spline 0 (added when there is none), emptied and open.
    static Ref<Spline> ResetFirstSpline(const Ref<SplineShape>& shape);
    void OnDrawGizmos();

protected:
    // The new object with its shape and first spline of two knots at point (steps shared by
    // both tools).
    Ref<MirelEngine::GameObject> CreateShapeObject(MirelEngine::Vector3 point);
    // Closing or dropping the last knots by the two distances of the closed-shape mode.
    void TrimStroke(MirelEngine::Vector3 point, float lastTwo, float lastToFirst);
    // The drawn shape changed enough to show.
    virtual void ShapeChanged() {}
    virtual void StrokeStarted() {}
    virtual void StrokeEnded() {}
};

class PathDrawTool : public ShapeDrawTool
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PathDrawTool, ShapeDrawTool, "Kits.Splines", "PathDrawTool")
    static constexpr const char* kLoftSeparator = "_loft_";

    PathDrawTool() = default;

    MIREL_FIELD(Ref<LoftObject>, loftTemplate);
    MIREL_FIELD(Ref<LoftObject>, currentLoft);

    void Finish(const Ref<MirelEngine::GameObject>& object, MirelEngine::Vector3 point) override;
    Ref<MirelEngine::GameObject> CreatePathObject(MirelEngine::Vector3 point) override;

protected:
    void ShapeChanged() override;
    void StrokeStarted() override { ShapeChanged(); }
    void StrokeEnded() override { currentLoft = nullptr; }
};

class PathMeshDrawTool : public ShapeDrawTool
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PathMeshDrawTool, ShapeDrawTool, "Kits.Splines", "PathMeshDrawTool")

    PathMeshDrawTool() = default;

    MIREL_FIELD(Ref<MirelEngine::Material>, material);
    MIREL_FIELD(int32_t, shapeMeshType) = SplineShape::kMeshBox;
    MIREL_FIELD(float, shapeWidthSetting) = 1.0f;

    void Finish(const Ref<MirelEngine::GameObject>& object, MirelEngine::Vector3 point) override;
    Ref<MirelEngine::GameObject> CreatePathObject(MirelEngine::Vector3 point) override;

protected:
    void ShapeChanged() override;
};

} // namespace Kits::Splines
