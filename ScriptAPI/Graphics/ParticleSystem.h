#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <cstdint>

// MirelEngine.ParticleSystem: the script side of the engine's particle system component. This
// player has no particle module yet, so no system emits particles and the aliveness test answers
// false, for a system and its children alike. Until the module comes, the particle copies are kept
// on the script side: a system holds the particles last handed to SetParticles (none at first),
// GetParticles copies them out and its capacity is what it holds. The members that reach the
// native system come with the module. Main thread.
namespace MirelEngine
{

class ParticleSystem : public Component
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ParticleSystem, Component, "MirelEngine", "ParticleSystem")
    ParticleSystem() {}

    // One particle as scripts copy it in and out. Rotations are radian vectors about the view
    // axis, whose z carries the value; the rotation properties read and write it in degrees. A
    // cleared particle is all zero.
    struct Particle
    {
        MIREL_VALUE_TYPE(Particle, "MirelEngine", "ParticleSystem/Particle")
        MIREL_FIELD(Vector3, m_Position);
        MIREL_FIELD(Vector3, m_Velocity);
        MIREL_FIELD(Vector3, m_AxisOfRotation);
        MIREL_FIELD(Vector3, m_Rotation);
        MIREL_FIELD(Vector3, m_AngularVelocity);
        MIREL_FIELD(float, m_Size);
        MIREL_FIELD(Color32, m_Color);
        MIREL_FIELD(uint32_t, m_RandomSeed);
        MIREL_FIELD(float, m_Lifetime);
        MIREL_FIELD(float, m_StartLifetime);

        float get_rotation() const { return m_Rotation.z * kRadiansToDegrees; }
        void set_rotation(float degrees) { m_Rotation = Vector3{0.0f, 0.0f, degrees * kDegreesToRadians}; }
        float get_angularVelocity() const { return m_AngularVelocity.z * kRadiansToDegrees; }
        void set_angularVelocity(float degrees)
        {
            m_AngularVelocity = Vector3{0.0f, 0.0f, degrees * kDegreesToRadians};
        }
        MIREL_METHOD(get_rotation)
        MIREL_METHOD(set_rotation)
        MIREL_METHOD(get_angularVelocity)
        MIREL_METHOD(set_angularVelocity)

        static constexpr float kDegreesToRadians = 0.017453292f;
        static constexpr float kRadiansToDegrees = 57.29578f;
    };
    using ParticleArray = Mirel::ScriptRuntime::ManagedArray<Particle>;

    // The particles last set; made on the first set.
    MIREL_FIELD_F(Ref<ParticleArray>, heldParticles,
                  Mirel::ScriptRuntime::kFieldPrivate | Mirel::ScriptRuntime::kFieldNotSerialized);

    // Whether the system, and with withChildren a system on any child, still has particles or
    // still emits. The plain form includes the children.
    bool IsAlive() { return IsAlive(true); }
    bool IsAlive(bool /*withChildren*/) { return false; }
    MIREL_METHOD_SIG(IsAlive, bool (ParticleSystem::*)())
    MIREL_METHOD_SIG(IsAlive, bool (ParticleSystem::*)(bool))

    int32_t get_maxParticles() { return heldParticles.IsNull() ? 0 : heldParticles->GetLength(); }
    MIREL_METHOD(get_maxParticles)
    // Copies the particles into the start of the buffer, as many as fit; returns how many. A null
    // buffer raises NullReferenceException.
    int32_t GetParticles(Ref<ParticleArray> particles)
    {
        if (particles.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        const int32_t count = heldParticles.IsNull() ? 0 : std::min(heldParticles->GetLength(), particles->GetLength());
        for (int32_t i = 0; i < count; ++i)
            (*particles)[i] = (*heldParticles)[i];
        return count;
    }
    // The first size particles of the buffer (at most its length) become the system's. A null
    // buffer raises NullReferenceException.
    void SetParticles(Ref<ParticleArray> particles, int32_t size)
    {
        if (particles.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        const int32_t count = std::clamp(size, 0, particles->GetLength());
        heldParticles = Ref<ParticleArray>(ParticleArray::New(count));
        for (int32_t i = 0; i < count; ++i)
            (*heldParticles)[i] = (*particles)[i];
    }
    MIREL_METHOD(GetParticles)
    MIREL_METHOD(SetParticles)
    // The particle's colour as the system shows it now; without colour modules its own colour.
    Color32 GetCurrentColor(const Particle& particle) { return particle.m_Color; }
    MIREL_METHOD(GetCurrentColor)
};

} // namespace MirelEngine
