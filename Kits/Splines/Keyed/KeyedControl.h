#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Keyed controls: rising key times with one key each, answering the value at a time from the
// cubic of the segment holding it. The base owns the times, the segment search and a one-entry
// cache of the last segment; KeyedFloatControl animates a number (Bezier or Hermite form), the
// vector form is DavoVector3Track (SplineAnimation.h). Plain objects; main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class KeyedControl : public System::Object
{
    MIREL_CLASS(KeyedControl, System::Object, "Kits.Splines", "KeyedControl")
    using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;

    // Bezier tangents are slopes per tick.
    static constexpr float TicksPerSecond = 4800.0f;

    MIREL_FIELD(Ref<FloatArray>, times);
    MIREL_FIELD(int32_t, lastSegment) = 0;

    // The segment [times[i], times[i + 1]] for t: 0 up to times[1], the last past the end, the
    // cached one when it holds t, else a bisection. Fewer than two times: IndexOutOfRange.
    int32_t FindSegment(float t);
    int32_t BisectSegment(int32_t low, int32_t high, float t);
    virtual float GetFloat(float) { return 0.0f; }
    virtual MirelEngine::Vector3 GetVector(float) { return MirelEngine::Vector3{}; }

protected:
    // t's place in segment i, clamped to 0..1; keys at one time hold the later key from it on.
    float SegmentParameter(int32_t i, float t) const;
};

class FloatKey : public System::Object
{
    MIREL_CLASS(FloatKey, System::Object, "Kits.Splines", "FloatKey")

    MIREL_FIELD(float, value) = 0.0f;
    // Bezier form: slopes per tick; Hermite form: value offsets of the handles.
    MIREL_FIELD(float, inTangent) = 0.0f;
    MIREL_FIELD(float, outTangent) = 0.0f;
    // Hermite form: time lengths of the handles.
    MIREL_FIELD(float, inLength) = 0.0f;
    MIREL_FIELD(float, outLength) = 0.0f;
    // The segment from this key to the next.
    MIREL_FIELD(float, c0) = 0.0f;
    MIREL_FIELD(float, c1) = 0.0f;
    MIREL_FIELD(float, c2) = 0.0f;
    MIREL_FIELD(float, c3) = 0.0f;
};

class KeyedFloatControl : public KeyedControl
{
    MIREL_CLASS(KeyedFloatControl, KeyedControl, "Kits.Splines", "KeyedFloatControl")
    using KeyArray = Mirel::ScriptRuntime::ManagedArray<Ref<FloatKey>>;

    MIREL_FIELD(Ref<KeyArray>, keys);
    // The last GetFloat or EvaluateSegment answer.
    MIREL_FIELD(float, value) = 0.0f;

    void ComputeBezierCoefficients() { ComputeBezierCoefficients(TicksPerSecond); }
    void ComputeBezierCoefficients(float scale);
    void ComputeHermiteCoefficients();
    float EvaluateSegment(int32_t i, float u);
    float GetFloat(float t) override;
    // Neither stores `value` nor moves the cache.
    float EvaluateHermite(float t);
    // Only the second components of q0, q2, q3 and q4 are read, scaled by 100.
    static void SetKeyFromBezier(const Ref<FloatKey>& key, MirelEngine::Vector2 q0, MirelEngine::Vector2 q1,
                                 MirelEngine::Vector2 q2, MirelEngine::Vector2 q3, MirelEngine::Vector2 q4);
};

class VectorKey : public System::Object
{
    MIREL_CLASS(VectorKey, System::Object, "Kits.Splines", "VectorKey")

    MIREL_FIELD(MirelEngine::Vector3, value){};
    MIREL_FIELD(MirelEngine::Vector3, inTangent){};
    MIREL_FIELD(MirelEngine::Vector3, outTangent){};
    // The segment to the next key: u^3 a + u^2 b + u c + value.
    MIREL_FIELD(MirelEngine::Vector3, a){};
    MIREL_FIELD(MirelEngine::Vector3, b){};
    MIREL_FIELD(MirelEngine::Vector3, c){};
};

} // namespace Kits::Splines
