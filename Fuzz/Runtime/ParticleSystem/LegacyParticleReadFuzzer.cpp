// Reads the input as the stored data of the older particle animator or renderer (the first byte's
// low bit picks which) in the kind the next byte picks (native, byte-swapped or converting through
// the class's own type tree). What was read must write and read back to the same bytes; the
// animator's damping must lie in [0, 1] and it must animate a few particles; the renderer's
// repairs must leave a sheet of at most 64 × 64 tiles, and its quads must stay within the four
// vertices per particle in every mode, its frames within the sheet.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"

#include <cstdint>
#include <cstring>

namespace
{
fuzz::StoredObjectReader<ParticleAnimator>* s_Animators = nullptr;
fuzz::StoredObjectReader<ParticleRenderer>* s_Renderers = nullptr;

LegacyParticleArray SomeParticles()
{
    LegacyParticleArray particles;
    const float lifetimes[] = {0.05f, 1.0f, 0.0f, 3.0f};
    for (size_t i = 0; i < std::size(lifetimes); ++i)
    {
        LegacyParticle p{};
        p.position = Vector3f(float(i), 1.0f, -5.0f);
        p.velocity = Vector3f(1.0f, float(i) - 1.0f, 0.0f);
        p.size = 0.5f;
        p.rotation = float(i) * 0.5f;
        p.remainingLifetime = lifetimes[i];
        p.startLifetime = lifetimes[i] > 0.0f ? lifetimes[i] * 2.0f : 0.0f;
        particles.push_back(p);
    }
    return particles;
}

void CheckAnimator(ParticleAnimator& animator)
{
    fuzz::Require(animator.damping >= 0.0f && animator.damping <= 1.0f);
    fuzz::Require(animator.GetAutodestructState() >= 0 && animator.GetAutodestructState() <= 1);
    LegacyParticleArray particles = SomeParticles();
    LegacyEmitterState state;
    state.maxParticleSize = 0.5f;
    state.maxLifetime = 3.0f;
    animator.Update(particles, state, 0.1f);
    fuzz::Require(particles.size() <= 4);
}

void CheckRenderer(ParticleRenderer& renderer)
{
    renderer.CheckConsistency();
    renderer.BuildTileTable();
    fuzz::Require(renderer.GetTiles().size() <= 64 * 64);
    fuzz::Require(renderer.xTile >= 1 && renderer.yTile >= 1);
    for (const LegacyParticle& p : SomeParticles())
        fuzz::Require(renderer.GetTiles().empty() || renderer.FrameOf(p) < renderer.GetTiles().size());
    LegacyQuadSetup setup;
    setup.sizeLimit = renderer.maxParticleSize * 10.0f;
    setup.farClip = 100.0f;
    const int32_t stored = renderer.stretchParticles;
    for (int32_t mode : {stored, 0, 1, 2, 3, 4, 5})
    {
        renderer.stretchParticles = mode;
        LegacyParticleArray particles = SomeParticles();
        LegacyParticleVertex vertices[4 * 4 + 1];
        std::memset(static_cast<void*>(&vertices[16]), 0xA5, sizeof(vertices[16]));
        const uint32_t quads = renderer.WriteQuads(particles, setup, vertices);
        fuzz::Require(quads <= 4);
        const uint8_t* guard = reinterpret_cast<const uint8_t*>(&vertices[16]);
        for (size_t b = 0; b < sizeof(vertices[16]); ++b)
            fuzz::Require(guard[b] == 0xA5);
    }
    renderer.stretchParticles = stored;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    s_Animators = new fuzz::StoredObjectReader<ParticleAnimator>();
    s_Renderers = new fuzz::StoredObjectReader<ParticleRenderer>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t which = 0;
    if (!fuzz::TakeLeading(data, size, which))
        return 0;
    if ((which & 1) == 0)
    {
        if (ParticleAnimator* animator = s_Animators->Read(data, size))
        {
            s_Animators->RequireRewritesSame();
            CheckAnimator(*animator);
        }
    }
    else if (ParticleRenderer* renderer = s_Renderers->Read(data, size))
    {
        s_Renderers->RequireRewritesSame();
        CheckRenderer(*renderer);
    }
    return 0;
}
