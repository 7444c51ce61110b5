#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The 2D physics settings: gravity, solver iterations and tuning values, the query and callback
// flags and the 32 x 32 layer collision matrix, read by every part of the 2D physics.

// The 2D physics material the settings name as their default; no such class exists yet, the
// reference is only stored.
struct PhysicsMaterial2D
{
    static const char* GetClassStringStatic() { return "PhysicsMaterial2D"; }
};

// Global manager slot 16. Its class set-up creates the 2D physics state with its world and its
// clean-up destroys it. Loading clamps the values into their ranges and refuses values that are
// not finite (the defaults stay); InitializeAfterLoad pushes gravity and the tuning values into the
// world and the kit. Main thread only.
class Physics2DSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, 19)

public:
    static constexpr int kLayerCount = 32;

    explicit Physics2DSettings(MemoryLabel label);

    // Registers the after-unload hook and creates the 2D physics state; once, at class set-up.
    static void InitializeClass();
    static void CleanupClass();

    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Pushes the tuning values into the kit.
    void ApplyPhysics2DSettings() const;

    // True when the two layers do not collide. Layers outside 0 ... 31 are logged and answer false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    // Both ways round; layers outside 0 ... 31 are logged and change nothing.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);

    const Vector2f& GetGravity() const { return m_Gravity; }
    // A gravity that is not finite is logged and refused; a new one wakes the sleeping bodies.
    void SetGravity(const Vector2f& gravity);
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetMinPenetrationForPenalty() const { return m_MinPenetrationForPenalty; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesStartInColliders(bool start) { m_QueriesStartInColliders = start; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    void SetChangeStopsCallbacks(bool stops) { m_ChangeStopsCallbacks = stops; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }

private:
    void ResetValues();
    void WakeBodiesForGravity() const;

    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity{0.0f, -9.81f};
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
};

// The settings in slot 16, or null before the global managers load.
Physics2DSettings* GetPhysics2DSettings();
