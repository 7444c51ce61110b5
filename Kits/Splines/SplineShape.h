#pragma once

#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The kit's shape component: a list of curves in the object's local space and the settings of
// the mesh it can build of them. The lofts sample its curves through SampleCurve, which wraps a
// closed curve and continues an open one straight past its ends. Main thread.
namespace Kits::Splines
{

class SplineShape : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SplineShape, MirelEngine::MonoBehaviour, "Kits.Splines", "SplineShape")
    using SplineList = System::Collections::Generic::List<Ref<Spline>>;

    MIREL_FIELD(Ref<SplineList>, splines);
    // Curves are read by arc length when set, else by knot count.
    MIREL_FIELD(bool, byLength) = true;
    MIREL_FIELD(int32_t, selectedCurve) = 0;
    // 0 the filled outline; 1 to 3 the other mesh kinds.
    MIREL_FIELD(int32_t, meshType) = 0;
    MIREL_FIELD(Ref<MirelEngine::Material>, material1);
    MIREL_FIELD(Ref<MirelEngine::Material>, material2);
    MIREL_FIELD(Ref<MirelEngine::Material>, material3);
    MIREL_FIELD(bool, makeMesh) = false;
    MIREL_FIELD(float, stepDistance) = 1.0f;
    // Factor on automatically computed handle lengths.
    MIREL_FIELD(float, smoothness) = 0.75f;
    MIREL_FIELD(bool, openOutline) = false;
    MIREL_FIELD(bool, drawnShape) = false;
    MIREL_FIELD(bool, defaultShape) = false;

    SplineShape();

    int32_t CurveCount() const { return splines.IsNull() ? 0 : splines->Count(); }
    Ref<Spline> Curve(int32_t index) const { return (*splines)[index]; }

    // Any alpha; a curve index past the list samples the end of curve 0.
    MirelEngine::Vector3 SampleCurve(int32_t curve, bool byLength, float alpha) const;
    MirelEngine::Vector3 SampleCurveTwist(int32_t curve, bool byLength, float& twist, float alpha) const;
    // The point of the selected curve nearest to a shape-space point: a scan in steps of 0.01,
    // then `iterations` (0..5) passes of tenfold finer steps around the best alpha.
    MirelEngine::Vector3 FindNearestPoint(MirelEngine::Vector3 point, int32_t iterations, int32_t& knot,
                                          MirelEngine::Vector3& ahead, float& alpha) const;
    // Every curve's tables and length anew.
    void CalculateLengths();
    // Handles from the knot positions (opposite, parallel to the line between the neighbouring
    // midpoints, `smoothness` long in halves of it), then the curve's length, which it returns.
    float AutoCurve(const Ref<Spline>& spline) const;

private:
    MirelEngine::Vector3 Sample(int32_t curve, bool byLength, float* twist, float alpha) const;
};

} // namespace Kits::Splines
