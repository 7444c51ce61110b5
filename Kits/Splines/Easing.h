#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

#include <cstdint>

// In-out easing between two values: a builder selects a curve once (a delegate bound to the
// Easing object) and calls it per vertex without a switch. Plain script class; any thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

// (start, end, t) -> value.
using EaseFunction = Mirel::ScriptRuntime::Delegate<float(float, float, float)>;

class Easing : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Easing, System::Object, "Kits.Splines", "Easing")

    // The kinds are stored by the layers, so this table never changes: 0 linear, 1 sine,
    // 2 quadratic, 3 cubic, 4 quartic, 5 quintic, 6 exponential, 7 circular, 8 back; any other
    // kind the step.
    enum Kind : int32_t
    {
        kLinear = 0,
        kSine = 1,
        kQuadratic = 2,
        kCubic = 3,
        kQuartic = 4,
        kQuintic = 5,
        kExponential = 6,
        kCircular = 7,
        kBack = 8,
    };

    Easing();

    MIREL_FIELD(Ref<EaseFunction>, curve);

    Ref<EaseFunction> Select(int32_t kind);
    void SetKind(int32_t kind) { curve = Select(kind); }
    float Ease(float a, float b, float t) { return curve->Invoke(a, b, t); }

    // The curves; none but linear clamps t.
    float Step(float a, float b, float t);
    float Sine(float a, float b, float t);
    float Quadratic(float a, float b, float t);
    float Exponential(float a, float b, float t);
    float Circular(float a, float b, float t);
    float Cubic(float a, float b, float t);
    float Quartic(float a, float b, float t);
    float Quintic(float a, float b, float t);
    float Back(float a, float b, float t);
    float Linear(float a, float b, float t);
};

} // namespace Kits::Splines
