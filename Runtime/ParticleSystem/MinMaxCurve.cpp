/*
 * Evaluates, bounds and rebuilds a particle parameter whose value is a constant, a curve or a
 * random blend. Evaluation prefers polynomial forms that already contain the multiplier, so a
 * change of multiplier, state or curve must be followed by BuildOptimized before the forms can be
 * relied on. The integral ranges use the same forms when they exist and build piecewise ones on
 * the spot otherwise.
 */
#include "Runtime/ParticleSystem/MinMaxCurve.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Weighted this way round, the result is exactly b at r = 1.
float Lerp(float a, float b, float r)
{
    return a * (1.0f - r) + b * r;
}

// The two-constants state keeps each constant in the first key of its curve; the key's time and
// later keys play no part.
float FirstKeyValue(const AnimationCurve& curve)
{
    // With no key there is nothing to blend from: the curve counts as 0.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

bool HasUnusableKey(const AnimationCurve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const AnimationCurve::Keyframe& key = curve.GetKey(i);
        // An infinite slope is a step; a NaN anywhere, or a time or value that is not finite, is
        // no curve at all.
        if (!std::isfinite(key.time) || !std::isfinite(key.value) || std::isnan(key.inSlope) ||
            std::isnan(key.outSlope))
            return true;
    }
    return false;
}

// The states in which minCurve takes part; in the others the min form repeats the max curve.
bool IsRandomBetween(int16_t state)
{
    return state == kMinMaxStateTwoCurves || state == kMinMaxStateTwoScalars;
}
} // namespace

// Both calls fill a form together with its curve, but isOptimized stays false until BuildOptimized
// runs, as it does in the setters and after a load.
MinMaxCurve::MinMaxCurve()
{
    PolynomialCurve::MakeConstant(maxPoly, maxCurve, 1.0f);
    PolynomialCurve::MakeConstant(minPoly, minCurve, 0.0f);
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    // Tested before the forms because time plays no part: scalar 2, first keys 1 and 3 and r =
    // 0.25 give 1.5 + 1.5 = 3.
    if (minMaxState == kMinMaxStateTwoScalars)
        return FirstKeyValue(minCurve) * scalar * (1.0f - r) + r * (scalar * FirstKeyValue(maxCurve));
    if (minMaxState == kMinMaxStateScalar)
        return scalar;
    // The forms hold the multiplier already, so none is applied here. For a single curve both
    // forms come from maxCurve, and r makes no difference beyond rounding.
    if (isOptimized)
        return Lerp(minPoly.Evaluate(t), maxPoly.Evaluate(t), r);
    // The curves' own caches are written by evaluation; the unoptimised path is for long curves
    // on the main thread and the caller's own copies.
    const float value = maxCurve.EvaluateWithoutCache(t) * scalar;
    if (minMaxState == kMinMaxStateTwoCurves)
        return Lerp(minCurve.EvaluateWithoutCache(t) * scalar, value, r);
    return value;
}

bool MinMaxCurve::BuildOptimized()
{
    if (!maxPoly.Build(maxCurve, scalar))
    {
        // minPoly keeps its former content, so the cleared flag is what keeps Evaluate off a
        // mismatched pair.
        isOptimized = false;
        return false;
    }
    isOptimized = minPoly.Build(IsRandomBetween(minMaxState) ? minCurve : maxCurve, scalar);
    return isOptimized;
}

bool MinMaxCurve::FitsPiecewise() const
{
    if (!PiecewisePolynomialCurve::Fits(maxCurve))
        return false;
    return !IsRandomBetween(minMaxState) || PiecewisePolynomialCurve::Fits(minCurve);
}

void MinMaxCurve::BuildPiecewise(PiecewisePolynomialCurve& maxForm, PiecewisePolynomialCurve& minForm) const
{
    maxForm.Build(maxCurve, scalar);
    minForm.Build(IsRandomBetween(minMaxState) ? minCurve : maxCurve, scalar);
}

std::pair<float, float> MinMaxCurve::GetValueRange() const
{
    // Starts as an empty range, so that the curves' values can only widen it.
    std::pair<float, float> range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    maxCurve.GetValueRange(range);
    if (IsRandomBetween(minMaxState))
        minCurve.GetValueRange(range);
    return {scalar * range.first, scalar * range.second};
}

namespace
{
std::pair<float, float> Union(std::pair<float, float> a, std::pair<float, float> b)
{
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}
} // namespace

std::pair<float, float> MinMaxCurve::GetIntegralRange() const
{
    if (isOptimized)
    {
        // Copies, because integration rewrites a form in place and Evaluate still needs the
        // members.
        PolynomialCurve maxForm = maxPoly;
        PolynomialCurve minForm = minPoly;
        maxForm.Integrate();
        minForm.Integrate();
        return Union(minForm.GetIntegralRange(), maxForm.GetIntegralRange());
    }
    // Reached by curves without polynomial forms; the caller has to have checked FitsPiecewise.
    PiecewisePolynomialCurve maxForm;
    PiecewisePolynomialCurve minForm;
    BuildPiecewise(maxForm, minForm);
    maxForm.Integrate();
    minForm.Integrate();
    return Union(minForm.GetIntegralRange(), maxForm.GetIntegralRange());
}

std::pair<float, float> MinMaxCurve::GetDoubleIntegralRange() const
{
    if (isOptimized)
    {
        PolynomialCurve maxForm = maxPoly;
        PolynomialCurve minForm = minPoly;
        maxForm.DoubleIntegrate();
        minForm.DoubleIntegrate();
        return Union(minForm.GetDoubleIntegralRange(), maxForm.GetDoubleIntegralRange());
    }
    PiecewisePolynomialCurve maxForm;
    PiecewisePolynomialCurve minForm;
    BuildPiecewise(maxForm, minForm);
    maxForm.DoubleIntegrate();
    minForm.DoubleIntegrate();
    return Union(minForm.GetDoubleIntegralRange(), maxForm.GetDoubleIntegralRange());
}

void MinMaxCurve::SetScalar(float value)
{
    scalar = value;
    // The multiplier is folded into the forms, so writing scalar alone would leave them on the old
    // one.
    BuildOptimized();
}

void MinMaxCurve::SetState(int16_t state)
{
    minMaxState = state;
    // The state decides which curve the min form is built from.
    BuildOptimized();
}

void MinMaxCurve::RepairStoredCurves()
{
    // Both curves are checked first, so that two bad ones give a single warning.
    const bool badMax = HasUnusableKey(maxCurve);
    const bool badMin = HasUnusableKey(minCurve);
    if (!badMax && !badMin)
        return;
    MIREL_LOG_WARNING("A particle curve with keys that are not finite numbers was read; its default value is used.");
    // Only the curves matter here: Transfer rebuilds both forms straight afterwards.
    PolynomialCurve ignored;
    if (badMax)
        PolynomialCurve::MakeConstant(ignored, maxCurve, 1.0f);
    if (badMin)
        PolynomialCurve::MakeConstant(ignored, minCurve, 0.0f);
}
