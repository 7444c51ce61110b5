#pragma once

#include "Runtime/Math/AnimationCurve.h"

#include <cstdint>
#include <utility>

// Polynomial forms of short curves for the particles' per-particle loops: two cubic segments with
// the curve's multiplier folded in (PolynomialCurve), or up to eight (PiecewisePolynomialCurve),
// each also turned in place into its first or second integral for bounds and catch-up. Coefficients
// run cubic, quadratic, linear, constant, in the segment's local time. Plain values; any thread.

// The real roots of a·x³ + b·x² + c·x + d, their count (0 to 3) returned.
int SolveCubic(float a, float b, float c, float d, float roots[3]);

struct PolynomialCurve
{
    float segments[2][4] = {};
    // Where segment 0 ends and segment 1 begins.
    float splitTime = 1.0f;
    // The first integral of segment 0 over [0, splitTime]; in the double-integral form only.
    float integralAtSplit = 0.0f;

    // The form of a curve of at most three keys from time 0 to 1 (within 0.0001), times scale;
    // false, the form untouched, for any other curve.
    bool Build(const AnimationCurve& curve, float scale);
    // The curve becomes the two flat keys (0, value) and (1, value) (non-finite keys dropped), and
    // the form its constant.
    static void MakeConstant(PolynomialCurve& form, AnimationCurve& curve, float value);

    float Evaluate(float t) const;
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    // (min, max) over t in [0, 1] of the integral form; of the double-integral form, sampled.
    std::pair<float, float> GetIntegralRange() const;
    std::pair<float, float> GetDoubleIntegralRange() const;
};

struct PiecewisePolynomialCurve
{
    static constexpr int kMaxSegments = 8;

    float segments[kMaxSegments][4] = {};
    float integralAtStart[kMaxSegments] = {};
    float doubleIntegralAtStart[kMaxSegments] = {};
    // The last used segment ends at 1.01, so that t = 1 and a little beyond fall into it.
    float segmentEnd[kMaxSegments] = {};
    int32_t segmentCount = 1;

    // Whether the curve's segments (one more for each end short of 0 and 1) fit in eight.
    static bool Fits(const AnimationCurve& curve);
    // The curve's form times scale; the caller checked Fits.
    void Build(const AnimationCurve& curve, float scale);

    float Evaluate(float t) const;
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    std::pair<float, float> GetIntegralRange() const;
    std::pair<float, float> GetDoubleIntegralRange() const;

private:
    int FindSegment(float t) const;
    float SegmentStart(int i) const { return i == 0 ? 0.0f : segmentEnd[i - 1]; }
};
