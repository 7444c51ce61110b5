#pragma once

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"

#include <cstdint>

// The older particle emitters: their particles, the emitter base, its world collider and the per-frame update.

class GameObject;

// One particle of the older emitter, animator and renderer trio.
struct LegacyParticle
{
    Vector3f position;          // world space or the game object's space, as the emitter simulates
    Vector3f velocity;          // units per second, same space
    float size;                 // edge length of the drawn quad
    float rotation;             // radians
    float rotationSpeed;        // radians per second
    float remainingLifetime;    // seconds; removed at 0
    float startLifetime;        // seconds at birth
    ColorRGBA32 color;
};

// What an emitter hands its animator, collider and renderer each update.
struct LegacyEmitterState
{
    Vector3f boundsMin = Vector3f(0, 0, 0);
    Vector3f boundsMax = Vector3f(0, 0, 0);
    float maxParticleSize = 0.0f;
    float grownMaxSize = 0.0f;
    float maxLifetime = 0.0f;
    bool worldSpace = false;
    bool hasEmitted = false;
    bool emitting = false;
};

using LegacyParticleArray = dynamic_array<LegacyParticle>;

// At most this many particles live in one emitter, and one burst makes at most this many.
constexpr uint32_t kMaxLegacyParticles = 16250;

// Extends the box by a point, component by component.
void ExtendLegacyBounds(LegacyEmitterState& state, const Vector3f& p);

class LegacyParticleCollider;

// The base of the older particle emitters (class 88, abstract): the particle array, timed and
// burst emission under the per-emitter budget, the start velocity and the once-a-frame update that
// drives the animator, the world collider and the renderer's scene membership. Derived classes
// place and fill the new particles and join the process-wide emitter list. Main thread.
class ParticleEmitter : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(ParticleEmitter, Component, 88)

public:
    explicit ParticleEmitter(MemoryLabel label);
    ~ParticleEmitter() override;

    // Adds the generator's reseeding and the after-load update to the scene-load callbacks.
    static void InitializeClass();
    static void CleanupClass();
    // Reseeds the emitters' shared rate generator with 5.
    static void ResetRandom();
    static XorshiftRandom& GetRandom();

    void Update(float dt);
    void TimedEmit(float dt);
    void Emit(uint32_t count, float invDeltaTime);
    void ResetPositions();
    void ComputeStartVelocity(float invDeltaTime, Vector3f& velocity, Matrix3x3f& rotation);

    // Fills particles [firstNew, size) from the start velocity and the emitter's rotation.
    virtual void SetupParticles(LegacyParticleArray& particles, const Vector3f& velocity,
                                const Matrix3x3f& rotation, size_t firstNew) = 0;
    // The world collider on the game object; no collider class is registered, so none by default.
    virtual LegacyParticleCollider* QueryCollider() { return nullptr; }

    LegacyParticleArray& GetParticles() { return m_Particles; }
    const LegacyParticleArray& GetParticles() const { return m_Particles; }
    LegacyEmitterState& GetState() { return m_State; }
    const LegacyEmitterState& GetState() const { return m_State; }

    // Membership of the list the legacy update walks, in joining order.
    void JoinEmitterList();
    void LeaveEmitterList();
    bool IsInEmitterList() const { return m_ListIndex >= 0; }
    static size_t GetEmitterCount();

    // The emitter's settings; the stored names and defaults belong to the derived classes.
    Vector3f currentPosition = Vector3f(0, 0, 0);
    Vector3f previousPosition = Vector3f(0, 0, 0);
    float emissionRemainder = 0.0f;
    float largestSize = 0.0f;
    float longestLifetime = 0.0f;
    float lowestRate = 0.0f;
    float highestRate = 0.0f;
    float inheritedVelocityShare = 0.0f;
    Vector3f worldStartVelocity = Vector3f(0, 0, 0);
    Vector3f localStartVelocity = Vector3f(0, 0, 0);
    bool worldSpace = false;
    bool enabled = true;
    bool emitting = true;
    bool singleBurst = false;
    bool resetPending = false;

private:
    LegacyParticleArray m_Particles;
    LegacyEmitterState m_State;
    int32_t m_ListIndex = -1;
};

// The world collider of an emitter's particles: rays along each particle's step against the
// physics, reflection, the collision messages and the lifetime loss per hit.
class LegacyParticleCollider
{
public:
    explicit LegacyParticleCollider(GameObject* owner) : m_Owner(owner) {}

    // Works on the array in place. A collision message may destroy the object that owns the
    // particles (keeper): the step then stops at once and returns false, touching nothing more.
    bool Collide(LegacyParticleArray& particles, LegacyEmitterState& state, float dt, InstanceID keeper);

    float bounceFactor = 0.5f;
    float collisionEnergyLoss = 0.0f;
    float minKillVelocity = 0.0f;
    int32_t layerMask = -1;
    bool sendCollisionMessage = false;

private:
    GameObject* m_Owner;
};

// The player loop's legacy particle hook: every listed emitter updates with the frame's delta
// time, unless it is below 0.0001 s. Removal of emitters during the walk is safe.
void UpdateLegacyParticles();
// The same walk for a given delta time in seconds.
void UpdateLegacyParticles(float dt);
// Adds the after-load update (then both generators' reseeding) to the scene-load callbacks, once.
void InitializeLegacyParticles();
void CleanupLegacyParticles();
