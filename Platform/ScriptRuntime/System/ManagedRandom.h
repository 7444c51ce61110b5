#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// System.Random: the class library's subtractive generator (Knuth's, 55 words of state), so that
// a seed gives the sequence scripts were written against. Not locked: one generator per thread.
namespace System
{

class Random : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Random, Object, "System", "Random")

    using SeedWords = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    // Seeded from the milliseconds since the machine started, as the class library's is.
    Random();
    explicit Random(int32_t seed);

    MIREL_FIELD_F(int32_t, inext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, inextp, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SeedWords>, SeedArray, Mirel::ScriptRuntime::kFieldPrivate);

    // [0, 2^31 - 1).
    virtual int32_t Next();
    // [min, max); min when equal; ArgumentOutOfRangeException when min > max.
    virtual int32_t Next(int32_t minValue, int32_t maxValue);
    // [0, max); ArgumentOutOfRangeException for a negative max.
    virtual int32_t Next(int32_t maxValue);
    // [0, 1).
    virtual double NextDouble();

    MIREL_METHOD_SIG(Next, int32_t (Random::*)())
    MIREL_METHOD_SIG(Next, int32_t (Random::*)(int32_t, int32_t))
    MIREL_METHOD_SIG(Next, int32_t (Random::*)(int32_t))
    MIREL_METHOD(NextDouble)

protected:
    virtual double Sample();
    MIREL_METHOD(Sample)

private:
    int32_t InternalSample();
    double SampleForLargeRange();
};

} // namespace System
