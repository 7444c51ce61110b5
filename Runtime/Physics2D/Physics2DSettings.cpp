/*
 * Holds the tuning of the 2D simulation and hands it on. Transfer moves the values to and from
 * storage, CheckConsistency brings them into ranges the solver can take, and InitializeAfterLoad
 * passes gravity to the world and the solver values to the kit's tuning record. Angles are kept in
 * degrees here and become radians on the way out. The layer matrix and the query flags are not
 * part of that push: they stay in this object and are read from it. The world lives outside the
 * object and may be absent, so its uses here test for null first.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Physics2D/Physics2DState.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinTuning = 0.0001f;
constexpr float kMaxTuning = 1000000.0f;

// A value that is not finite takes its default; a finite one is clamped.
void Repair(float& value, float fallback, float low, float high)
{
    // NaN compares false with both limits, so the clamp alone would let it through. With fallback
    // 0.2 and limits 0.0001 and 1000000, NaN and infinity both become 0.2, while -5 becomes
    // 0.0001.
    if (!std::isfinite(value))
        value = fallback;
    value = value < low ? low : (value > high ? high : value);
}

bool IsLayer(int layer)
{
    // A layer serves as a row index and as a shift count on a 32-bit value; outside this range the
    // first would leave the matrix and the second would be undefined.
    return layer >= 0 && layer < Physics2DSettings::kLayerCount;
}

void RecreateWorldAfterUnload()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // An unload can come while no settings object exists; the fallback is the same gravity that
    // ResetValues sets.
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, -9.81f);
    RecreateWorldIfEmpty(gravity.x, gravity.y);
}
} // namespace

Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetGlobalManager(kManagerPhysics2DSettings));
}

Physics2DSettings::Physics2DSettings(MemoryLabel label) : GlobalGameManager(label), m_LayerCollisionMatrix(kMemPhysics2D)
{
    m_LayerCollisionMatrix.resize(kLayerCount, 0xffffffffu);
}

void Physics2DSettings::InitializeClass()
{
    // The older name "m_DeleteStopsCallbacks" is in the rename registry's built-in table.
    GetGlobalCallbacks().sceneObjectsDestroyed.Register(&RecreateWorldAfterUnload);
    CreatePhysics2DState();
}

void Physics2DSettings::CleanupClass()
{
    // The hook goes before the state does, so an unload can no longer call into a state that is
    // being destroyed.
    GetGlobalCallbacks().sceneObjectsDestroyed.Unregister(&RecreateWorldAfterUnload);
    DestroyPhysics2DState();
}

// The same numbers stand as member initialisers in the header and as fallbacks in
// CheckConsistency, so a changed default has to be changed in all three. The layer matrix is left
// to ResetToDefaults.
void Physics2DSettings::ResetValues()
{
    m_Gravity = {0.0f, -9.81f};
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
}

void Physics2DSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    ResetValues();
    ApplyPhysics2DSettings();
    m_LayerCollisionMatrix.resize(kLayerCount, 0);
    // A matrix that already has its rows keeps their old bits through the resize, so the whole 128
    // bytes are overwritten; bytes of 0xff make each row 0xffffffff, which lets all layers
    // collide.
    std::memset(m_LayerCollisionMatrix.data(), 0xff, kLayerCount * sizeof(uint32_t));
}

void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Values that are not finite would reach the solver's asserts: they take their defaults.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = {0.0f, -9.81f};
    m_VelocityIterations = m_VelocityIterations < 1 ? 1 : m_VelocityIterations;
    m_PositionIterations = m_PositionIterations < 1 ? 1 : m_PositionIterations;
    Repair(m_VelocityThreshold, 1.0f, kMinTuning, kMaxTuning);
    Repair(m_MaxLinearCorrection, 0.2f, kMinTuning, kMaxTuning);
    Repair(m_MaxAngularCorrection, 8.0f, kMinTuning, kMaxTuning);
    Repair(m_MaxTranslationSpeed, 100.0f, kMinTuning, kMaxTuning);
    Repair(m_MaxRotationSpeed, 360.0f, kMinTuning, kMaxTuning);
    // This value becomes the kit's linear slop, and its upper limit is 1 instead of the general
    // maximum.
    Repair(m_MinPenetrationForPenalty, 0.01f, kMinTuning, 1.0f);
    Repair(m_BaumgarteScale, 0.2f, kMinTuning, kMaxTuning);
    Repair(m_BaumgarteTimeOfImpactScale, 0.75f, kMinTuning, kMaxTuning);
    Repair(m_TimeToSleep, 0.5f, kMinTuning, kMaxTuning);
    Repair(m_LinearSleepTolerance, 0.01f, kMinTuning, kMaxTuning);
    Repair(m_AngularSleepTolerance, 2.0f, kMinTuning, kMaxTuning);
    // The filter reads rows 0 ... 31: missing rows collide with everything.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xffffffffu);
}

template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    StoredVector2f<> gravity{&m_Gravity};
    transfer.Transfer(gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    // Version 1 data holds these two flags under their older names. Reading them by the new names
    // would miss the stored values.
    if (transfer.IsVersion(1))
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The flags before this take single bytes, so the stream is padded before the 32-bit matrix
    // rows.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Physics2DSettings)

void Physics2DSettings::ApplyPhysics2DSettings() const
{
    // Starts from the kit's current record, so a tuning field that is not assigned below keeps its
    // value.
    PhysicsKit2D::Tuning tuning = PhysicsKit2D::GetTuning();
    tuning.velocityIterations = m_VelocityIterations;
    tuning.positionIterations = m_PositionIterations;
    tuning.linearSlop = m_MinPenetrationForPenalty;
    tuning.velocityThreshold = m_VelocityThreshold;
    tuning.maxLinearCorrection = m_MaxLinearCorrection;
    tuning.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    tuning.maxTranslation = m_MaxTranslationSpeed;
    tuning.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    // The limit and its square must come from the same radian value: 360 degrees gives about
    // 6.283, and squared about 39.48.
    const float maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    tuning.maxRotation = maxRotation;
    tuning.maxRotationSquared = maxRotation * maxRotation;
    tuning.baumgarte = m_BaumgarteScale;
    tuning.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    tuning.timeToSleep = m_TimeToSleep;
    tuning.linearSleepTolerance = m_LinearSleepTolerance;
    tuning.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
    PhysicsKit2D::SetTuning(tuning);
    // The kit-wide record is set even when there is no world; an existing world is also told to
    // take it over.
    if (PhysicsKit2D::World* world = GetPhysics2DWorld())
        PhysicsKit2D::ApplyTuning(*world);
}

void Physics2DSettings::WakeBodiesForGravity() const
{
    // A sleeping body would not notice that gravity changed. Bodies that gravity cannot move stay
    // asleep: non-dynamic ones, those with a gravity scale of 0, and all of them when gravity
    // itself is zero.
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (world == nullptr || (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f))
        return;
    for (PhysicsKit2D::Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == PhysicsKit2D::kDynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
            body->SetAwake(true);
    }
}

void Physics2DSettings::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    if (PhysicsKit2D::World* world = GetPhysics2DWorld())
        world->SetGravity({m_Gravity.x, m_Gravity.y});
    WakeBodiesForGravity();
    ApplyPhysics2DSettings();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
    {
        MIREL_LOG_ERROR("Invalid gravity: it must be finite.");
        return;
    }
    // Setting the same gravity again must not wake a resting scene.
    if (gravity == m_Gravity)
        return;
    m_Gravity = gravity;
    if (PhysicsKit2D::World* world = GetPhysics2DWorld())
        world->SetGravity({gravity.x, gravity.y});
    WakeBodiesForGravity();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        MIREL_LOG_ERROR("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    // Reads layer1's row alone, so both argument orders agree as long as the matrix is symmetric;
    // IgnoreLayerCollision keeps it so by writing both rows. A set bit means the pair collides,
    // hence the test for zero.
    return (m_LayerCollisionMatrix[size_t(layer1)] & (1u << uint32_t(layer2))) == 0;
}

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        MIREL_LOG_ERROR("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return;
    }
    const uint32_t bit2 = 1u << uint32_t(layer2);
    const uint32_t bit1 = 1u << uint32_t(layer1);
    // Ignoring layers 3 and 5 clears bit 5 (0x20) in row 3 and bit 3 (0x08) in row 5. For equal
    // layers both references name the same row and the second write repeats the first, which does
    // no harm.
    uint32_t& row1 = m_LayerCollisionMatrix[size_t(layer1)];
    uint32_t& row2 = m_LayerCollisionMatrix[size_t(layer2)];
    row1 = ignore ? row1 & ~bit2 : row1 | bit2;
    row2 = ignore ? row2 & ~bit1 : row2 | bit1;
}
