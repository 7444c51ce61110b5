#pragma once

// What the two 2D physics read targets share: the engine with the 2D settings in their slot (as
// after the global managers load; the class set-up made the world), the read of an input as stored
// settings or a stored body in one byte order and through the class's own tree by the converting
// read, set up as loading does, and the checks of what was read. Whatever the bytes, the settings keep
// their ranges (32 matrix rows, at least one iteration of each kind, finite gravity and positive
// finite tuning values) and a body reaches the kit with finite values in its ranges.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Runtime/Dynamics/StoredTree.h"
#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <cmath>
#include <cstdint>

namespace physics2d_fuzz
{
inline bool Finite(float value)
{
    return std::isfinite(value);
}

inline void Check(const Physics2DSettings& settings)
{
    fuzz::Require(settings.GetLayerCollisionMatrix().size() == Physics2DSettings::kLayerCount);
    fuzz::Require(settings.GetVelocityIterations() >= 1 && settings.GetPositionIterations() >= 1);
    fuzz::Require(Finite(settings.GetGravity().x) && Finite(settings.GetGravity().y));
    for (float value : {settings.GetVelocityThreshold(), settings.GetMaxLinearCorrection(),
                        settings.GetMaxAngularCorrection(), settings.GetMaxTranslationSpeed(),
                        settings.GetMaxRotationSpeed(), settings.GetMinPenetrationForPenalty(),
                        settings.GetBaumgarteScale(), settings.GetBaumgarteTimeOfImpactScale(),
                        settings.GetTimeToSleep(), settings.GetLinearSleepTolerance(),
                        settings.GetAngularSleepTolerance()})
        fuzz::Require(Finite(value) && value > 0.0f);
    for (int a = 0; a < Physics2DSettings::kLayerCount; a += 7)
        (void)settings.GetIgnoreLayerCollision(a, Physics2DSettings::kLayerCount - 1 - a);
}

inline void Check(const Rigidbody2D& body)
{
    fuzz::Require(Finite(body.GetMass()) && body.GetMass() >= Rigidbody2D::kMinMass &&
                  body.GetMass() <= Rigidbody2D::kMaxValue);
    fuzz::Require(Finite(body.GetLinearDrag()) && body.GetLinearDrag() >= 0.0f);
    fuzz::Require(Finite(body.GetAngularDrag()) && body.GetAngularDrag() >= 0.0f);
    fuzz::Require(Finite(body.GetGravityScale()));
    fuzz::Require(body.GetInterpolation() <= 2 && body.GetSleepingMode() <= 2 && body.GetCollisionDetection() <= 1);
    const PhysicsKit2D::Body* kit = body.GetBody();
    fuzz::Require(kit != nullptr);
    fuzz::Require(Finite(kit->GetMass()) && kit->GetMass() >= 0.0f);
    fuzz::Require(Finite(kit->GetGravityScale()) && Finite(kit->GetLinearDamping()) && Finite(kit->GetAngularDamping()));
    fuzz::Require(Finite(kit->GetPosition().x) && Finite(kit->GetPosition().y) && Finite(kit->GetAngle()));
}

inline void ReadSettings(const dynamic_array<uint8_t>& input, bool swapped)
{
    const TypeTree tree = StoredTreeOf<Physics2DSettings, Physics2DSettings>(false);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        Physics2DSettings settings(kMemDefault);
        fuzz::ReadStored(settings, input, kind, tree);
        settings.CheckConsistency();
        settings.InitializeAfterLoad(3);
        Check(settings);
    }
}

inline void ReadBody(const dynamic_array<uint8_t>& input, bool swapped)
{
    const TypeTree tree = StoredTreeOf<Rigidbody2D, Rigidbody2D>(false);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        GameObject& gameObject = CreateGameObject("fuzz", "Transform", nullptr);
        if (Rigidbody2D* body = ReadOntoComponent<Rigidbody2D>(input, kind, tree, gameObject))
            Check(*body);
        DestroyObjectHighLevel(&gameObject);
    }
}

// For LLVMFuzzerInitialize.
inline void StartPhysics2DForFuzzing(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    // The settings in their slot, as after the global managers load; the class set-up made the world.
    auto* settings = static_cast<Physics2DSettings*>(
        ProduceObject(Physics2DSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(settings != nullptr);
    SetGlobalManager(kManagerPhysics2DSettings, settings);
    settings->InitializeAfterLoad(0);
    fuzz::Require(GetPhysics2DWorld() != nullptr);
}
} // namespace physics2d_fuzz

