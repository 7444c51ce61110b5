#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/MarshalDirection.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// MirelEngine.ParticleSystem: the script side of the engine's particle system component. No
// managed field: the particles, the capacity, play-on-awake and the emission rate are the native
// system's, each member one internal call (the native side raises NullReferenceException for a
// null or destroyed system). The particle record, the emission module and the MinMaxCurve value
// are nested value types. Main thread, like every script.
namespace MirelEngine
{
class Transform;

class ParticleSystem : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ParticleSystem, Component, "MirelEngine", "ParticleSystem")
    ParticleSystem() {}

    // One particle as scripts copy it in and out: the native record, 112 bytes. The accessors
    // change the caller's copy only. Rotations are radian vectors whose z is the 2D rotation,
    // which the rotation properties read and write in degrees.
    struct Particle
    {
        MIREL_VALUE_TYPE(Particle, "MirelEngine", "ParticleSystem/Particle")
        MIREL_FIELD_F(Vector3, position, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(Vector3, velocity, Mirel::ScriptRuntime::kFieldPrivate);
        // Added to the velocity by the native side when it moves the particle.
        MIREL_FIELD_F(Vector3, addedVelocity, Mirel::ScriptRuntime::kFieldPrivate);
        // Kept only while the native system keeps this channel; reads as zeros otherwise.
        MIREL_FIELD_F(Vector3, conditionalVector, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(Vector3, extraVector, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(Vector3, rotation3, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(Vector3, angularVelocity3, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(float, size, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(Color32, color, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(uint32_t, opaqueValue, Mirel::ScriptRuntime::kFieldPrivate);
        // Remaining and whole lifetime, seconds.
        MIREL_FIELD_F(float, lifetime, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(float, startLifetime, Mirel::ScriptRuntime::kFieldPrivate);
        // Carried unchanged.
        MIREL_FIELD_F(float, carried0, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(float, carried1, Mirel::ScriptRuntime::kFieldPrivate);

        Vector3 get_position() const { return position; }
        void set_position(Vector3 value) { position = value; }
        Vector3 get_velocity() const { return velocity; }
        void set_velocity(Vector3 value) { velocity = value; }
        Vector3 get_extraVector() const { return extraVector; }
        void set_extraVector(Vector3 value) { extraVector = value; }
        float get_size() const { return size; }
        void set_size(float value) { size = value; }
        float get_lifetime() const { return lifetime; }
        void set_lifetime(float value) { lifetime = value; }
        float get_startLifetime() const { return startLifetime; }
        void set_startLifetime(float value) { startLifetime = value; }
        uint32_t get_opaqueValue() const { return opaqueValue; }
        void set_opaqueValue(uint32_t value) { opaqueValue = value; }
        void set_color(Color32 value) { color = value; }
        // Setting the rotation clears x and y; setting the angular velocity changes z alone.
        float get_rotation() const { return rotation3.z * kRadiansToDegrees; }
        void set_rotation(float degrees) { rotation3 = Vector3{0.0f, 0.0f, degrees * kDegreesToRadians}; }
        float get_angularVelocity() const { return angularVelocity3.z * kRadiansToDegrees; }
        void set_angularVelocity(float degrees) { angularVelocity3.z = degrees * kDegreesToRadians; }
        // The colour the system shows the particle in now.
        Color32 GetCurrentColor(Ref<ParticleSystem> system) const
        {
            Color32 current{};
            s_GetCurrentColor(system.Get(), BindingOf<Mirel::ScriptRuntime::BindingParticle>(*this),
                              BindingOf<Mirel::ScriptRuntime::BindingColor32>(current));
            return current;
        }
        MIREL_METHOD(get_position)
        MIREL_METHOD(set_position)
        MIREL_METHOD(get_velocity)
        MIREL_METHOD(set_velocity)
        MIREL_METHOD(get_extraVector)
        MIREL_METHOD(set_extraVector)
        MIREL_METHOD(get_size)
        MIREL_METHOD(set_size)
        MIREL_METHOD(get_lifetime)
        MIREL_METHOD(set_lifetime)
        MIREL_METHOD(get_startLifetime)
        MIREL_METHOD(set_startLifetime)
        MIREL_METHOD(get_opaqueValue)
        MIREL_METHOD(set_opaqueValue)
        MIREL_METHOD(set_color)
        MIREL_METHOD(get_rotation)
        MIREL_METHOD(set_rotation)
        MIREL_METHOD(get_angularVelocity)
        MIREL_METHOD(set_angularVelocity)
        MIREL_METHOD(GetCurrentColor)

        static constexpr float kDegreesToRadians = 0.017453292f;
        static constexpr float kRadiansToDegrees = 57.29578f;

        MIREL_BOUND_MEMBER(s_GetCurrentColor,
                           void(System::Object*, const Mirel::ScriptRuntime::BindingParticle*,
                                Mirel::ScriptRuntime::BindingColor32*),
                           "MirelEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor("
                           "MirelEngine.ParticleSystem,MirelEngine.ParticleSystem/Particle&,MirelEngine.Color32&)");
    };
    using ParticleArray = Mirel::ScriptRuntime::ManagedArray<Particle>;

    // A value as the particle system's modules take it: a constant (mode 0), a curve scaled by the
    // multiplier (1), a random blend of two such curves (2) or of two constants (3).
    struct MinMaxCurve
    {
        MIREL_VALUE_TYPE(MinMaxCurve, "MirelEngine", "ParticleSystem/MinMaxCurve")
        MIREL_FIELD_F(int32_t, m_Mode, Mirel::ScriptRuntime::kFieldPrivate) = 0;
        MIREL_FIELD_F(float, m_CurveMultiplier, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
        MIREL_FIELD_F(Ref<AnimationCurve>, m_CurveMin, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(Ref<AnimationCurve>, m_CurveMax, Mirel::ScriptRuntime::kFieldPrivate);
        MIREL_FIELD_F(float, m_ConstantMin, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
        MIREL_FIELD_F(float, m_ConstantMax, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

        MinMaxCurve() = default;
        // The constant value.
        explicit MinMaxCurve(float constant) : m_ConstantMax(constant) {}

        // A platform call cannot carry the value: its curves are references. Raises
        // MarshalDirectiveException either way.
        [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);
    };

    // The handle of a system's emission settings; setting the rate reaches the native module.
    struct EmissionModule
    {
        MIREL_VALUE_TYPE(EmissionModule, "MirelEngine", "ParticleSystem/EmissionModule")
        MIREL_FIELD_F(Ref<ParticleSystem>, m_ParticleSystem, Mirel::ScriptRuntime::kFieldPrivate);

        EmissionModule() = default;
        explicit EmissionModule(Ref<ParticleSystem> particleSystem) : m_ParticleSystem(particleSystem) {}

        void set_rate(MinMaxCurve value)
        {
            MinMaxCurve copy = value;
            s_SetRate(m_ParticleSystem.Get(), BindingOf<Mirel::ScriptRuntime::BindingMinMaxCurve>(copy));
        }
        MIREL_METHOD(set_rate)

        // A platform call cannot carry the module: it holds a reference. Raises
        // MarshalDirectiveException either way.
        [[noreturn]] static void MarshalForPlatformCall(MarshalDirection direction);

        MIREL_BOUND_MEMBER(s_SetRate, void(System::Object*, const Mirel::ScriptRuntime::BindingMinMaxCurve*),
                           "MirelEngine.ParticleSystem/EmissionModule::SetRate(MirelEngine.ParticleSystem,"
                           "MirelEngine.ParticleSystem/MinMaxCurve&)");
    };

    // Applied to one system; true ends a walk over systems.
    using IteratorDelegate = Mirel::ScriptRuntime::Delegate<bool(Ref<ParticleSystem>)>;

    // Sets play-on-awake on the highest system of this one's chain of parents and on every system
    // below it.
    void set_playOnAwake(bool value) { s_SetPlayOnAwake(this, value ? 1 : 0); }
    int32_t get_maxParticles() { return s_GetMaxParticles(this); }
    EmissionModule get_emission() { return EmissionModule(Ref<ParticleSystem>(this)); }
    // The first size particles of the array (all of it for a negative size) replace the system's,
    // each lifetime held to its start lifetime in the array too. A null array raises
    // NullReferenceException, a size above its length ArgumentOutOfRangeException.
    void SetParticles(Ref<ParticleArray> particles, int32_t size) { s_SetParticles(this, particles.Get(), size); }
    // Copies the live particles into the start of the array, as many as fit; returns how many. A
    // null array raises NullReferenceException.
    int32_t GetParticles(Ref<ParticleArray> particles) { return s_GetParticles(this, particles.Get()); }
    // Whether the system plays, is paused or still has particles, or, with withChildren, whether a
    // system below it does (reached through child game objects that have one). The plain form
    // includes the children.
    bool IsAlive() { return IsAlive(true); }
    bool IsAlive(bool withChildren);
    MIREL_METHOD(set_playOnAwake)
    MIREL_METHOD(get_maxParticles)
    MIREL_METHOD(get_emission)
    MIREL_METHOD(SetParticles)
    MIREL_METHOD(GetParticles)
    MIREL_METHOD_SIG(IsAlive, bool (ParticleSystem::*)())
    MIREL_METHOD_SIG(IsAlive, bool (ParticleSystem::*)(bool))

    // The one system's own test, made into a delegate on the first IsAlive and kept.
    MIREL_STATIC_FIELD_F(Ref<IteratorDelegate>, s_IsAliveDelegate, Mirel::ScriptRuntime::kFieldPrivate);

private:
    using O = System::Object;
    using A = System::Array;

    static bool IsSystemAlive(Ref<ParticleSystem> system);
    // Depth first over the children of transform that have a system; a child without one hides
    // its subtree. True as soon as the delegate answers true.
    static bool IterateParticleSystemsRecursive(Ref<Transform> transform, Ref<IteratorDelegate> function);

public:
    MIREL_BOUND_MEMBER(s_SetPlayOnAwake, void(O*, int32_t),
                       "MirelEngine.ParticleSystem::set_playOnAwake(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetMaxParticles, int32_t(O*), "MirelEngine.ParticleSystem::get_maxParticles()");
    MIREL_BOUND_MEMBER(s_SetParticles, void(O*, A*, int32_t),
                       "MirelEngine.ParticleSystem::SetParticles(MirelEngine.ParticleSystem/Particle[],System.Int32)");
    MIREL_BOUND_MEMBER(s_GetParticles, int32_t(O*, A*),
                       "MirelEngine.ParticleSystem::GetParticles(MirelEngine.ParticleSystem/Particle[])");
    MIREL_BOUND_MEMBER(s_InternalIsAlive, int32_t(O*),
                       "MirelEngine.ParticleSystem::Internal_IsAlive(MirelEngine.ParticleSystem)");
};

static_assert(sizeof(ParticleSystem::Particle) == 112);
MIREL_BINDING_SAME_SIZE(ParticleSystem::Particle, Mirel::ScriptRuntime::BindingParticle);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, position, Mirel::ScriptRuntime::BindingParticle, position);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, addedVelocity, Mirel::ScriptRuntime::BindingParticle,
                         animatedVelocity);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, conditionalVector, Mirel::ScriptRuntime::BindingParticle,
                         initialVelocity);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, extraVector, Mirel::ScriptRuntime::BindingParticle, axisOfRotation);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, rotation3, Mirel::ScriptRuntime::BindingParticle, rotation);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, angularVelocity3, Mirel::ScriptRuntime::BindingParticle,
                         angularVelocity);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, size, Mirel::ScriptRuntime::BindingParticle, size);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, color, Mirel::ScriptRuntime::BindingParticle, color);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, opaqueValue, Mirel::ScriptRuntime::BindingParticle, randomSeed);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, lifetime, Mirel::ScriptRuntime::BindingParticle, lifetime);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, startLifetime, Mirel::ScriptRuntime::BindingParticle, startLifetime);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, carried0, Mirel::ScriptRuntime::BindingParticle, emitAccumulator[0]);
MIREL_BINDING_SAME_FIELD(ParticleSystem::Particle, carried1, Mirel::ScriptRuntime::BindingParticle, emitAccumulator[1]);
MIREL_BINDING_SAME_SIZE(ParticleSystem::MinMaxCurve, Mirel::ScriptRuntime::BindingMinMaxCurve);
MIREL_BINDING_SAME_FIELD(ParticleSystem::MinMaxCurve, m_Mode, Mirel::ScriptRuntime::BindingMinMaxCurve, mode);
MIREL_BINDING_SAME_FIELD(ParticleSystem::MinMaxCurve, m_CurveMultiplier, Mirel::ScriptRuntime::BindingMinMaxCurve,
                         curveMultiplier);
MIREL_BINDING_SAME_FIELD(ParticleSystem::MinMaxCurve, m_CurveMin, Mirel::ScriptRuntime::BindingMinMaxCurve, curveMin);
MIREL_BINDING_SAME_FIELD(ParticleSystem::MinMaxCurve, m_CurveMax, Mirel::ScriptRuntime::BindingMinMaxCurve, curveMax);
MIREL_BINDING_SAME_FIELD(ParticleSystem::MinMaxCurve, m_ConstantMin, Mirel::ScriptRuntime::BindingMinMaxCurve,
                         constantMin);
MIREL_BINDING_SAME_FIELD(ParticleSystem::MinMaxCurve, m_ConstantMax, Mirel::ScriptRuntime::BindingMinMaxCurve,
                         constantMax);

} // namespace MirelEngine
