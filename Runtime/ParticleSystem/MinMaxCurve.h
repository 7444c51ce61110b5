#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <utility>

// The value of nearly every scalar particle parameter: a constant, a curve over normalised time,
// or a random blend between two curves or two constants, the blend picked by a random value the
// caller derives per particle. Short curves get polynomial forms with the multiplier folded in, so
// that per-particle evaluation costs at most two Horner steps and a blend. Written on the main
// thread (loads, consistency steps, script setters), read by update jobs.
enum MinMaxCurveState : int16_t
{
    kMinMaxStateScalar = 0,
    kMinMaxStateCurve = 1,
    kMinMaxStateTwoCurves = 2,
    kMinMaxStateTwoScalars = 3,
};

class MinMaxCurve
{
public:
    MinMaxCurve();

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The value at normalised time t for random value r.
    float Evaluate(float t, float r) const;
    // Rebuilds both polynomial forms; whether both were possible (isOptimized).
    bool BuildOptimized();
    bool FitsPiecewise() const;
    // Both piecewise forms, max from maxCurve, min from minCurve in the random states and from
    // maxCurve otherwise; the caller checked FitsPiecewise.
    void BuildPiecewise(PiecewisePolynomialCurve& maxForm, PiecewisePolynomialCurve& minForm) const;
    // Bounds over [0, 1] of the value (scalar times the curves' range, not reordered for a negative
    // scalar), of its first and of its second integral from 0.
    std::pair<float, float> GetValueRange() const;
    std::pair<float, float> GetIntegralRange() const;
    std::pair<float, float> GetDoubleIntegralRange() const;

    // Setters that keep the forms current.
    void SetScalar(float value);
    void SetState(int16_t state);

    PolynomialCurve maxPoly;
    PolynomialCurve minPoly;
    float scalar = 1.0f;
    int16_t minMaxState = kMinMaxStateScalar;
    bool isOptimized = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

private:
    // A stored curve with keys that are not finite numbers becomes its default with a warning.
    void RepairStoredCurves();
};

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar, "scalar");
    transfer.Transfer(maxCurve, "maxCurve");
    transfer.Transfer(minCurve, "minCurve");
    transfer.Transfer(minMaxState, "minMaxState");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        RepairStoredCurves();
        BuildOptimized();
    }
}
