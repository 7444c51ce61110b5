// Reads the input as the stored form of a float, a vector and a rotation curve, in native and in
// byte-swapped order. Whatever was read must stay within the input's size, evaluate through every
// path (both caches, every wrap mode the stored data names) without reading outside its keys, and,
// when the read was not flagged, write bytes that read back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/StoredWrite.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstdint>
#include <limits>

namespace
{
struct ReadResult
{
    uint64_t consumed;
    bool corrupted;
};

template <bool kSwap, class Curve>
ReadResult Read(const dynamic_array<uint8_t>& data, Curve& curve)
{
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, data.size());
    transfer.TransferRoot(curve, "AnimationCurve");
    return {transfer.GetCachedReader().End(), transfer.IsCorrupted()};
}

template <class Curve>
void Evaluate(Curve& curve)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float times[] = {-kInf, -1e30f, -10.0f, -1.0f, 0.0f, 0.5f, 1.0f, 2.5f, 10.0f, 1e30f, kInf,
                           std::numeric_limits<float>::quiet_NaN()};
    for (int pass = 0; pass < 2; ++pass)
    {
        for (float t : times)
        {
            curve.EvaluateClamp(t);
            if constexpr (Curve::kIsFloat)
            {
                curve.Evaluate(t);
                curve.EvaluateWithoutCache(t);
            }
        }
        // Key times too, where segments begin and end.
        for (int i = 0; i < curve.GetKeyCount() && i < 64; ++i)
        {
            const float t = curve.GetKey(i).time;
            curve.EvaluateClamp(t);
            if constexpr (Curve::kIsFloat)
                curve.Evaluate(t);
            curve.FindClosestKeyIndex(t);
            curve.FindSegmentIndex(t);
        }
    }
}

template <bool kSwap, class Curve>
void CheckRead(const dynamic_array<uint8_t>& input)
{
    Curve first;
    const ReadResult result = Read<kSwap>(input, first);
    fuzz::RequireFits(size_t(first.GetKeyCount()), Curve::Keyframe::kMinimumStoredSize, input.size());
    Evaluate(first);
    if (result.corrupted)
        return;
    fuzz::Require(result.consumed <= input.size());

    fuzz::RequireRewritesSame(first, "AnimationCurve", [](const dynamic_array<uint8_t>& written, Curve& second) {
        const ReadResult again = Read<false>(written, second);
        fuzz::Require(!again.corrupted && again.consumed == written.size());
    });
}

template <bool kSwap>
void CheckEveryValueType(const dynamic_array<uint8_t>& input)
{
    CheckRead<kSwap, AnimationCurve>(input);
    CheckRead<kSwap, AnimationCurveVec3>(input);
    CheckRead<kSwap, AnimationCurveQuat>(input);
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
    CheckEveryValueType<false>(input);
    CheckEveryValueType<true>(input);
    return 0;
}
