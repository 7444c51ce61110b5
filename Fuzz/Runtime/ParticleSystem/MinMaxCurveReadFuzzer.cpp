// Reads the input as the stored form of a particle value in native and in byte-swapped order.
// Whatever was read must evaluate everywhere, through its polynomial forms or its curves, give its
// ranges without fault and, when the read was not flagged, write bytes that read back to the same
// bytes.
#include "Fuzz/Runtime/ParticleSystem/ParticleValueRead.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

namespace
{
void Exercise(MinMaxCurve& value)
{
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        for (float r : {0.0f, 0.5f, 1.0f})
            value.Evaluate(t, r);
    value.GetValueRange();
    if (value.isOptimized || value.FitsPiecewise())
    {
        value.GetIntegralRange();
        value.GetDoubleIntegralRange();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    fuzz::CheckParticleValueRead<false, MinMaxCurve>(input, Exercise);
    fuzz::CheckParticleValueRead<true, MinMaxCurve>(input, Exercise);
    return 0;
}
