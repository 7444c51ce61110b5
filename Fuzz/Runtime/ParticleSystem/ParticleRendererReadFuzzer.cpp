// Reads the input as a particle renderer's stored form in native and in byte-swapped order.
// Whatever was read must come out of the renderer's repairs with its sizes and normal direction in
// range, write one particle's billboard into exactly its four vertices in any render mode and,
// when the read was not flagged, write bytes that read back to the same bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Fuzz/FuzzTarget.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <cstdint>
#include <cstring>

namespace
{
// One particle in front of an identity camera, written with the read settings; a guard vertex
// after the four must stay untouched.
void DrawOne(const ParticleSystemRenderer& renderer)
{
    ParticleRenderSettings settings = renderer.GetSettings();
    std::memset(settings.meshes, 0, sizeof(settings.meshes));
    ParticleStore store;
    fuzz::Require(store.Resize(1));
    store.position[0] = Vector3f(0, 0, -5);
    store.velocity[0] = Vector3f(1, 0, 0);
    store.animatedVelocity[0] = Vector3f(0, 0, 0);
    store.rotation[2][0] = 0.5f;
    ParticleRenderArrays arrays;
    fuzz::Require(arrays.Allocate(1, false));
    arrays.colors[0] = ColorRGBA32(255, 255, 255, 255);
    arrays.sizes[0] = 1.0f;
    ParticleGeometryConstants constants;
    constants.maxSizeSlope = settings.maxParticleSize * -0.01f;
    constants.minSizeSlope = settings.minParticleSize * -0.01f;
    uint8_t vertices[5 * kBillboardVertexStride];
    std::memset(vertices, 0xA5, sizeof(vertices));
    ParticleSystemRenderer::FillBillboardVertices(store, arrays, constants, settings, vertices);
    for (size_t i = 4 * kBillboardVertexStride; i < sizeof(vertices); ++i)
        fuzz::Require(vertices[i] == 0xA5);
    arrays.Free();
}

template <bool kSwap>
void CheckRead(const dynamic_array<uint8_t>& input)
{
    ParticleSystemRenderer renderer(kMemBaseObject);
    const bool read = fuzz::ReadStoredBinary<kSwap>(renderer, input);
    renderer.CheckConsistency();
    const ParticleRenderSettings& s = renderer.GetSettings();
    fuzz::Require(s.minParticleSize >= 0.0f);
    fuzz::Require(s.maxParticleSize >= s.minParticleSize || s.maxParticleSize != s.maxParticleSize);
    fuzz::Require(s.normalDirection >= 0.0f && s.normalDirection <= 1.0f);
    // No mesh is loaded: none resolves.
    renderer.ResolveMeshes();
    for (int slot = 0; slot < 4; ++slot)
        fuzz::Require(renderer.GetResolvedMesh(slot) == nullptr);
    DrawOne(renderer);
    if (!read)
        return;
    ParticleSystemRenderer again(kMemBaseObject);
    fuzz::RequireRewritesSame(renderer, again);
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
    CheckRead<false>(input);
    CheckRead<true>(input);
    return 0;
}
