// Reads the input as the stored form of a particle system's shape module in native and in
// byte-swapped order. Whatever was read must come out of the module's clamps within them, place
// particles on every shape and grow a bounding box without fault and, when the read was not
// flagged, write bytes that read back to the same bytes.
#include "Fuzz/Runtime/ParticleSystem/ParticleValueRead.h"
#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
void Exercise(ShapeModule& shape)
{
    shape.CheckConsistency();
    fuzz::Require(shape.type >= ShapeModule::kSphere && shape.type <= ShapeModule::kSkinnedMeshRenderer);
    fuzz::Require(shape.placementMode >= ShapeModule::kVertex && shape.placementMode <= ShapeModule::kTriangle);
    fuzz::Require(shape.angle >= 0.0f && shape.angle <= 90.0f);
    fuzz::Require(shape.radius >= 0.01f);
    fuzz::Require(shape.length >= 0.0f && shape.boxX >= 0.0f && shape.boxY >= 0.0f && shape.boxZ >= 0.0f);
    fuzz::Require(shape.arc >= 0.0f && shape.arc <= 360.0f);

    ParticleSystemMainParameters main;
    ParticleSystemPlayState state;
    ParticleStore store;
    store.EnableAxisOfRotation();
    fuzz::Require(store.Resize(8));
    for (size_t i = 0; i < 8; ++i)
    {
        store.position[i] = Vector3f(0, 0, 0);
        store.velocity[i] = Vector3f(0, 0, 1);
        store.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
    Matrix4x4f emission;
    emission.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(2, 1, 0.5f));
    shape.Start(main, state, store, emission, 0, true);
    fuzz::Require(store.GetParticleCount() == 8);
    Vector3f boxMin, boxMax;
    shape.CalculateBounds(boxMin, boxMax, Vector3f(1, 1, 1), 0.5f, 2.0f);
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
    fuzz::CheckParticleValueRead<false, ShapeModule>(input, Exercise);
    fuzz::CheckParticleValueRead<true, ShapeModule>(input, Exercise);
    return 0;
}
