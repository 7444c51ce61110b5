// Reads the input as the stored form of a particle colour in native and in byte-swapped order.
// Whatever was read must evaluate everywhere, directly and through its baked tables, without
// reading outside its keys and, when the read was not flagged, write bytes that read back to the
// same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/StoredWrite.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>

namespace
{
template <bool kSwap>
bool Read(const dynamic_array<uint8_t>& data, MinMaxGradient& value, uint64_t& consumed)
{
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, data.size());
    transfer.TransferRoot(value, "MinMaxGradient");
    consumed = transfer.GetCachedReader().End();
    return !transfer.IsCorrupted();
}

template <bool kSwap>
void CheckRead(const dynamic_array<uint8_t>& input)
{
    MinMaxGradient value;
    uint64_t consumed = 0;
    const bool read = Read<kSwap>(input, value, consumed);
    OptimizedGradient maxTable;
    OptimizedGradient minTable;
    value.BuildOptimized(maxTable, minTable);
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f})
        for (uint32_t a : {0u, 128u, 255u})
        {
            value.Evaluate(t, a);
            value.EvaluateOptimized(maxTable, minTable, t, a);
        }
    if (!read)
        return;
    fuzz::Require(consumed <= input.size());
    fuzz::RequireRewritesSame(value, "MinMaxGradient", [](const dynamic_array<uint8_t>& written, MinMaxGradient& second) {
        uint64_t again = 0;
        fuzz::Require(Read<false>(written, second, again) && again == written.size());
    });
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
    CheckRead<false>(input);
    CheckRead<true>(input);
    return 0;
}
