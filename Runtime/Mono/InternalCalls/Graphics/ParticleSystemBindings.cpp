#include "Runtime/Mono/InternalCalls/Graphics/ParticleSystemBindings.h"

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/ParticleSystem/Modules/ColorModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cstdint>

namespace
{
using Mirel::ScriptRuntime::BindingMinMaxCurve;
using Mirel::ScriptRuntime::BindingParticle;

// Script arrays of particles hold the native records as they are.
MIREL_BINDING_SAME_SIZE(Particle, BindingParticle);
MIREL_BINDING_SAME_FIELD(Particle, position, BindingParticle, position);
MIREL_BINDING_SAME_FIELD(Particle, velocity, BindingParticle, velocity);
MIREL_BINDING_SAME_FIELD(Particle, animatedVelocity, BindingParticle, animatedVelocity);
MIREL_BINDING_SAME_FIELD(Particle, initialVelocity, BindingParticle, initialVelocity);
MIREL_BINDING_SAME_FIELD(Particle, axisOfRotation, BindingParticle, axisOfRotation);
MIREL_BINDING_SAME_FIELD(Particle, rotation, BindingParticle, rotation);
MIREL_BINDING_SAME_FIELD(Particle, angularVelocity, BindingParticle, angularVelocity);
MIREL_BINDING_SAME_FIELD(Particle, size, BindingParticle, size);
MIREL_BINDING_SAME_FIELD(Particle, color, BindingParticle, color);
MIREL_BINDING_SAME_FIELD(Particle, randomSeed, BindingParticle, randomSeed);
MIREL_BINDING_SAME_FIELD(Particle, lifetime, BindingParticle, lifetime);
MIREL_BINDING_SAME_FIELD(Particle, startLifetime, BindingParticle, startLifetime);
MIREL_BINDING_SAME_FIELD(Particle, emitAccumulator, BindingParticle, emitAccumulator);

constexpr int kParticleRecordSize = int(sizeof(Particle));

// The system behind the script object once the frame's particle jobs are done with it; a null or
// destroyed system raises NullReferenceException.
ParticleSystem& SyncedSystem(ManagedObject* self)
{
    ParticleSystem* system = ScriptingObjectToNative<ParticleSystem>(&self);
    ParticleSystem::SyncJobs(false);
    return *system;
}

// Element 0 of a particle array, or null for an empty one.
Particle* Records(ScriptingArray* particles, int32_t length)
{
    return length > 0 ? static_cast<Particle*>(ScriptingArrayElementPtr(particles, 0, kParticleRecordSize)) : nullptr;
}

// The native curve of a script AnimationCurve; a null reference, or a curve whose native was
// released, raises NullReferenceException.
const AnimationCurve& NativeCurve(void* reference)
{
    const void* curve = GetPointerHolderField(static_cast<const ManagedObject*>(reference));
    if (curve == nullptr)
        RaiseNullReferenceException();
    return *static_cast<const AnimationCurve*>(curve);
}

AnimationCurve::Keyframe FlatKey(float value)
{
    return AnimationCurve::Keyframe(0.0f, value);
}

// The script value as the native one: the curves it needs are found first, so that a missing one
// raises before anything changes. Two constants become flat curves scaled by the larger of them.
void ScriptMinMaxCurveToNative(const BindingMinMaxCurve& source, MinMaxCurve& target)
{
    const int32_t mode = source.mode;
    const AnimationCurve* maxCurve = nullptr;
    const AnimationCurve* minCurve = nullptr;
    if (mode == kMinMaxStateCurve || mode == kMinMaxStateTwoCurves)
        maxCurve = &NativeCurve(source.curveMax);
    if (mode == kMinMaxStateTwoCurves)
        minCurve = &NativeCurve(source.curveMin);

    target.minMaxState = int16_t(mode);
    if (mode == kMinMaxStateTwoCurves)
    {
        target.minCurve = *minCurve;
        target.maxCurve = *maxCurve;
        target.scalar = source.curveMultiplier;
    }
    else if (mode == kMinMaxStateCurve)
    {
        target.minCurve.SetSingleKey(FlatKey(1.0f));
        target.maxCurve = *maxCurve;
        target.scalar = source.curveMultiplier;
    }
    else if (mode == kMinMaxStateScalar)
    {
        target.minCurve.SetSingleKey(FlatKey(1.0f));
        target.maxCurve.SetSingleKey(FlatKey(1.0f));
        target.scalar = source.constantMax;
    }
    else
    {
        float scale = std::max(source.constantMin, source.constantMax);
        if (scale < 0.001f)
            scale = 0.001f;
        target.minCurve.SetSingleKey(FlatKey(source.constantMin / scale));
        target.maxCurve.SetSingleKey(FlatKey(source.constantMax / scale));
        target.scalar = scale;
    }
    target.BuildOptimized();
}

void EmissionModule_SetRate(ManagedObject* system, const BindingMinMaxCurve* curve)
{
    ParticleSystem& native = SyncedSystem(system);
    if (curve == nullptr)
        RaiseNullReferenceException();
    ScriptMinMaxCurveToNative(*curve, native.GetEmissionModule().rate);
    native.GetPlayState().proceduralBlocked = true;
}

// The particle's start colour times the colour over its life, then times the colour by its
// speed, each while its module is enabled. No job is waited for: only the settings and the given
// record are read.
void Particle_INTERNAL_CALL_GetCurrentColor(ManagedObject* system, const BindingParticle* particle,
                                            Mirel::ScriptRuntime::BindingColor32* color)
{
    ParticleSystem& native = *ScriptingObjectToNative<ParticleSystem>(&system);
    if (particle == nullptr || color == nullptr)
        RaiseNullReferenceException();
    const Particle& record = *reinterpret_cast<const Particle*>(particle);
    ColorRGBA32 current = record.color;
    if (native.GetColorModule().enabled)
        native.GetColorModule().ApplyToScriptParticle(record, current);
    if (native.GetColorBySpeedModule().enabled)
        native.GetColorBySpeedModule().ApplyToScriptParticle(record, current);
    ScriptingValue(color) = current;
}

void ParticleSystem_set_playOnAwake(ManagedObject* self, int32_t playOnAwake)
{
    SyncedSystem(self).SetPlayOnAwake(ScriptingBoolToBool(playOnAwake));
}

int32_t ParticleSystem_get_maxParticles(ManagedObject* self)
{
    return SyncedSystem(self).GetMaxParticles();
}

// A negative size stands for the whole array.
void ParticleSystem_SetParticles(ManagedObject* self, ScriptingArray* particles, int32_t size)
{
    ParticleSystem& native = SyncedSystem(self);
    if (particles == nullptr)
        RaiseNullReferenceException();
    const int32_t length = GetScriptingArrayLength(particles);
    if (size > length)
        RaiseManagedException("System", "ArgumentOutOfRangeException",
                              "The particle count %d is larger than the array's length %d", size, length);
    const int32_t count = size < 0 ? length : size;
    native.SetParticles(Records(particles, length), count, length);
}

int32_t ParticleSystem_GetParticles(ManagedObject* self, ScriptingArray* particles)
{
    ParticleSystem& native = SyncedSystem(self);
    if (particles == nullptr)
        RaiseNullReferenceException();
    const int32_t length = GetScriptingArrayLength(particles);
    return int32_t(native.GetParticles(Records(particles, length), length));
}

int32_t ParticleSystem_Internal_IsAlive(ManagedObject* system)
{
    return BoolToScriptingBool(SyncedSystem(system).IsAlive());
}
} // namespace

void RegisterParticleSystemBindings()
{
    RegisterInternalCall("MirelEngine.ParticleSystem/EmissionModule::SetRate", &EmissionModule_SetRate);
    RegisterInternalCall("MirelEngine.ParticleSystem/Particle::INTERNAL_CALL_GetCurrentColor",
                         &Particle_INTERNAL_CALL_GetCurrentColor);
    RegisterInternalCall("MirelEngine.ParticleSystem::set_playOnAwake", &ParticleSystem_set_playOnAwake);
    RegisterInternalCall("MirelEngine.ParticleSystem::get_maxParticles", &ParticleSystem_get_maxParticles);
    RegisterInternalCall("MirelEngine.ParticleSystem::SetParticles", &ParticleSystem_SetParticles);
    RegisterInternalCall("MirelEngine.ParticleSystem::GetParticles", &ParticleSystem_GetParticles);
    RegisterInternalCall("MirelEngine.ParticleSystem::Internal_IsAlive", &ParticleSystem_Internal_IsAlive);
}
