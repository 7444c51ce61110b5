/*
 * Implements the scalar helpers too long to be inline: the array minimum and maximum, which share
 * one scan and differ only in their comparison, and the damped follow step, which returns the new
 * position and updates the caller's velocity.
 */
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>

namespace MirelEngine
{

namespace
{
// Starts with element 0 and takes each later element that the comparison prefers, so a NaN after
// the first element is never taken.
template <class Prefer>
float PickOfArray(const Ref<Mirel::ScriptRuntime::ManagedArray<float>>& values, Prefer prefer)
{
    const int32_t length = values->GetLength();
    if (length == 0)
        return 0.0f;
    const float* data = values->Data();
    float result = data[0];
    for (int32_t i = 1; i < length; ++i)
    {
        if (prefer(data[i], result))
            result = data[i];
    }
    return result;
}
} // namespace

float MathfMinOfArray(Ref<Mirel::ScriptRuntime::ManagedArray<float>> values)
{
    return PickOfArray(values, [](float candidate, float best) { return candidate < best; });
}

float MathfMaxOfArray(Ref<Mirel::ScriptRuntime::ManagedArray<float>> values)
{
    return PickOfArray(values, [](float candidate, float best) { return candidate > best; });
}

float MathfDampedFollow(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Keeps the division below away from zero.
    smoothTime = MathfMax(smoothTime, 0.0001f);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring acts on, which is how maxSpeed takes effect.
    const float change = MathfClamp(current - target, -maxChange, maxChange);
    const float temp = (velocity + omega * change) * deltaTime;
    float output = (current - change) + (change + temp) * k;
    // True when the step passed the target from either side; the result then stops on the target.
    if ((target - current > 0.0f) == (output > target))
    {
        output = target;
        velocity = (target - target) / deltaTime;
    }
    else
    {
        velocity = (velocity - omega * temp) * k;
    }
    return output;
}

} // namespace MirelEngine
