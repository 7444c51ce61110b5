#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/EmissionModule.h"
#include "Runtime/ParticleSystem/InitialModule.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPlayState.h"
#include "Runtime/ParticleSystem/ShapeModule.h"

#include <cstdint>

// Modules off at construction whose behaviour the system does not run yet; they keep their flag.
#define MIREL_PARTICLE_MODULE(Name)                                                                    \
    class Name : public ParticleSystemModule                                                           \
    {                                                                                                  \
    public:                                                                                            \
        Name() : ParticleSystemModule(false) {}                                                        \
        static const char* GetTypeString() { return #Name; }                                           \
    };
MIREL_PARTICLE_MODULE(SizeModule)
MIREL_PARTICLE_MODULE(ColorModule)
MIREL_PARTICLE_MODULE(UVModule)
MIREL_PARTICLE_MODULE(VelocityModule)
MIREL_PARTICLE_MODULE(ForceModule)
MIREL_PARTICLE_MODULE(ExternalForcesModule)
MIREL_PARTICLE_MODULE(ClampVelocityModule)
MIREL_PARTICLE_MODULE(SizeBySpeedModule)
MIREL_PARTICLE_MODULE(ColorBySpeedModule)
MIREL_PARTICLE_MODULE(CollisionModule)
MIREL_PARTICLE_MODULE(SubModule)
#undef MIREL_PARTICLE_MODULE

// Rotation over lifetime; with separate axes the particles turn in 3D.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationModule"; }
    bool separateAxes = false;
};

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    bool separateAxes = false;
};

// Emitter velocity handed to the particles: mode 0 at birth only, 1 every step.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    InheritVelocityModule() : ParticleSystemModule(false) {}
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    int32_t m_Mode = 0;
    MinMaxCurve m_Curve;
};
