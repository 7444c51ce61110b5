#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/System/ManagedRandom.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Coroutine.h"

// Range tests and lenient parsing, small arithmetic, the framework's shared random generator with
// seeded and binomial variants, routines started and stopped by a callback's method name, and
// thin composite-formatting wrappers. Main thread: the random generator and the routine calls
// have state.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class RangeHelpers final : public System::Object
{
    MIREL_CLASS(RangeHelpers, System::Object, "Tarnwell", "RangeHelpers")

    // False when any operand is not a number.
    static bool InRange(float value, float min, float max);
    static bool InRange(int32_t value, int32_t min, int32_t max);
    // The runtime's culture is the invariant one: optional white space and sign, digits with
    // group commas, a point, an exponent, or the invariant infinity and not-a-number symbols.
    // The fallback for anything else, a missing text and a value beyond the float range.
    static float ParseFloat(Ref<System::String> text, float fallback);

    MIREL_METHOD_SIG(InRange, bool (*)(float, float, float))
    MIREL_METHOD_SIG(InRange, bool (*)(int32_t, int32_t, int32_t))
    MIREL_METHOD(ParseFloat)
};

class MathHelpers final : public System::Object
{
    MIREL_CLASS(MathHelpers, System::Object, "Tarnwell", "MathHelpers")

    // In [0, b) for positive b; b = 0 raises ArithmeticException.
    static int32_t PositiveModulo(int32_t a, int32_t b);
    static bool Not(bool value) { return !value; }
    static bool Identity(bool value) { return value; }
    // d * F(t / d): F is a square, an ease-out parabola and a smooth step.
    static float ScaledShape1(float t, float d);
    static float ScaledShape2(float t, float d);
    static float ScaledShape3(float t, float d);

    MIREL_METHOD(PositiveModulo)
    MIREL_METHOD(Not)
    MIREL_METHOD(Identity)
    MIREL_METHOD(ScaledShape1)
    MIREL_METHOD(ScaledShape2)
    MIREL_METHOD(ScaledShape3)
};

class RandomHelpers final : public System::Object
{
    MIREL_CLASS(RandomHelpers, System::Object, "Tarnwell", "RandomHelpers")

    // [0, 1) from the shared generator.
    static double NextDouble();
    // min inclusive, max exclusive.
    static int32_t Next(int32_t min, int32_t max);
    static double Range(double a, double b);
    // The engine generator's value for that seed; its own sequence goes on as if untouched.
    static float RangeWithSeed(int32_t seed, float min, float max);
    // n!, 1 below 2, wrapping in 64 bits.
    static int64_t Factorial(int64_t n);
    // In double by the multiplicative form, so that it stays close for any n; 1 when n < 2, 0
    // for k outside [0, n].
    static double BinomialCoefficient(int64_t n, int64_t k);
    static double BinomialProbability(int32_t n, int32_t k, double p);

    MIREL_STATIC_FIELD_F(Ref<System::Random>, random, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_METHOD(NextDouble)
    MIREL_METHOD(Next)
    MIREL_METHOD(Range)
    MIREL_METHOD(RangeWithSeed)
    MIREL_METHOD(Factorial)
    MIREL_METHOD(BinomialCoefficient)
    MIREL_METHOD(BinomialProbability)

private:
    // Made at first use with the time-based seed.
    static System::Random& Shared();
};

class CoroutineHelpers final : public System::Object
{
    MIREL_CLASS(CoroutineHelpers, System::Object, "Tarnwell", "CoroutineHelpers")

    // By the name of the callback's method; a missing callback or behaviour raises
    // NullReferenceException.
    static Ref<MirelEngine::Coroutine> StartByName(Ref<MirelEngine::MonoBehaviour> behaviour,
                                                   Ref<System::Delegate> callback, Ref<System::Object> argument);
    static void StopByName(Ref<System::Delegate> callback, Ref<MirelEngine::MonoBehaviour> behaviour);

    MIREL_METHOD(StartByName)
    MIREL_METHOD(StopByName)
};

class FormatHelpers final : public System::Object
{
    MIREL_CLASS(FormatHelpers, System::Object, "Tarnwell", "FormatHelpers")
    using Text = Ref<System::String>;
    using Arguments = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;

    static Text Format(Text format, Ref<Arguments> arguments);
    // The runtime knows the invariant culture only, so every provider formats alike.
    static Text Format(Ref<System::Object> provider, Text format, Ref<Arguments> arguments);
    static Text Format(Text format, Ref<System::Object> argument);
    static Text Format(Text format, Ref<System::Object> first, Ref<System::Object> second);
    // Upper-cased by the invariant culture first when ignoring case (a missing text then raises
    // NullReferenceException); ordinal, two missing texts equal.
    static bool EqualsIgnoreCase(Text a, Text b, bool ignoreCase);

    MIREL_METHOD_SIG(Format, Text (*)(Text, Ref<Arguments>))
    MIREL_METHOD_SIG(Format, Text (*)(Ref<System::Object>, Text, Ref<Arguments>))
    MIREL_METHOD_SIG(Format, Text (*)(Text, Ref<System::Object>))
    MIREL_METHOD_SIG(Format, Text (*)(Text, Ref<System::Object>, Ref<System::Object>))
    MIREL_METHOD(EqualsIgnoreCase)
};

} // namespace Tarnwell
