/*
 * Measures how long PrepareValues takes to fill a parameter stream from a material, compared with
 * binary searches over sorted arrays. The setup feeds each name and value to three places: the
 * program's parameter list, the material sheet and the reference array. The parameters are then
 * indexed and the reference arrays sorted, and only after that are the ids copied out in list
 * order for the reference to walk. Both timed sides reuse their output buffers from round to
 * round.
 */
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kValues = 32;
constexpr int kTextures = 8;

// One program's values resolved into its stream before a draw: 32 values (floats, vectors, two
// matrices) and 8 textures, all on the material, against a hand-written loop that finds the same
// ids in one sorted array and copies the same bytes.
void PrepareProgramValues(benchmark::State& state)
{
    // Runs before the first GetPropertyID call below.
    InitShaderPropertyNames();
    GpuProgramParameters parameters;
    ShaderPropertySheet material(kMemMaterial);
    // A value with its id and ready-made bytes. The buffer fits the largest case, a 64-byte
    // matrix, and size says how much of it to copy.
    struct Stored
    {
        int32_t id;
        uint8_t bytes[64];
        uint32_t size;
    };
    std::vector<Stored> sorted;
    for (int i = 0; i < kValues; ++i)
    {
        const std::string name = "_BenchValue" + std::to_string(i);
        const int32_t id = GetPropertyID(name.c_str());
        Stored stored{id, {}, 16};
        // Indices 0 and 1 are matrices, 2 to 7 single floats and 8 to 31 four-component vectors.
        if (i < 2)
        {
            parameters.AddMatrixParam(i, 0, name.c_str(), 4, 4, -1, nullptr);
            Matrix4x4f m = Matrix4x4f::Identity();
            m[12] = float(i);
            material.SetMatrix(id, m);
            std::memcpy(stored.bytes, m.GetPtr(), 64);
            stored.size = 64;
        }
        else if (i < 8)
        {
            parameters.AddValueParam(i, 0, 1, name.c_str(), -1, nullptr);
            material.SetFloat(id, false, float(i));
            // A float fills a whole 16-byte slot in the reference, so i = 5 is stored as 5, 0, 0,
            // 0.
            const float f[4] = {float(i), 0, 0, 0};
            std::memcpy(stored.bytes, f, 16);
        }
        else
        {
            parameters.AddValueParam(i, 0, 4, name.c_str(), -1, nullptr);
            const ShaderVector4 v{float(i), 1, 2, 3};
            material.SetVector(id, v, false);
            std::memcpy(stored.bytes, &v, 16);
        }
        sorted.push_back(stored);
    }
    std::vector<std::pair<int32_t, int32_t>> textures;
    for (int i = 0; i < kTextures; ++i)
    {
        const std::string name = "_BenchTex" + std::to_string(i);
        parameters.AddTextureParam(i, i, name.c_str(), 2, nullptr);
        material.SetTextureId(GetPropertyID(name.c_str()), 100 + i, 2);
        textures.push_back({GetPropertyID(name.c_str()), 100 + i});
    }
    parameters.EnsureIndex();
    // The lower_bound searches in the timed loop need both arrays in ascending id order.
    std::sort(sorted.begin(), sorted.end(), [](const Stored& a, const Stored& b) { return a.id < b.id; });
    std::sort(textures.begin(), textures.end());
    // The reference walks the parameters in the list order the index left.
    std::vector<int32_t> valueIDs, textureIDs;
    for (const GpuProgramValueParam& param : parameters.GetValueParams())
        valueIDs.push_back(param.nameID);
    for (const GpuProgramTextureParam& param : parameters.GetTextureParams())
        textureIDs.push_back(param.nameID);

    GpuProgramParamsStream ours;
    // One round writes 844 bytes: 608 of values, 128 of value indices, 96 for textures and 12 for
    // the two -1 marks and the texture count. More or larger values must still fit in 4096, as the
    // loop does no bounds check.
    std::vector<uint8_t> reference(4096);
    CompareWithReference(
        state, {.ours = "PrepareValues", .reference = "sorted_array", .unitsPerRound = 1, .roundsPerIteration = 64},
        [&] {
            // Starts each round with an empty stream, so output does not pile up across rounds.
            ours.Clear();
            bool missing = false;
            PrepareValues(parameters, &material, nullptr, ours, nullptr, missing);
            benchmark::DoNotOptimize(ours.Data());
        },
        [&] {
            uint8_t* out = reference.data();
            auto put = [&](int32_t value) {
                std::memcpy(out, &value, 4);
                out += 4;
            };
            for (size_t i = 0; i < valueIDs.size(); ++i)
            {
                // The result is used without an end test, which relies on every parameter id also
                // being in the sorted array.
                const auto at = std::lower_bound(sorted.begin(), sorted.end(), valueIDs[i],
                                                 [](const Stored& s, int32_t id) { return s.id < id; });
                put(int32_t(i));
                std::memcpy(out, at->bytes, at->size);
                out += at->size;
            }
            put(-1);
            put(kTextures);
            for (size_t i = 0; i < textureIDs.size(); ++i)
            {
                // Pairs compare by id first, then by the second number. Searching with 0 lands on
                // the entry itself, since the stored numbers run from 100 to 107.
                const auto at = std::lower_bound(textures.begin(), textures.end(), std::make_pair(textureIDs[i], 0));
                put(int32_t(i));
                put(int32_t(i));
                put(at->second);
            }
            put(-1);
            benchmark::DoNotOptimize(reference.data());
        });
}
BENCHMARK(PrepareProgramValues);
} // namespace
