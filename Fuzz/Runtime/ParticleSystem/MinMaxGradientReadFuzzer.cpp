// Reads the input as the stored form of a particle colour in native and in byte-swapped order.
// Whatever was read must evaluate everywhere, directly and through its baked tables, without
// reading outside its keys and, when the read was not flagged, write bytes that read back to the
// same bytes.
#include "Fuzz/Runtime/ParticleSystem/ParticleValueRead.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"

namespace
{
void Exercise(MinMaxGradient& value)
{
    OptimizedGradient maxTable;
    OptimizedGradient minTable;
    value.BuildOptimized(maxTable, minTable);
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f})
        for (uint32_t a : {0u, 128u, 255u})
        {
            value.Evaluate(t, a);
            value.EvaluateOptimized(maxTable, minTable, t, a);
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
    fuzz::CheckParticleValueRead<false, MinMaxGradient>(input, Exercise);
    fuzz::CheckParticleValueRead<true, MinMaxGradient>(input, Exercise);
    return 0;
}
