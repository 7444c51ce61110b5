/*
 * Times one update of 100,000 particles in the engine's ParticleSystem against hand-written loops
 * over plain arrays. FillStore writes the starting state straight into the system's store, and
 * ParticleStep gives the plain arrays the same velocities and lifetimes before timing starts.
 * Neither side is reset between rounds, so positions and ages carry over from one round to the
 * next.
 */
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <vector>

namespace
{
constexpr size_t kParticles = 100000;
constexpr float kStep = 0.02f;

void FillStore(ParticleStore& store)
{
    // The loop indexes every array directly, so the store needs its full size before the first
    // write.
    store.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        store.position[i] = Vector3f(float(i), 0, 0);
        store.velocity[i] = Vector3f(0, 2, 0);
        store.animatedVelocity[i] = Vector3f(0, 0, 0);
        store.rotation[2][i] = 0.0f;
        store.size[i] = 1.0f;
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = 0.0f;
        store.invStartLifetime[i] = 1e-9f; // nobody dies within the run
    }
}

struct PlainParticles
{
    std::vector<Vector3f> position, velocity, animatedVelocity;
    std::vector<float> agePercent, invStartLifetime;
};

void ParticleStep(benchmark::State& state)
{
    ParticleSystem system(kMemParticles);
    FillStore(system.GetStore());
    PlainParticles plain;
    plain.position.assign(kParticles, Vector3f(0, 0, 0));
    plain.velocity.assign(kParticles, Vector3f(0, 2, 0));
    plain.animatedVelocity.assign(kParticles, Vector3f(0, 0, 0));
    plain.agePercent.assign(kParticles, 0.0f);
    plain.invStartLifetime.assign(kParticles, 1e-9f);

    CompareWithReference(
        state, {.ours = "UpdateParticles", .reference = "plain_loop", .unitsPerRound = double(kParticles)},
        [&] {
            system.UpdateParticles(0, kStep);
            benchmark::DoNotOptimize(system.GetStore().position.data());
        },
        [&] {
            // The count of a live store is known at run time only, as it is to the system.
            const size_t count = plain.position.size();
            for (size_t i = 0; i < count; ++i)
                plain.animatedVelocity[i] = Vector3f(0, 0, 0);
            // With these values one step adds 0.02 * 100 * 1e-9 = 2e-9 to each age.
            for (size_t i = 0; i < count; ++i)
                plain.agePercent[i] += kStep * 100.0f * plain.invStartLifetime[i];
            // animatedVelocity was cleared two loops earlier, so y moves by (2 + 0) * 0.02 = 0.04
            // a step while x and z stay put.
            for (size_t i = 0; i < count; ++i)
            {
                plain.position[i].x += (plain.velocity[i].x + plain.animatedVelocity[i].x) * kStep;
                plain.position[i].y += (plain.velocity[i].y + plain.animatedVelocity[i].y) * kStep;
                plain.position[i].z += (plain.velocity[i].z + plain.animatedVelocity[i].z) * kStep;
            }
            // Passing the pointer out keeps the compiler from dropping the position writes as
            // unused.
            benchmark::DoNotOptimize(plain.position.data());
        });
}
BENCHMARK(ParticleStep);
} // namespace
