#pragma once

#include "Kits/Splines/SplineAnimation.h"
#include "Kits/Splines/SplineKnot.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// One curve of a shape: knots joined by cubic segments, a closed flag, and the per-segment
// sample tables from which lengths, length-true points and twists are read. Alpha runs 0..1,
// by length or by knot (SplineKit.h). Plain script class; main thread.
namespace Kits::Splines
{

// How an alpha by knot is read. The curve's own rule is a fraction of the knot count, so every
// alpha from (n - 1) / n to 1 lands on an open curve's last knot; a loft reads its path and
// sections as a fraction of the segment count, so that an open path's last segment spans the
// last part of alpha and its last knot is reached only at 1. The two agree on a closed curve.
enum class KnotAlpha
{
    OfKnots,
    OfSegments,
};

class Spline : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Spline, System::Object, "Kits.Splines", "Spline")
    using KnotList = System::Collections::Generic::List<Ref<SplineKnot>>;
    using AnimatedKnotList = System::Collections::Generic::List<Ref<DavoAnimatedKnot>>;

    MIREL_FIELD(float, length) = 0.0f;
    MIREL_FIELD(bool, closed) = false;
    MIREL_FIELD(Ref<KnotList>, knots);
    // Handles driven by tracks, played by the shape; none until a tool adds one.
    MIREL_FIELD(Ref<AnimatedKnotList>, animations);
    // Stored with the spline and copied; nothing reads them.
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(MirelEngine::Vector3, rotate){};
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    // Set by the importers when the outline winds the other way; meshes flip side faces by it.
    MIREL_FIELD(bool, reverse) = false;
    MIREL_FIELD(int32_t, userIndex) = -1;
    // Points come from the sample tables (length-true) instead of the cubic.
    MIREL_FIELD(bool, constantSpeed) = false;
    // Samples per segment in the tables; at least 1.
    MIREL_FIELD(int32_t, subdivs) = 10;
    // 0 blends twist linearly; anything else with the cosine ease.
    MIREL_FIELD(int32_t, twistMode) = 0;
    MIREL_FIELD(Ref<DavoSplineAnim>, splineAnim);

    Spline();
    // The settings, knots (points, handles, lengths and option; no twist, no tables) and the
    // animation entries of the source; the rest at the constructor's values.
    static Ref<Spline> Copy(const Ref<Spline>& source);

    int32_t KnotCount() const { return knots.IsNull() ? 0 : knots->Count(); }
    int32_t SegmentCount() const;
    Ref<SplineKnot> Knot(int32_t index) const { return (*knots)[index]; }

    Ref<SplineKnot> AddKnot(MirelEngine::Vector3 position, MirelEngine::Vector3 handleIn, MirelEngine::Vector3 handleOut);
    // The three points transformed by the matrix first.
    Ref<SplineKnot> AddKnot(const MirelEngine::Matrix4x4& matrix, MirelEngine::Vector3 position,
                            MirelEngine::Vector3 handleIn, MirelEngine::Vector3 handleOut);
    // Even-odd test of the point's x and z against the knot polygon; false on an open spline.
    bool Contains(MirelEngine::Vector3 point) const;
    // Signed area of the knot polygon in the XZ plane; 0 on an open spline.
    float Area() const;
    // Rebuilds every segment's table and `length`; returns the length.
    float CalculateLength();
    // With `subdivs` set to steps first (1 for steps <= 0).
    float CalculateLength(int32_t steps);
    float KnotDistance(int32_t a, int32_t b) const;

    // The segment and its local parameter at alpha, by knot or by length; the one lookup of the kit.
    void LocateByKnot(float alpha, int32_t& segment, float& t, KnotAlpha reading = KnotAlpha::OfKnots) const;
    void LocateByLength(float alpha, int32_t& segment, float& t) const;

    // The point at alpha in [0, 1]; knot receives the segment's first knot.
    MirelEngine::Vector3 Interpolate(bool byLength, int32_t& knot, float alpha,
                                     KnotAlpha reading = KnotAlpha::OfKnots) const;
    MirelEngine::Vector3 InterpolateTwist(bool byLength, int32_t& knot, float& twist, float alpha) const;
    // Any alpha: wrapped on a closed curve, continued straight past an open curve's ends.
    MirelEngine::Vector3 InterpolateExtended(bool byLength, int32_t& knot, float alpha,
                                             KnotAlpha reading = KnotAlpha::OfKnots) const;
    // Degrees, by length.
    float TwistAt(float alpha) const;

    float TwistValue(float a, float b, float t) const;
    static float CosineLerp(float a, float b, float t);
    // The cubic point of the segment that starts at the knot; (0, 0, 0) past the last knot.
    MirelEngine::Vector3 InterpSegment(int32_t knotIndex, float t) const;
    // Moves the knots so that their mean lies at the origin, then scales them; no new lengths.
    void Centre(MirelEngine::Vector3 scaleBy);
    // The knots in reverse order with their handles swapped (twist reset); returns the new length.
    float Reverse();
    void SetHeight(float y);
    void SetTwist(float value);

private:
    MirelEngine::Vector3 Evaluate(bool byLength, KnotAlpha reading, int32_t& knot, float* twist, float alpha) const;
};

} // namespace Kits::Splines
