// Reads the input as a stored gradient through the native, byte-swapped and converting reads. Every
// read must leave key counts the bake can use (2 to 8); the bake must stay inside its table with
// ascending times; and a read that was not flagged gives a gradient whose written form reads back
// to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/StoredWrite.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <cstdint>
#include <initializer_list>

namespace
{
template <bool kSwap>
bool Read(const dynamic_array<uint8_t>& data, Gradient& gradient)
{
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer;
    transfer.Init(source, 0, data.size());
    transfer.TransferRoot(gradient, "Gradient");
    return !transfer.IsCorrupted();
}

bool ConvertingRead(const dynamic_array<uint8_t>& data, Gradient& gradient, bool swapped)
{
    static const TypeTree s_Tree = [] {
        Gradient layout;
        TypeTree tree;
        BuildTypeTree(layout, "Gradient", tree, kNoTransferOptions);
        return tree;
    }();
    MemoryCacheReader source(data);
    TypeTreeConvertingRead read(swapped ? kSwapEndianess : kNoTransferOptions);
    read.Init(source, 0, data.size(), s_Tree.Root());
    read.TransferRoot(gradient, "Gradient");
    return !read.IsCorrupted();
}

void CheckGradient(Gradient& gradient, bool readCleanly)
{
    fuzz::Require(gradient.m_NumColorKeys >= 2 && gradient.m_NumColorKeys <= kGradientMaxNumKeys);
    fuzz::Require(gradient.m_NumAlphaKeys >= 2 && gradient.m_NumAlphaKeys <= kGradientMaxNumKeys);

    OptimizedGradient baked;
    BakeOptimizedGradient(gradient, &baked);
    fuzz::Require(baked.count >= 1 && baked.count <= uint32_t(OptimizedGradient::kMaxTimes));
    for (uint32_t i = 1; i < baked.count; ++i)
        fuzz::Require(baked.times[i - 1] < baked.times[i] && baked.times[i] <= 65535);

    if (!readCleanly)
        return;
    fuzz::RequireRewritesSame(gradient, "Gradient", [](const dynamic_array<uint8_t>& written, Gradient& again) {
        fuzz::Require(Read<false>(written, again));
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
    {
        Gradient gradient;
        const bool clean = Read<false>(input, gradient);
        CheckGradient(gradient, clean);
    }
    {
        Gradient gradient;
        const bool clean = Read<true>(input, gradient);
        CheckGradient(gradient, clean);
    }
    for (bool swapped : {false, true})
    {
        Gradient gradient;
        const bool clean = ConvertingRead(input, gradient, swapped);
        CheckGradient(gradient, clean);
    }
    return 0;
}
