#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <vector>

namespace
{
constexpr int kVariants = 64;

// A pass's repeated variant requests: 64 variants (every combination of six keywords from the
// argument on), each requested once per round, answered from the cache, against the scan that a
// miss runs over the same 64 variants. The cache hashes the first word by multiplying, so sets
// that differ only in keywords 26 and up share a bucket and probe along one run: argument 40
// shows that case, argument 0 the built-in keywords.
void CachedVariantLookups(benchmark::State& state)
{
    // The null device takes every variant without a device program.
    RecordingGfxDevice device(kGfxRendererNull);
    device.recording = false;
    SetGfxDevice(&device);
    std::vector<int32_t> propertyIds;
    Corvan::Program* program = MIREL_NEW(Corvan::Program, kMemShader, kVariants, Corvan::kShaderStageFragment);
    std::vector<ShaderKeywordSet> requests;
    for (int variant = 0; variant < kVariants; ++variant)
    {
        ShaderKeywordSet keywords;
        for (int bit = 0; bit < 6; ++bit)
        {
            if ((variant >> bit) & 1)
                keywords.Enable(int32_t(state.range(0)) + bit);
        }
        Corvan::SubProgram* sub =
            MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst, std::vector<uint8_t>(), &propertyIds);
        sub->SetKeywords(keywords);
        program->AddSubProgram(sub);
        requests.push_back(keywords);
    }
    const std::vector<ShaderKeywordSet> unsupported;
    ShaderKeywordSet chosen;
    int32_t status = 0;
    for (const ShaderKeywordSet& request : requests)
        program->GetSubProgram(nullptr, nullptr, request, chosen, status);

    CompareWithReference(
        state,
        {.ours = "GetSubProgram", .reference = "FindBestVariant", .unitsPerRound = double(kVariants)},
        [&] {
            for (const ShaderKeywordSet& request : requests)
                benchmark::DoNotOptimize(program->GetSubProgram(nullptr, nullptr, request, chosen, status));
        },
        [&] {
            for (const ShaderKeywordSet& request : requests)
                benchmark::DoNotOptimize(
                    Corvan::Program::FindBestVariant(request, program->GetVariantKeywords(), unsupported));
        });
    program->Release();
    SetGfxDevice(nullptr);
}
BENCHMARK(CachedVariantLookups)->Arg(0)->Arg(40);

} // namespace
