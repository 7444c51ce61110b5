/*
 * Times two per-particle steps of the renderer, each against a plain reference. The billboard
 * benchmark writes vertices from a particle store and compares that with a memcpy of the same
 * number of bytes. The sorting benchmark orders a store by distance and compares that with
 * std::sort followed by a gather of the arrays. Both take their particles from one fill function
 * with a fixed seed, so they work on equal data.
 */
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr size_t kParticles = 100000;

// Particles scattered in front of the camera, each turned differently.
void FillStore(ParticleStore& store)
{
    store.Resize(kParticles);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
    for (size_t i = 0; i < kParticles; ++i)
    {
        // z falls between -110 and -10, so every particle has a negative z, which the keys in
        // SortByDistance build on.
        store.position[i] = Vector3f(spread(random), spread(random), -60.0f + spread(random));
        store.velocity[i] = Vector3f(0, 1, 0);
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.rotation[2][i] = float(i) * 0.001f;
        store.size[i] = 1.0f;
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = float(i % 100);
        store.invStartLifetime[i] = 1.0f;
    }
}

void ViewAlignedBillboards(benchmark::State& state)
{
    ParticleStore store;
    FillStore(store);
    ParticleRenderArrays arrays;
    arrays.Allocate(kParticles, false);
    // Colours and sizes are copied over once, before the timing, so the benchmark covers the
    // vertex writing alone.
    for (size_t i = 0; i < kParticles; ++i)
    {
        arrays.colors[i] = store.color[i];
        arrays.sizes[i] = store.size[i];
    }
    ParticleGeometryConstants constants;
    constants.maxSizeConstant = 1000.0f;
    constants.normalBend = 0.5f;
    constants.flatNormal = Vector3f(0, 0, 0.7f);
    ParticleRenderSettings settings;
    // Four vertices per particle, 400,000 in all, at the billboard stride. The memcpy moves as
    // many bytes, which makes it a measure of the bare memory traffic.
    const size_t bytes = kParticles * 4 * kBillboardVertexStride;
    // The vectors write their elements on construction, so the pages are already in place when the
    // timing starts.
    std::vector<uint8_t> out(bytes), source(bytes, 1), copy(bytes);
    CompareWithReference(
        state, {.ours = "FillBillboardVertices", .reference = "memcpy", .unitsPerRound = double(kParticles)},
        [&] {
            ParticleSystemRenderer::FillBillboardVertices(store, arrays, constants, settings, out.data());
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            std::memcpy(copy.data(), source.data(), bytes);
            benchmark::DoNotOptimize(copy.data());
        });
    arrays.Free();
}
BENCHMARK(ViewAlignedBillboards)->Unit(benchmark::kMillisecond);

// The reference: the same distance keys, std::sort of the (key, index) pairs, then every array the
// store holds gathered into its sorted order.
struct Gathered
{
    std::vector<Vector3f> position, velocity, animatedVelocity;
    std::vector<float> rotation, size, agePercent, invStartLifetime;
    std::vector<ColorRGBA32> color;
    std::vector<uint32_t> randomSeed;
};

void SortByDistance(benchmark::State& state)
{
    ParticleStore pristine;
    FillStore(pristine);
    ParticleStore store;
    store.Resize(kParticles);
    Gathered gathered;
    gathered.position.resize(kParticles);
    gathered.velocity.resize(kParticles);
    gathered.animatedVelocity.resize(kParticles);
    gathered.rotation.resize(kParticles);
    gathered.size.resize(kParticles);
    gathered.agePercent.resize(kParticles);
    gathered.invStartLifetime.resize(kParticles);
    gathered.color.resize(kParticles);
    gathered.randomSeed.resize(kParticles);
    std::vector<std::pair<uint32_t, uint32_t>> keys(kParticles);
    // With identity matrices the view depth of a particle is its own z, which is why the reference
    // can take its key straight from the position.
    const Matrix4x4f identity = Matrix4x4f::Identity();

    BenchmarkComparison comparison(state, {.ours = "SortParticles",
                                           .reference = "std_sort_gather",
                                           .unitsPerRound = double(kParticles)});
    for (auto _ : state)
    {
        // Refills the store from the unsorted particles before the clock starts. Without it, later
        // rounds would sort data that is already in order.
        store.AppendFrom(pristine, 0, false, false);
        comparison.TimeOurs([&] {
            SortParticles(identity, identity, store, kParticleSortByDistance);
            benchmark::DoNotOptimize(store.position.data());
        });
        comparison.TimeReference([&] {
            for (size_t i = 0; i < kParticles; ++i)
            {
                // Caps the key just below zero, so every key has its sign bit set and the bit
                // patterns compare in one direction.
                const float key = std::min(pristine.position[i].z, -1.1920929e-7f);
                uint32_t bits;
                // Among negative floats a larger magnitude gives larger bits: -60 is 0xC2700000
                // and -20 is 0xC1A00000. Sorting the bits in descending order thus puts the
                // farthest particle first.
                std::memcpy(&bits, &key, sizeof(bits));
                keys[i] = {bits, uint32_t(i)};
            }
            // Compares keys only, so particles at equal depth may come out in any order.
            std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (size_t i = 0; i < kParticles; ++i)
            {
                // Slot i takes its values from original index j. If keys[0].second is 5, particle
                // 5 moves to slot 0 in all nine arrays, which keeps its attributes together.
                const uint32_t j = keys[i].second;
                gathered.position[i] = pristine.position[j];
                gathered.velocity[i] = pristine.velocity[j];
                gathered.animatedVelocity[i] = pristine.animatedVelocity[j];
                gathered.rotation[i] = pristine.rotation[2][j];
                gathered.size[i] = pristine.size[j];
                gathered.color[i] = pristine.color[j];
                gathered.randomSeed[i] = pristine.randomSeed[j];
                gathered.agePercent[i] = pristine.agePercent[j];
                gathered.invStartLifetime[i] = pristine.invStartLifetime[j];
            }
            benchmark::DoNotOptimize(gathered.position.data());
        });
    }
    comparison.Report();
}
BENCHMARK(SortByDistance)->Unit(benchmark::kMillisecond);
} // namespace
