#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// One knot of a spline (absolute handles, its segment's sampled length table) with the three
// segment evaluators the kit calls per row, and the nine key curves that animate one knot.
// Plain script classes; main thread, like every script.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class SplineKnot : public System::Object
{
    MIREL_CLASS(SplineKnot, System::Object, "Kits.Splines", "SplineKnot")
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    MIREL_FIELD(MirelEngine::Vector3, position){};
    // Both handles are points, not offsets from `position`.
    MIREL_FIELD(MirelEngine::Vector3, handleIn){};
    MIREL_FIELD(MirelEngine::Vector3, handleOut){};
    MIREL_FIELD(float, segmentLength) = 0.0f;
    // The curve's length from its start to the end of this knot's segment.
    MIREL_FIELD(float, lengthAtEnd) = 0.0f;
    // A per-knot option that knot copies carry over; nothing in the kit reads it.
    MIREL_FIELD(bool, option) = false;
    MIREL_FIELD(float, twist) = 0.0f;
    MIREL_FIELD(int32_t, materialId) = 0;
    // Cumulative curve lengths and points of the segment's samples; written by the length pass.
    MIREL_FIELD(Ref<FloatArray>, sampleLengths);
    MIREL_FIELD(Ref<PointArray>, samplePoints);

    static Ref<SplineKnot> New(MirelEngine::Vector3 position, MirelEngine::Vector3 handleIn,
                               MirelEngine::Vector3 handleOut);

    // The cubic to `next`; t is not clamped, so values outside 0..1 extrapolate.
    MirelEngine::Vector3 Bezier(const Ref<SplineKnot>& next, float t) const;
    // The length-true point over the sample table, held to the segment's ends; the cubic when
    // there is no table.
    MirelEngine::Vector3 Interpolate(const Ref<SplineKnot>& next, float t) const;
    // The cubic's derivative, not normalised.
    MirelEngine::Vector3 Tangent(const Ref<SplineKnot>& next, float t) const;
};

// Position, handle in and handle out of one knot keyed in time, x, y, z each.
class KnotAnimationCurves : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KnotAnimationCurves, System::Object, "Kits.Splines", "KnotAnimationCurves")
    using CurveArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::AnimationCurve>>;
    static constexpr int32_t kCurveCount = 9;

    // Each curve starts with one key (0, 0).
    KnotAnimationCurves();

    MIREL_FIELD(Ref<CurveArray>, curves);

    void Evaluate(const Ref<SplineKnot>& knot, float time);
    void AddKeys(const Ref<SplineKnot>& knot, float time);
    // The index the last curve reports for the moved key.
    int32_t MoveKeys(int32_t keyIndex, const Ref<SplineKnot>& knot, float time);
    void RemoveKeys(int32_t keyIndex);
};

} // namespace Kits::Splines
