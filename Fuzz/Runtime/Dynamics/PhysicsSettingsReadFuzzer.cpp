// Reads the input as the stored data of the physics settings or of a physic material (first byte:
// bit 0 picks the material, bit 1 the byte-swapped read, bit 2 the converting read through the
// older layout: the settings with "m_BounceTreshold" and "m_RaycastsHitTrigger" at version 1, the
// material with "bouncyness"), then sets each result up as loading does. Whatever the bytes, the
// settings keep their ranges (32 matrix rows, 1 ... 100 solver iterations, a positive contact
// offset) and the kit gets a material it accepts.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Platform/PhysicsKit/Physics.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Runtime/Dynamics/OldPhysicsLayouts.h"

#include <cmath>
#include <cstdint>

namespace
{
void Check(const PhysicsManager& settings)
{
    fuzz::Require(settings.GetLayerCollisionMatrix().size() == 32);
    fuzz::Require(settings.GetSolverIterationCount() >= 1 && settings.GetSolverIterationCount() <= 100);
    fuzz::Require(settings.GetDefaultContactOffset() > 0.0f && std::isfinite(settings.GetDefaultContactOffset()));
    for (int a = 0; a < 32; a += 7)
        (void)settings.GetIgnoreLayerCollision(a, 31 - a);
}

void Check(const PhysicMaterial& material)
{
    const PhysicsKit::Material* kit = material.GetMaterial();
    fuzz::Require(kit != nullptr);
    fuzz::Require(kit->getRestitution() >= 0.0f && kit->getRestitution() <= 1.0f);
    fuzz::Require(kit->getStaticFriction() >= 0.0f && kit->getDynamicFriction() >= 0.0f);
    fuzz::Require(kit->getFrictionCombineMode() >= PhysicsKit::kCombineAverage &&
                  kit->getFrictionCombineMode() <= PhysicsKit::kCombineMax);
}

template <class T, class Old>
void ReadAll(const uint8_t* data, size_t size, bool swapped, bool old)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    const TypeTree tree = StoredTreeOf<T, Old>(old);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        T object(kMemDefault);
        fuzz::ReadStored(object, input, kind, tree);
        object.CheckConsistency();
        object.InitializeAfterLoad(3);
        Check(object);
        object.CleanupBeforeDestroy();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    fuzz::Require(GetPhysics() != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool swapped = (selector & 2) != 0;
    const bool old = (selector & 4) != 0;
    if ((selector & 1) != 0)
        ReadAll<PhysicMaterial, OldPhysicMaterial>(data, size, swapped, old);
    else
        ReadAll<PhysicsManager, OldPhysicsManager>(data, size, swapped, old);
    return 0;
}
