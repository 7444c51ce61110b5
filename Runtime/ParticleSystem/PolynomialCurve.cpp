/*
 * Turns short animation curves into cubic segments that can be evaluated, integrated in place and
 * bounded. Build writes raw coefficients, and Integrate or DoubleIntegrate then overwrites them. A
 * form is therefore in one of three states, which it does not record: the caller must pair
 * Evaluate with the raw state and the integral evaluators and ranges with their own. Changing
 * state again means a new Build. SolveCubic finds the turning points for the first-integral
 * ranges.
 */
#include "Runtime/ParticleSystem/PolynomialCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kKeyTimeTolerance = 0.0001f;
constexpr float kLastSegmentEnd = 1.01f;

// Evaluates c[0]·u³ + c[1]·u² + c[2]·u + c[3], with u counted from the segment's start.
float Horner(const float c[4], float u)
{
    return c[3] + u * (c[2] + u * (c[1] + u * c[0]));
}

void Widen(std::pair<float, float>& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

// The first integral of a segment of length L from its unconverted coefficients.
float SegmentIntegral(const float c[4], float length)
{
    return length * (c[3] + length * (c[2] * 0.5f + length * (length * c[0] * 0.25f + c[1] / 3.0f)));
}

// Leaves one factor u out so that Horner still fits: c[0]·u³ integrates to c[0]/4·u⁴ and is stored
// as c[0]/4. The evaluators multiply by u.
void ToIntegral(float c[4])
{
    c[0] *= 0.25f;
    c[1] /= 3.0f;
    c[2] *= 0.5f;
}

// Integrating twice divides u³ by 4·5, u² by 3·4, u by 2·3 and the constant by 2; the evaluators
// supply the missing u².
void ToDoubleIntegral(float c[4])
{
    c[0] /= 20.0f;
    c[1] /= 12.0f;
    c[2] /= 6.0f;
    c[3] *= 0.5f;
}

// Widens the range at the turning points of a converted segment inside [start, end).
template <class Evaluate>
void WidenAtTurns(std::pair<float, float>& range, const float c[4], float start, float end, Evaluate evaluate)
{
    float roots[3];
    // The integral is u·Horner(c, u), and these are the coefficients of its derivative, so
    // interior extremes lie at the roots. Roots are local times, hence the added start. Segment
    // ends are left to the caller.
    const int count = SolveCubic(4.0f * c[0], 3.0f * c[1], 2.0f * c[2], c[3], roots);
    for (int i = 0; i < count; ++i)
        if (start <= start + roots[i] && start + roots[i] < end)
            Widen(range, evaluate(start + roots[i]));
}

// Twenty samples from 0.05, the step added in single precision.
template <class Evaluate>
std::pair<float, float> SampledRange(Evaluate evaluate)
{
    // The double integral is 0 at t = 0, which the loop does not sample. An extreme between two
    // samples is only approximated.
    std::pair<float, float> range{0.0f, 0.0f};
    float t = 0.05f;
    for (int i = 0; i < 20; ++i)
    {
        Widen(range, evaluate(t));
        t += 0.05f;
    }
    return range;
}
} // namespace

// Finds one real root in closed form, divides it out and solves the remaining quadratic. Roots are
// unsorted and may repeat; entries past the returned count are not written. For x³ - 6x² + 11x -
// 6, f = -2, g = -1/3 and q = 0 give the root 3, then p1 = -3 and p0 = 2 give 2 and 1.
int SolveCubic(float a, float b, float c, float d, float roots[3])
{
    if (std::fabs(double(a)) >= 0.0001)
    {
        constexpr double kThird = 0.3333333333333333;
        const double A = a, B = b, C = c, D = d;
        // Substituting x = y - f leaves y³ + 3g·y + 2q = 0. A negative disc = g³ + q² means three
        // distinct real roots, reached through a cosine; otherwise cube roots give one.
        const double f = (B / A) * kThird;
        const double g = (C / A) * kThird - f * f;
        const double h = g * g * g;
        const double q = D / A * 0.5 + (f * f * f - (C / A) * f * 0.5);
        const double disc = h + q * q;
        double root;
        if (disc >= 0.0)
        {
            const double s = std::sqrt(disc) - q;
            // std::pow yields NaN for a negative base with a fractional exponent, so the sign is
            // taken out and put back.
            const double k = s > 0.0 ? std::pow(s, kThird) : -std::pow(-s, kThird);
            // k is 0 only with g 0: the triple root.
            root = k != 0.0 ? k - f - g / k : -f;
        }
        else
        {
            const double m = std::sqrt(-h);
            // Rounding may carry the ratio a little outside acos's domain.
            const double theta = std::acos(std::clamp(-q / m, -1.0, 1.0));
            const double cube = std::pow(m, kThird);
            root = (cube - g / cube) * std::cos(theta * kThird) - f;
        }
        const float rho = float(root);
        roots[0] = rho;
        // Dividing the cubic by (x - rho) leaves a·x² + p1·x + p0.
        const float p1 = rho * a + b;
        const float p0 = rho * b + c + rho * (rho * a);
        const float discriminant = p1 * p1 - 4.0f * a * p0;
        if (discriminant < 0.0f)
            return 1;
        const float sq = std::sqrt(discriminant);
        roots[1] = (sq - p1) * (0.5f / a);
        roots[2] = (-sq - p1) * (0.5f / a);
        return 3;
    }
    // With a treated as zero, b chooses between quadratic and line. If c vanishes too, the count
    // is 0 whatever d is.
    if (std::fabs(b) < 0.00001f)
    {
        if (std::fabs(c) > 0.00001f)
        {
            roots[0] = -d / c;
            return 1;
        }
        return 0;
    }
    const float discriminant = c * c - 4.0f * b * d;
    if (discriminant < 0.0f)
        return 0;
    const float sq = std::sqrt(discriminant);
    roots[0] = (sq - c) * (0.5f / b);
    roots[1] = (-sq - c) * (0.5f / b);
    return 2;
}

// --- PolynomialCurve ---

bool PolynomialCurve::Build(const AnimationCurve& curve, float scale)
{
    const int keys = curve.GetKeyCount();
    if (keys > 3)
        return false;
    // This form has no flat lead-in or tail, so two or three keys must span 0 to 1. A single key
    // is a constant and may sit at any time.
    if (keys >= 2 && (std::fabs(curve.GetKey(0).time) > kKeyTimeTolerance ||
                      std::fabs(curve.GetKey(keys - 1).time - 1.0f) > kKeyTimeTolerance))
        return false;
    *this = PolynomialCurve{};
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    float boundary[2] = {0.0f, 1.0f};
    for (int s = 0; s < 2; ++s)
    {
        if (s + 1 < keys)
        {
            curve.GetSegmentCoefficients(s, s + 1, segments[s]);
            boundary[s] = curve.GetKey(s).time;
        }
        else
        {
            // Two keys give one segment: its copy fills slot 1 and the split stays at 1, so t in
            // [0, 1] uses segment 0. Keys at 0, 0.25 and 1 split at 0.25 instead.
            std::copy(segments[s - 1], segments[s - 1] + 4, segments[s]);
            boundary[s] = 1.0f;
        }
    }
    for (auto& segment : segments)
        for (float& coefficient : segment)
            coefficient *= scale;
    splitTime = boundary[1];
    return true;
}

void PolynomialCurve::MakeConstant(PolynomialCurve& form, AnimationCurve& curve, float value)
{
    const AnimationCurve::Keyframe keys[2] = {AnimationCurve::Keyframe(0.0f, value),
                                              AnimationCurve::Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
    curve.StripInvalidKeys();
    curve.ResetCaches();
    form.Build(curve, 1.0f);
}

float PolynomialCurve::Evaluate(float t) const
{
    if (t > splitTime)
        return Horner(segments[1], t - splitTime);
    return Horner(segments[0], t);
}

// Expects freshly built coefficients; a second call would divide them again.
void PolynomialCurve::Integrate()
{
    for (auto& segment : segments)
        ToIntegral(segment);
}

void PolynomialCurve::DoubleIntegrate()
{
    const float s = splitTime;
    const float* c = segments[0];
    // Reads the raw coefficients, so it must come before the loop that converts them.
    integralAtSplit = s * (c[3] + s * (c[2] * 0.5f + s * (c[1] / 3.0f + c[0] * 0.25f * s)));
    for (auto& segment : segments)
        ToDoubleIntegral(segment);
}

float PolynomialCurve::EvaluateIntegral(float t) const
{
    // Past the split, u0 stays at splitTime and contributes all of segment 0, so no stored offset
    // is needed. Before it, u1 is 0 and the second term vanishes.
    const float u0 = std::min(t, splitTime);
    const float u1 = std::max(t - splitTime, 0.0f);
    return u0 * Horner(segments[0], u0) + u1 * Horner(segments[1], u1);
}

float PolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    const float u0 = std::min(t, splitTime);
    const float u1 = std::max(t - splitTime, 0.0f);
    // The middle term carries the first integral at the split over the time since. A constant 1
    // split at 0.25 gives 0.03125 + 0.1875 + 0.28125 = 0.5 at t = 1.
    return u0 * u0 * Horner(segments[0], u0) + integralAtSplit * u1 + u1 * u1 * Horner(segments[1], u1);
}

std::pair<float, float> PolynomialCurve::GetIntegralRange() const
{
    std::pair<float, float> range{0.0f, 0.0f};
    const float starts[2] = {0.0f, splitTime};
    const float ends[2] = {splitTime, 1.0f};
    auto evaluate = [this](float t) { return EvaluateIntegral(t); };
    for (int s = 0; s < 2; ++s)
    {
        WidenAtTurns(range, segments[s], starts[s], ends[s], evaluate);
        Widen(range, EvaluateIntegral(ends[s]));
    }
    return range;
}

std::pair<float, float> PolynomialCurve::GetDoubleIntegralRange() const
{
    return SampledRange([this](float t) { return EvaluateDoubleIntegral(t); });
}

// --- PiecewisePolynomialCurve ---

bool PiecewisePolynomialCurve::Fits(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys <= 1)
        return true;
    // Keys at 0.2 and 0.6 need one segment between them and a flat one at each end, 3 in all.
    // Build makes the same exact comparisons, so the two agree.
    const int count = keys - 1 + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
    return count <= kMaxSegments;
}

void PiecewisePolynomialCurve::Build(const AnimationCurve& curve, float scale)
{
    *this = PiecewisePolynomialCurve{};
    segmentEnd[0] = kLastSegmentEnd;
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    if (keys == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return;
    }
    int shift = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[0][3] = curve.GetKey(0).value;
        segmentEnd[0] = curve.GetKey(0).time;
        shift = 1;
    }
    // The bound on i + shift keeps writes inside the arrays; segments beyond the eighth are
    // dropped.
    for (int i = 0; i + 1 < keys && i + shift < kMaxSegments; ++i)
    {
        curve.GetSegmentCoefficients(i, i + 1, segments[i + shift]);
        segmentEnd[i + shift] = curve.GetKey(i + 1).time;
    }
    segmentCount = std::min(keys - 1 + shift, int(kMaxSegments));
    if (curve.GetKey(keys - 1).time != 1.0f && segmentCount < kMaxSegments)
    {
        segments[segmentCount][3] = curve.GetKey(keys - 1).value;
        ++segmentCount;
    }
    // Runs after the flat tail is added, because the tail has no end of its own until here.
    segmentEnd[segmentCount - 1] = kLastSegmentEnd;
    for (int i = 0; i < segmentCount; ++i)
        for (float& coefficient : segments[i])
            coefficient *= scale;
}

int PiecewisePolynomialCurve::FindSegment(float t) const
{
    // A t equal to an end belongs to the segment it closes; a t past 1.01 extrapolates the last
    // one.
    for (int i = 0; i < segmentCount; ++i)
        if (segmentEnd[i] >= t)
            return i;
    return segmentCount - 1;
}

float PiecewisePolynomialCurve::Evaluate(float t) const
{
    const int i = FindSegment(t);
    return Horner(segments[i], t - SegmentStart(i));
}

void PiecewisePolynomialCurve::Integrate()
{
    integralAtStart[0] = 0.0f;
    for (int i = 1; i < segmentCount; ++i)
        integralAtStart[i] =
            integralAtStart[i - 1] + SegmentIntegral(segments[i - 1], segmentEnd[i - 1] - SegmentStart(i - 1));
    for (int i = 0; i < segmentCount; ++i)
        ToIntegral(segments[i]);
}

void PiecewisePolynomialCurve::DoubleIntegrate()
{
    integralAtStart[0] = 0.0f;
    // Sums whole segments from raw coefficients, so it must finish before the conversion. The last
    // segment is not summed, which keeps its 1.01 end out of the totals.
    for (int i = 1; i < segmentCount; ++i)
        integralAtStart[i] =
            integralAtStart[i - 1] + SegmentIntegral(segments[i - 1], segmentEnd[i - 1] - SegmentStart(i - 1));
    for (int i = 0; i < segmentCount; ++i)
        ToDoubleIntegral(segments[i]);
    doubleIntegralAtStart[0] = 0.0f;
    // Needs both the finished integralAtStart and the converted coefficients. For a constant 2 and
    // a first segment of length 0.5, integralAtStart[1] is 1 and doubleIntegralAtStart[1] is 0.25.
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float length = std::max(segmentEnd[i] - SegmentStart(i), 0.0f);
        doubleIntegralAtStart[i + 1] =
            doubleIntegralAtStart[i] + length * integralAtStart[i] + length * length * Horner(segments[i], length);
    }
}

float PiecewisePolynomialCurve::EvaluateIntegral(float t) const
{
    const int i = FindSegment(t);
    const float u = t - SegmentStart(i);
    return integralAtStart[i] + u * Horner(segments[i], u);
}

float PiecewisePolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    const int i = FindSegment(t);
    const float u = t - SegmentStart(i);
    return doubleIntegralAtStart[i] + u * integralAtStart[i] + u * u * Horner(segments[i], u);
}

std::pair<float, float> PiecewisePolynomialCurve::GetIntegralRange() const
{
    std::pair<float, float> range{0.0f, 0.0f};
    auto evaluate = [this](float t) { return EvaluateIntegral(t); };
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        WidenAtTurns(range, segments[i], start, segmentEnd[i], evaluate);
        // The last end is 1.01, so a constant 1 gives the range (0, 1.01).
        Widen(range, EvaluateIntegral(segmentEnd[i]));
        start = segmentEnd[i];
    }
    return range;
}

std::pair<float, float> PiecewisePolynomialCurve::GetDoubleIntegralRange() const
{
    return SampledRange([this](float t) { return EvaluateDoubleIntegral(t); });
}
