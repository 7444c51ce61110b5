// A graph package or linked block is outside input: any bytes are either refused by its reader or
// read as data that writes back as the bytes it came from; small accepted graphs are also linked
// and computed by the evaluator, whose outputs have the sizes their records give. The first byte
// chooses the format: even a package, odd a linked block.
#include "Fuzz/FuzzTarget.h"
#include "Platform/TextureKit/EvaluatorKit.h"
#include "Platform/TextureKit/GraphEvaluation.h"
#include "Platform/TextureKit/GraphPackage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Mirel::TextureKit;

// Large graphs are correct but slow to compute: the evaluator sees only small ones.
constexpr uint32_t kMaxComputedLog2 = 4;
constexpr size_t kMaxComputedNodes = 32;

bool Small(const GraphPackage& graph)
{
    uint32_t width = 0, height = 0;
    GraphSize(graph, width, height);
    return width <= (1u << kMaxComputedLog2) && height <= (1u << kMaxComputedLog2) && graph.nodes.size() <= kMaxComputedNodes;
}

struct Sizes
{
    std::vector<size_t> allocated;
};
Sizes* g_Sizes = nullptr;

// Builds an engine handle on linked bytes and asks it for every output it offers.
void Compute(Kit& kit, const std::vector<uint8_t>& linked, const LinkedBlock& block)
{
    Sizes sizes;
    g_Sizes = &sizes;
    EngineCallbacks callbacks;
    callbacks.allocate = [](size_t size, size_t) -> void* {
        g_Sizes->allocated.push_back(size);
        return std::malloc(size);
    };
    callbacks.release = &std::free;
    callbacks.output = [](void*, EngineHandle*, uint32_t, const OutputTexture& texture) {
        size_t expected = 0;
        uint32_t width = texture.width, height = texture.height;
        for (uint32_t level = 0; level < MipLevelCount(width, height, texture.mipCount); ++level)
        {
            expected += LevelSize(texture.format, std::max(1u, width >> level), std::max(1u, height >> level));
        }
        fuzz::Require(g_Sizes->allocated.back() == expected);
        std::free(texture.pixels);
    };
    EngineContext* context = nullptr;
    fuzz::Require(kit.InitEngineContext(&context, callbacks) == kOk);
    EngineHandle* engine = nullptr;
    fuzz::Require(kit.InitEngineHandle(&engine, context, linked.data(), linked.size()) == kOk);
    std::vector<uint32_t> uids;
    for (const GraphPackage& graph : block.graphs)
        for (const GraphOutput& output : graph.outputs)
            if ((output.flags & kOutputHidden) == 0)
                uids.push_back(output.uid);
    for (const FormattedOutput& formatted : block.formatted)
        uids.push_back(formatted.uid);
    fuzz::Require(kit.PushOutputs(engine, kPushOutputsRequest, uids.data(), static_cast<uint32_t>(uids.size())) == kOk);
    fuzz::Require(kit.Start(engine) == kOk);
    fuzz::Require(sizes.allocated.size() == uids.size());
    kit.EndBatch(engine);
    kit.ReleaseEngineHandle(engine);
    kit.ReleaseEngineContext(context);
    g_Sizes = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    EvaluatorSettings settings;
    settings.sampleableFormats |= FormatBit(kFormatDXT1) | FormatBit(kFormatDXT5);
    auto kit = CreateEvaluatorKit(settings);
    std::string error;
    if (selector % 2 == 0)
    {
        GraphPackage package;
        if (!ReadGraphPackage(data, size, package, &error))
        {
            fuzz::Require(!error.empty() && package.nodes.empty() && package.outputs.empty());
            return 0;
        }
        const std::vector<uint8_t> rewritten = WriteGraphPackage(package);
        fuzz::Require(rewritten.size() == size && std::equal(rewritten.begin(), rewritten.end(), data));
        if (!Small(package))
            return 0;
        // Pushed twice: every input and output UID of the second push collides.
        LinkerContext* linker = nullptr;
        LinkerHandle* handle = nullptr;
        fuzz::Require(kit->InitLinkerContext(&linker, kLinkerVersion, kLinkerOptions) == kOk);
        fuzz::Require(kit->InitLinkerHandle(linker, &handle) == kOk);
        fuzz::Require(kit->PushAssembly(handle, data, size) == kOk);
        fuzz::Require(kit->PushAssembly(handle, data, size) == kOk);
        const void* linkedBytes = nullptr;
        size_t linkedSize = 0;
        fuzz::Require(kit->Link(handle, &linkedBytes, &linkedSize) == kOk);
        const auto* begin = static_cast<const uint8_t*>(linkedBytes);
        const std::vector<uint8_t> linked(begin, begin + linkedSize);
        LinkedBlock block;
        fuzz::Require(ReadLinkedBlock(linked.data(), linked.size(), block, &error));
        kit->ReleaseLinkerHandle(handle);
        kit->ReleaseLinkerContext(linker);
        Compute(*kit, linked, block);
        return 0;
    }
    LinkedBlock block;
    if (!ReadLinkedBlock(data, size, block, &error))
    {
        fuzz::Require(!error.empty() && block.graphs.empty() && block.formatted.empty());
        return 0;
    }
    const std::vector<uint8_t> rewritten = WriteLinkedBlock(block);
    fuzz::Require(rewritten.size() == size && std::equal(rewritten.begin(), rewritten.end(), data));
    for (const GraphPackage& graph : block.graphs)
        if (!Small(graph))
            return 0;
    Compute(*kit, std::vector<uint8_t>(data, data + size), block);
    return 0;
}
