// Reads the input as a stored compressed rotation curve (the first byte: 0 native, 1 byte-swapped)
// and decodes it. A record whose parts fit together gives one key per stored time, at most one per
// four input bytes (each key has a 32-bit rotation); any other gives no keys. A decoded curve
// encodes into a record that decodes to as many keys.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>

namespace
{
template <bool kSwap>
void Read(CompressedAnimationCurve& record, const dynamic_array<uint8_t>& input)
{
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, input.size());
    transfer.TransferRoot(record, "CompressedAnimationCurve");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    CompressedAnimationCurve record;
    if (selector & 1)
        Read<true>(record, input);
    else
        Read<false>(record, input);

    AnimationCurveQuat curve;
    core::string path;
    DecompressRotationCurve(record, curve, path);
    const uint32_t keys = uint32_t(curve.GetKeyCount());
    fuzz::Require(keys == 0 || keys == record.m_Times.m_NumItems);
    fuzz::RequireFits(keys, 4, input.size());
    fuzz::Require(curve.GetPreInfinity() == record.m_PreInfinity && curve.GetPostInfinity() == record.m_PostInfinity);
    fuzz::Require(path == record.m_Path);
    for (uint32_t i = 0; i < keys; ++i)
        curve.EvaluateClamp(curve.GetKey(int(i)).time);

    CompressedAnimationCurve again;
    CompressRotationCurve(again, curve, path);
    AnimationCurveQuat back;
    core::string backPath;
    DecompressRotationCurve(again, back, backPath);
    fuzz::Require(uint32_t(back.GetKeyCount()) == keys && backPath == path);
    return 0;
}
