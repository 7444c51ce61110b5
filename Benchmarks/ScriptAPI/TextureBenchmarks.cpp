// Texture2D.GetPixels32 from script on a readable 1024 x 1024 ARGB32 texture: the call makes one
// managed array of the pixel count and fills it in one pass over the level, each texel's bytes
// reordered from ARGB to the script colour's RGBA. The reference is one managed array of that size
// plus a memcpy of the level's 4 MiB into it, made in the same round.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Textures/Texture2D.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace
{
constexpr int32_t kEdge = 1024;
constexpr int32_t kTexels = kEdge * kEdge;
constexpr size_t kLevelBytes = size_t(kTexels) * 4;

using GetPixels32Call = ScriptingArray*(ManagedObject*, int32_t);

struct Fixture
{
    Texture2D* native = nullptr;
    ManagedObject* twin = nullptr;
    const uint8_t* level = nullptr;
    GetPixels32Call* getPixels32 = nullptr;
    RuntimeClass* color32 = nullptr;
};

Fixture& GetFixture()
{
    static Fixture fixture = [] {
        StartScriptAPIBenchmarkProcess("Texture Benchmarks");
        Fixture f;
        f.native = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        f.native->ResetToDefaults();
        ImageBuffer view;
        if (f.native->Resize(kEdge, kEdge, kTexFormatARGB32, 0, 1, -1, nullptr) &&
            f.native->GetWritableImage(view, 0, 0))
        {
            for (int32_t y = 0; y < kEdge; ++y)
                for (int32_t x = 0; x < kEdge * 4; ++x)
                    view.GetRowPtr(y)[x] = uint8_t(x * 7 + y);
            f.level = view.GetRowPtr(0);
        }
        f.twin = ObjectToScriptingObject(f.native);
        f.getPixels32 = ResolveInternalCall<GetPixels32Call>("MirelEngine.Texture2D::GetPixels32(System.Int32)");
        f.color32 = GetCommonScriptingClasses().color32;
        return f;
    }();
    return fixture;
}

// The call answers the level's texels in script order.
bool Ready(benchmark::State& state, Fixture& f)
{
    ScriptingArray* colours =
        f.level != nullptr && f.twin != nullptr && f.getPixels32 != nullptr ? f.getPixels32(f.twin, 0) : nullptr;
    if (colours == nullptr || GetScriptingArrayLength(colours) != kTexels)
    {
        state.SkipWithError("the texture does not answer its pixels");
        return false;
    }
    const auto* first = static_cast<const ColorRGBA32*>(ScriptingArrayElementPtr(colours, 0, 4));
    if (first->a != f.level[0] || first->r != f.level[1] || first->b != f.level[3])
    {
        state.SkipWithError("the pixels are not the texture's");
        return false;
    }
    return true;
}

void BM_Texture2DGetPixels32(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (!Ready(state, f))
        return;
    CompareWithReference(
        state,
        {.ours = "GetPixels32",
         .reference = "array_and_memcpy",
         .unitsPerRound = double(kLevelBytes),
         .unit = BenchmarkUnit::kGigabytesPerSecond},
        [&f] { benchmark::DoNotOptimize(f.getPixels32(f.twin, 0)); },
        [&f] {
            ScriptingArray* copy = ScriptingArrayNew(f.color32, 4, kTexels);
            std::memcpy(ScriptingArrayElementPtr(copy, 0, 4), f.level, kLevelBytes);
            benchmark::DoNotOptimize(copy);
        });
}
BENCHMARK(BM_Texture2DGetPixels32);
} // namespace
