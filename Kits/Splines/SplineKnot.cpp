/*
 * Evaluates the segment between two knots and moves knot poses in and out of key curves. A segment
 * belongs to its starting knot, and the evaluators take the following knot as an argument. Once
 * the sample tables exist, Interpolate reads them alone, so a moved handle shows there only after
 * they are rewritten. Recording and playback both go through KnotNumbers and so agree on the curve
 * order.
 */
#include "Kits/Splines/SplineKnot.h"

#include "ScriptAPI/Math/Mathf.h"

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

Ref<SplineKnot> SplineKnot::New(ME::Vector3 position, ME::Vector3 handleIn, ME::Vector3 handleOut)
{
    Ref<SplineKnot> knot(SR::New<SplineKnot>());
    knot->position = position;
    knot->handleIn = handleIn;
    knot->handleOut = handleOut;
    return knot;
}

ME::Vector3 SplineKnot::Bezier(const Ref<SplineKnot>& next, float t) const
{
    const float s = 1.0f - t;
    return position * (s * s * s) + handleOut * (3.0f * s * s * t) + next->handleIn * (3.0f * s * t * t) +
           next->position * (t * t * t);
}

ME::Vector3 SplineKnot::Interpolate(const Ref<SplineKnot>& next, float t) const
{
    if (sampleLengths.IsNull() || sampleLengths->GetLength() == 0)
        return Bezier(next, t);
    const FloatArray& lengths = *sampleLengths;
    // The table holds lengths from the curve's start, so the first entry shifts the target. With
    // lengths {10, 12, 16, 20}, segmentLength 10 and t 0.5 the target is 15, the search stops at
    // index 1 and the fraction is 3/4.
    const float target = segmentLength * t + lengths.Data()[0];
    int32_t lo = -1;
    int32_t hi = lengths.GetLength() - 1;
    int32_t found = 0;
    // hi starts on the last entry and mid stays below it, which keeps mid + 1 inside the table. A
    // target at or past the end finishes on the last pair.
    while (hi - lo > 1)
    {
        const int32_t mid = (lo + hi) / 2;
        found = mid;
        if (target < lengths.Data()[mid])
            hi = mid;
        else if (target < lengths.Data()[mid + 1])
            break;
        else
            lo = mid;
    }
    // Two samples on one point (a segment of no length) give the first of them.
    const float span = lengths.Data()[found + 1] - lengths.Data()[found];
    const float fraction = span > 0.0f ? ME::MathfClamp01((target - lengths.Data()[found]) / span) : 0.0f;
    const ME::Vector3 a = samplePoints->Data()[found];
    const ME::Vector3 b = samplePoints->Data()[found + 1];
    return a + (b - a) * fraction;
}

ME::Vector3 SplineKnot::Tangent(const Ref<SplineKnot>& next, float t) const
{
    // At t = 0 this is 3 * (handleOut - position), hence zero when the handle sits on its knot.
    const float s = 1.0f - t;
    return position * (-3.0f * s * s) + handleOut * (3.0f * s * (1.0f - 3.0f * t)) +
           next->handleIn * (3.0f * t * (2.0f - 3.0f * t)) + next->position * (3.0f * t * t);
}

namespace
{
// The knot's nine numbers in curve order.
float* KnotNumbers(SplineKnot& knot, int32_t curve)
{
    // Curve 5 is handleIn.z: 5 / 3 picks the vector, 5 % 3 the component.
    ME::Vector3* vectors[3] = {&knot.position, &knot.handleIn, &knot.handleOut};
    ME::Vector3& v = *vectors[curve / 3];
    return curve % 3 == 0 ? &v.x : curve % 3 == 1 ? &v.y : &v.z;
}
} // namespace

KnotAnimationCurves::KnotAnimationCurves()
{
    curves = CurveArray::New(kCurveCount);
    for (int32_t i = 0; i < kCurveCount; ++i)
    {
        (*curves)[i] = Ref<ME::AnimationCurve>(SR::New<ME::AnimationCurve>());
        (*curves)[i]->AddKey(ME::KeyframeCtor(0.0f, 0.0f));
    }
}

void KnotAnimationCurves::Evaluate(const Ref<SplineKnot>& knot, float time)
{
    for (int32_t i = 0; i < kCurveCount; ++i)
        *KnotNumbers(*knot, i) = (*curves)[i]->Evaluate(time);
}

void KnotAnimationCurves::AddKeys(const Ref<SplineKnot>& knot, float time)
{
    for (int32_t i = 0; i < kCurveCount; ++i)
        (*curves)[i]->AddKey(ME::KeyframeCtor(time, *KnotNumbers(*knot, i)));
}

int32_t KnotAnimationCurves::MoveKeys(int32_t keyIndex, const Ref<SplineKnot>& knot, float time)
{
    int32_t index = 0;
    for (int32_t i = 0; i < kCurveCount; ++i)
        index = (*curves)[i]->MoveKey(keyIndex, ME::KeyframeCtor(time, *KnotNumbers(*knot, i)));
    return index;
}

void KnotAnimationCurves::RemoveKeys(int32_t keyIndex)
{
    // One index serves all nine curves, so their keys must stay in step.
    for (int32_t i = 0; i < kCurveCount; ++i)
        (*curves)[i]->RemoveKey(keyIndex);
}

} // namespace Kits::Splines
