#pragma once

#include "Kits/Splines/Keyed/KeyedControl.h"
#include "Kits/Splines/SplineKnot.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Keyed animation of a spline's knots: whole-spline poses (one KnotAnimationCurves per knot, key k
// of every curve belonging to pose k), and single handles driven by a track of 3-vector keys.
// Plain script classes; main thread.
namespace Kits::Splines
{
class Spline;

// A track whose keys hold three points; between two keys the value follows the cubic through
// value, out tangent, next in tangent and next value. Grows with the lofts' keyed controls.
// It is also the keyed vector control: `times` with one VectorKey each in `keys`, evaluated by
// GetVector and edited by the *Keys operations, which recompute the segments themselves.
class DavoVector3Track : public KeyedControl
{
    MIREL_CLASS(DavoVector3Track, KeyedControl, "Kits.Splines", "DavoVector3Track")
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using KeyArray = Mirel::ScriptRuntime::ManagedArray<Ref<VectorKey>>;

    // Rising key times, and three points per key: value, in tangent, out tangent.
    MIREL_FIELD(Ref<FloatArray>, keyTimes);
    MIREL_FIELD(Ref<PointArray>, keyPoints);

    int32_t KeyCount() const;
    // Held at the first and last key outside their times; (0, 0, 0) without keys.
    virtual MirelEngine::Vector3 GetVector3(float time);
    void Scale(float factor);
    void Scale(MirelEngine::Vector3 factors);
    void Move(MirelEngine::Vector3 offset);
    void Rotate(const MirelEngine::Matrix4x4& matrix);

    MIREL_FIELD(Ref<KeyArray>, keys);
    // The last GetVector or EvaluateSegment answer.
    MIREL_FIELD(MirelEngine::Vector3, value){};
    void ComputeBezierCoefficients();
    MirelEngine::Vector3 EvaluateSegment(int32_t i, float u);
    MirelEngine::Vector3 GetVector(float t) override;
    // Values and both tangents edited alike.
    void ScaleKeys(float s);
    void ScaleKeys(float x, float y, float z);
    void TranslateKeys(MirelEngine::Vector3 offset);
    // As points: rotation, scale and translation.
    void TransformKeys(const MirelEngine::Matrix4x4& m);
};

// One animated handle of a shape: which knot of which spline, which of its three points
// (0 the incoming handle, 1 the point, 2 the outgoing handle), and the track that drives it.
class DavoAnimatedKnot : public System::Object
{
    MIREL_CLASS(DavoAnimatedKnot, System::Object, "Kits.Splines", "DavoAnimatedKnot")

    MIREL_FIELD(int32_t, knot) = 0;
    MIREL_FIELD(int32_t, handle) = 0;
    MIREL_FIELD(int32_t, spline) = 0;
    MIREL_FIELD(Ref<DavoVector3Track>, track);
};

// Whole-spline poses keyed in time. Key counts and times are read from the first curve of the
// first knot; every operation keeps all curves in step. Key times compare exactly.
class DavoSplineAnim : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoSplineAnim, System::Object, "Kits.Splines", "DavoSplineAnim")
    using KnotAnimList = System::Collections::Generic::List<Ref<KnotAnimationCurves>>;

    DavoSplineAnim();

    MIREL_FIELD(bool, enabled) = false;
    MIREL_FIELD(Ref<KnotAnimList>, knotAnims);

    void GetState(const Ref<Spline>& spline, float time);
    // The first key at exactly this time, or -1.
    int32_t FindKey(float time);
    // Records the spline's pose at time, overwriting a pose already keyed there.
    void AddKey(const Ref<Spline>& spline, float time);
    void RemoveKey(float time);
    void RemoveKey(int32_t index);
    // One animation per knot, its only pose the knots as they are, at time 0.
    void Init(const Ref<Spline>& spline);
    int32_t NumKeys();
    float GetKeyTime(int32_t index);
    void UpdateKey(const Ref<Spline>& spline, int32_t index, float time);
    void UpdateKey(const Ref<Spline>& spline, int32_t index);
    // The pose of key index on the knots; returns the recomputed length.
    float SetState(const Ref<Spline>& spline, int32_t index);

private:
    Ref<MirelEngine::AnimationCurve> ReferenceCurve();
};

} // namespace Kits::Splines
