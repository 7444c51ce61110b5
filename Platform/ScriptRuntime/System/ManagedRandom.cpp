/*
 * Produces a repeatable pseudo-random sequence from 55 state words held in SeedArray and two
 * indices that walk them. The constructor fills and mixes the words; from then on InternalSample
 * is the one step that advances the state. The public methods scale its result, some of them
 * through the virtual Sample, so a derived class that overrides Sample changes those but not
 * Next() without arguments.
 */
#include "Platform/ScriptRuntime/System/ManagedRandom.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <chrono>
#include <climits>

namespace System
{
namespace
{
constexpr int32_t kBig = INT32_MAX;
constexpr int32_t kSeed = 161803398;

int32_t MillisecondsSinceStart()
{
    using namespace std::chrono;
    return static_cast<int32_t>(
        static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
}
} // namespace

Random::Random()
    : Random(MillisecondsSinceStart())
{
}

Random::Random(int32_t seed)
{
    // Slot 0 stays unused: the indices run from 1 to 55, hence 56 words.
    SeedArray = SeedWords::New(56);
    int32_t* words = SeedArray->Data();
    // INT32_MIN cannot be negated in 32 bits, so it counts as INT32_MAX. Seeds 5 and -5 give the
    // same sequence.
    const int32_t subtraction = seed == INT32_MIN ? INT32_MAX : (seed < 0 ? -seed : seed);
    int32_t mj = kSeed - subtraction;
    words[55] = mj;
    int32_t mk = 1;
    for (int32_t i = 1; i < 55; ++i)
    {
        const int32_t ii = (21 * i) % 55;
        words[ii] = mk;
        mk = mj - mk;
        if (mk < 0)
            mk += kBig;
        mj = words[ii];
    }
    for (int32_t k = 1; k < 5; ++k)
    {
        for (int32_t i = 1; i < 56; ++i)
        {
            // Wraps as the class library's unchecked arithmetic does.
            words[i] = static_cast<int32_t>(static_cast<uint32_t>(words[i]) - static_cast<uint32_t>(words[1 + (i + 30) % 55]));
            if (words[i] < 0)
                words[i] += kBig;
        }
    }
    inext = 0;
    inextp = 21;
}

int32_t Random::InternalSample()
{
    int32_t* words = SeedArray->Data();
    int32_t next = inext + 1 >= 56 ? 1 : inext + 1;
    int32_t nextp = inextp + 1 >= 56 ? 1 : inextp + 1;
    int32_t value = words[next] - words[nextp];
    if (value == kBig)
        --value;
    if (value < 0)
        value += kBig;
    words[next] = value;
    inext = next;
    inextp = nextp;
    return value;
}

double Random::Sample()
{
    return InternalSample() * (1.0 / kBig);
}

double Random::SampleForLargeRange()
{
    int32_t result = InternalSample();
    if (InternalSample() % 2 == 0)
        result = -result;
    double d = result;
    d += INT32_MAX - 1;
    // The lowest result, -2147483646, gives 0; the highest gives 4294967292 / 4294967293, just
    // below 1.
    d /= 2.0 * static_cast<uint32_t>(INT32_MAX) - 1;
    return d;
}

int32_t Random::Next()
{
    return InternalSample();
}

int32_t Random::Next(int32_t minValue, int32_t maxValue)
{
    if (minValue > maxValue)
        Mirel::ScriptRuntime::Raise<ArgumentOutOfRangeException>("'minValue' cannot be greater than maxValue.");
    // Taken in 64 bits: from INT32_MIN to INT32_MAX the range is 4294967295, too wide for one
    // sample.
    const int64_t range = static_cast<int64_t>(maxValue) - minValue;
    if (range <= INT32_MAX)
        return static_cast<int32_t>(Sample() * static_cast<double>(range)) + minValue;
    return static_cast<int32_t>(static_cast<int64_t>(SampleForLargeRange() * static_cast<double>(range)) + minValue);
}

int32_t Random::Next(int32_t maxValue)
{
    if (maxValue < 0)
        Mirel::ScriptRuntime::Raise<ArgumentOutOfRangeException>("'maxValue' must be greater than zero.");
    return static_cast<int32_t>(Sample() * maxValue);
}

double Random::NextDouble()
{
    return Sample();
}

} // namespace System
