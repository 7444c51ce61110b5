/*
 * Gathers stateless arithmetic, range and text helpers together with a few that act on outside
 * state. The random draws go through one generator that Shared makes on demand, except
 * RangeWithSeed, which borrows the engine's generator and puts its seed back. The coroutine
 * helpers reduce a delegate to its method name, and the Format overloads end in the same composite
 * formatter.
 */
#include "Game/Framework/Utilities/Math/NumericHelpers.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Random.h"

#include <cmath>
#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

bool RangeHelpers::InRange(float value, float min, float max)
{
    // Both bounds are inclusive, and a minimum above the maximum leaves nothing in range.
    return value <= max && value >= min;
}

bool RangeHelpers::InRange(int32_t value, int32_t min, int32_t max)
{
    return min <= value && value <= max;
}

float RangeHelpers::ParseFloat(Ref<System::String> text, float fallback)
{
    if (text.IsNull())
        return fallback;
    float value = 0.0f;
    const SR::NumberParseStatus status =
        SR::ParseSingleText({text->GetChars(), size_t(text->GetLength())},
                            System::Globalization::NumberStyles::Float | System::Globalization::NumberStyles::AllowThousands,
                            value);
    // The status decides, not the value, so a text that parses to 0 gives 0 and not the fallback.
    return status == SR::NumberParseStatus::Ok ? value : fallback;
}

int32_t MathHelpers::PositiveModulo(int32_t a, int32_t b)
{
    if (b == 0)
        SR::Raise<System::ArithmeticException>("Attempted to divide by zero.");
    // The one remainder C++ leaves undefined; it is 0.
    if (b == -1)
        return 0;
    // The remainder takes the sign of a, so b is added and the remainder taken again: for a = -7
    // and b = 3, -1 becomes 2 and stays 2. The sum needs 64 bits, as a % b + b can pass the 32-bit
    // range when b is large. A negative b gives a result in (b, 0]: 7 and -3 give -2.
    const int64_t r = (int64_t(a % b) + b) % b;
    return static_cast<int32_t>(r);
}

float MathHelpers::ScaledShape1(float t, float d)
{
    // The three shapes run from 0 at t = 0 to d at t = d, and t is not clamped. For d = 2 and t =
    // 1 they give 0.5, 1.5 and 1. d must not be 0, as it divides t.
    const float x = t / d;
    return d * (x * x);
}

float MathHelpers::ScaledShape2(float t, float d)
{
    const float x = t / d;
    return d * (x * (2.0f - x));
}

float MathHelpers::ScaledShape3(float t, float d)
{
    const float x = t / d;
    return d * (x * x * (3.0f - 2.0f * x));
}

System::Random& RandomHelpers::Shared()
{
    if (random.IsNull())
        random = SR::New<System::Random>();
    return *random;
}

double RandomHelpers::NextDouble()
{
    return Shared().NextDouble();
}

int32_t RandomHelpers::Next(int32_t min, int32_t max)
{
    return Shared().Next(min, max);
}

double RandomHelpers::Range(double a, double b)
{
    // The bounds may come in either order: a = 10 and b = 4 run from 10 down towards 4.
    return a + (b - a) * NextDouble();
}

float RandomHelpers::RangeWithSeed(int32_t seed, float min, float max)
{
    // Read before set_seed replaces it and put back after the single draw; the order of these
    // calls matters.
    const int32_t saved = MirelEngine::Random::get_seed();
    MirelEngine::Random::set_seed(seed);
    const float value = MirelEngine::Random::Range(min, max);
    MirelEngine::Random::set_seed(saved);
    return value;
}

int64_t RandomHelpers::Factorial(int64_t n)
{
    // Unsigned, because signed overflow is undefined while unsigned products wrap. 20! still fits
    // the signed result, 21! does not.
    uint64_t product = 1;
    for (int64_t i = 2; i <= n; ++i)
        product *= static_cast<uint64_t>(i);
    return static_cast<int64_t>(product);
}

double RandomHelpers::BinomialCoefficient(int64_t n, int64_t k)
{
    if (n < 2)
        return 1.0;
    if (k < 0 || k > n)
        return 0.0;
    // The shorter product of the two symmetric ones; each step stays an exact integer while it
    // fits the double's mantissa.
    const int64_t steps = k < n - k ? k : n - k;
    double result = 1.0;
    // Multiplies before dividing, so that each division comes out whole. For n = 5 and k = 2: 1 *
    // 4 / 1 = 4, then 4 * 5 / 2 = 10.
    for (int64_t i = 1; i <= steps; ++i)
        result = result * double(n - steps + i) / double(i);
    return result;
}

double RandomHelpers::BinomialProbability(int32_t n, int32_t k, double p)
{
    return BinomialCoefficient(n, k) * std::pow(p, k) * std::pow(1.0 - p, n - k);
}

Ref<MirelEngine::Coroutine> CoroutineHelpers::StartByName(Ref<MirelEngine::MonoBehaviour> behaviour,
                                                          Ref<System::Delegate> callback, Ref<System::Object> argument)
{
    // The delegate is neither invoked nor passed on; its method name is looked up on the behaviour
    // given.
    Ref<System::String> name = callback->GetMethodName();
    return behaviour->StartCoroutine(name, argument);
}

void CoroutineHelpers::StopByName(Ref<System::Delegate> callback, Ref<MirelEngine::MonoBehaviour> behaviour)
{
    Ref<System::String> name = callback->GetMethodName();
    behaviour->StopCoroutine(name);
}

FormatHelpers::Text FormatHelpers::Format(Text format, Ref<Arguments> arguments)
{
    return SR::FormatComposite(format.Get(), arguments.Get());
}

FormatHelpers::Text FormatHelpers::Format(Ref<System::Object>, Text format, Ref<Arguments> arguments)
{
    return SR::FormatComposite(format.Get(), arguments.Get());
}

FormatHelpers::Text FormatHelpers::Format(Text format, Ref<System::Object> argument)
{
    Ref<Arguments> arguments = Arguments::New(1);
    (*arguments)[0] = argument;
    return Format(format, arguments);
}

FormatHelpers::Text FormatHelpers::Format(Text format, Ref<System::Object> first, Ref<System::Object> second)
{
    Ref<Arguments> arguments = Arguments::New(2);
    (*arguments)[0] = first;
    (*arguments)[1] = second;
    return Format(format, arguments);
}

bool FormatHelpers::EqualsIgnoreCase(Text a, Text b, bool ignoreCase)
{
    if (ignoreCase)
    {
        // The parameters are references held by value, so the caller's own texts stay as they
        // were.
        a = a->ToUpperInvariant();
        b = b->ToUpperInvariant();
    }
    return System::String::Equals(a, b);
}

} // namespace Tarnwell
