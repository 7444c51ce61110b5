#pragma once

#include "Kits/Splines/SplineKnot.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// One curve of a shape: knots joined by cubic segments, a closed flag, and the per-segment
// sample tables from which lengths, length-true points and twists are read. Alpha runs 0..1,
// by length or by knot (SplineKit.h). Plain script class; main thread.
namespace Kits::Splines
{

class Spline : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Spline, System::Object, "Kits.Splines", "Spline")
    using KnotList = System::Collections::Generic::List<Ref<SplineKnot>>;

    MIREL_FIELD(float, length) = 0.0f;
    MIREL_FIELD(bool, closed) = false;
    MIREL_FIELD(Ref<KnotList>, knots);
    // Points come from the sample tables (length-true) instead of the cubic.
    MIREL_FIELD(bool, constantSpeed) = false;
    // Samples per segment in the tables; at least 1.
    MIREL_FIELD(int32_t, subdivs) = 10;
    // 0 blends twist linearly; anything else with the cosine ease.
    MIREL_FIELD(int32_t, twistMode) = 0;

    Spline();

    int32_t KnotCount() const { return knots.IsNull() ? 0 : knots->Count(); }
    int32_t SegmentCount() const;
    Ref<SplineKnot> Knot(int32_t index) const { return (*knots)[index]; }

    Ref<SplineKnot> AddKnot(MirelEngine::Vector3 position, MirelEngine::Vector3 handleIn, MirelEngine::Vector3 handleOut);
    // Rebuilds every segment's table and `length`; returns the length.
    float CalculateLength();
    float KnotDistance(int32_t a, int32_t b) const;

    // The segment and its local parameter at alpha, by knot (a fraction of the knot count) or by
    // length; the one lookup of the kit.
    void LocateByKnot(float alpha, int32_t& segment, float& t) const;
    void LocateByLength(float alpha, int32_t& segment, float& t) const;

    // The point at alpha in [0, 1]; knot receives the segment's first knot.
    MirelEngine::Vector3 Interpolate(bool byLength, int32_t& knot, float alpha) const;
    MirelEngine::Vector3 InterpolateTwist(bool byLength, int32_t& knot, float& twist, float alpha) const;
    // Any alpha: wrapped on a closed curve, continued straight past an open curve's ends.
    MirelEngine::Vector3 InterpolateExtended(bool byLength, int32_t& knot, float alpha) const;
    // Degrees, by length.
    float TwistAt(float alpha) const;

    float TwistValue(float a, float b, float t) const;

private:
    MirelEngine::Vector3 Evaluate(bool byLength, int32_t& knot, float* twist, float alpha) const;
};

} // namespace Kits::Splines
