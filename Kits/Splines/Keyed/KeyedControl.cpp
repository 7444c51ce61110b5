/*
 * Evaluates a float curve given by keys and a parallel, ascending array of times. A lookup finds
 * the segment with FindSegment, turns the time into a 0 to 1 parameter and evaluates the cubic
 * stored in the segment's first key. Coefficients must be computed beforehand, and the two forms
 * share fields: GetFloat needs those of ComputeBezierCoefficients or SetKeyFromBezier,
 * EvaluateHermite those of ComputeHermiteCoefficients.
 */
#include "Kits/Splines/Keyed/KeyedControl.h"

#include "ScriptAPI/Math/Mathf.h"

namespace Kits::Splines
{

int32_t KeyedControl::FindSegment(float t)
{
    FloatArray& time = *times;
    const int32_t n = time.GetLength();
    if (n < 2)
        Mirel::ScriptRuntime::ThrowIndexOutOfRange();
    // Times before the first key also get segment 0, and times past the last get n - 2, so i + 1
    // is a valid key.
    if (t <= time[1])
        return 0;
    if (t >= time[n - 1])
        return n - 2;
    const int32_t i = lastSegment;
    // Tries the segment of the last GetFloat first, which saves the search when time moves in
    // small steps.
    if (i >= 0 && i + 1 < n && time[i] <= t && t < time[i + 1])
        return i;
    return BisectSegment(-1, n - 1, t);
}

int32_t KeyedControl::BisectSegment(int32_t low, int32_t high, float t)
{
    FloatArray& time = *times;
    int32_t mid = 0;
    while (high - low > 1)
    {
        mid = (low + high) / 2;
        if (t < time[mid])
            high = mid;
        else
        {
            low = mid;
            // With times 0, 1, 2, 3 and t 2.5, mid is 1, 2.5 lies past time[2], and the next mid,
            // 2, is returned. A t equal to a key's time may give the segment ending there, which
            // has the same value at that key.
            if (t > time[mid + 1])
                continue;
            return mid;
        }
    }
    return mid;
}

float KeyedControl::SegmentParameter(int32_t i, float t) const
{
    const float t0 = (*times)[i], t1 = (*times)[i + 1];
    const float span = t1 - t0;
    // Written as a negation so that a NaN span is caught along with zero, before the division.
    if (!(span > 0.0f))
        return t >= t1 ? 1.0f : 0.0f;
    const float u = (t - t0) / span;
    return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
}

void KeyedFloatControl::ComputeBezierCoefficients(float scale)
{
    for (int32_t i = 0; i + 1 < keys->GetLength(); ++i)
    {
        FloatKey& k0 = *(*keys)[i];
        const FloatKey& k1 = *(*keys)[i + 1];
        const float p0 = k0.value, p3 = k1.value;
        // A third of the duration turns a slope into a Bezier control point. Times 0 and 3, values
        // 0 and 3, outTangent 1, inTangent -1 and scale 1 give p1 = 1, p2 = 2, so c1 = c2 = 0 and
        // c3 = 3: a straight line.
        const float d = ((*times)[i + 1] - (*times)[i]) / 3.0f;
        const float p1 = p0 + d * (k0.outTangent * scale);
        // Added, not subtracted: the incoming slope is stored with the sign it is applied with.
        const float p2 = p3 + d * (k1.inTangent * scale);
        k0.c1 = (p1 - p2) * 3.0f + p3 - p0;
        k0.c2 = (p2 - 2.0f * p1 + p0) * 3.0f;
        k0.c3 = (p1 - p0) * 3.0f;
    }
}

void KeyedFloatControl::ComputeHermiteCoefficients()
{
    for (int32_t i = 0; i + 1 < keys->GetLength(); ++i)
    {
        FloatKey& k0 = *(*keys)[i];
        const FloatKey& k1 = *(*keys)[i + 1];
        const float ta = (*times)[i], tb = (*times)[i + 1];
        const float ya = k0.value, yb = k1.value, dt = tb - ta;
        // Adding and subtracting ta rounds the length to what a float can hold at that time; a
        // length lost that way gives 0 and a flat slope, not a huge one.
        const float outDenominator = (ta + k0.outLength) - ta;
        const float sa = outDenominator != 0.0f ? ((ya + k0.outTangent) - ya) / outDenominator : 0.0f;
        const float inDenominator = tb - (tb - k1.inLength);
        const float sb = inDenominator != 0.0f ? (yb - (yb - k1.inTangent)) / inDenominator : 0.0f;
        k0.c2 = sa;
        k0.c3 = ya;
        // Two keys at one time: the segment is the first key's value.
        if (dt == 0.0f)
        {
            k0.c0 = k0.c1 = 0.0f;
            continue;
        }
        const float mb = dt * sb, dy = yb - ya, k = 1.0f / (dt * dt);
        // The cubic runs over seconds from the key, not over 0 to 1. With dt 2, values 0 and 4 and
        // flat slopes, c0 = -1 and c1 = 3, which gives 2 at s = 1 and 4 at s = 2.
        k0.c0 = k * (dt * sa + mb - dy - dy) / dt;
        k0.c1 = k * (dy + 2.0f * dy - dt * sa - dt * sa - mb);
    }
}

float KeyedFloatControl::EvaluateSegment(int32_t i, float u)
{
    // Both ends return the key's value itself, free of rounding.
    if (u == 0.0f)
        value = (*keys)[i]->value;
    else if (u == 1.0f)
        value = (*keys)[i + 1]->value;
    else
    {
        const FloatKey& k = *(*keys)[i];
        value = u * u * u * k.c1 + u * u * k.c2 + u * k.c3 + k.value;
    }
    return value;
}

float KeyedFloatControl::GetFloat(float t)
{
    // FindSegment raises for fewer than two times, so a single key is answered here.
    if (times->GetLength() == 1)
        return (*keys)[0]->value;
    const int32_t i = FindSegment(t);
    EvaluateSegment(i, SegmentParameter(i, t));
    lastSegment = i;
    return value;
}

float KeyedFloatControl::EvaluateHermite(float t)
{
    if (times->GetLength() == 1)
        return (*keys)[0]->value;
    const int32_t i = FindSegment(t);
    const float u = SegmentParameter(i, t);
    const float t0 = (*times)[i];
    const float s = MirelEngine::MathfLerp(t0, (*times)[i + 1], u) - t0;
    const FloatKey& k = *(*keys)[i];
    return ((k.c0 * s + k.c1) * s + k.c2) * s + k.c3;
}

void KeyedFloatControl::SetKeyFromBezier(const Ref<FloatKey>& key, MirelEngine::Vector2 q0, MirelEngine::Vector2,
                                         MirelEngine::Vector2 q2, MirelEngine::Vector2 q3, MirelEngine::Vector2 q4)
{
    // Judging by the formulas, q2 and q4 are the control points and q3 is the end. Heights 0, 0,
    // 1, 1 in curve order give c3 = 0, c2 = 300 and c1 = -200, so 50 at u = 0.5.
    const float ya = q0.y * 100.0f, yb = q2.y * 100.0f, yc = q4.y * 100.0f, yd = q3.y * 100.0f;
    key->value = ya;
    key->c3 = (yb - ya) * 3.0f;
    key->c2 = (ya + yb * -2.0f + yc) * 3.0f;
    key->c1 = (yd - ya) + (yb - yc) * 3.0f;
}

} // namespace Kits::Splines
