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
MIREL_PARTICLE_MODULE(SizeBySpeedModule)
MIREL_PARTICLE_MODULE(ColorBySpeedModule)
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

// Modules with headers of their own.
#include "Runtime/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/CollisionModule.h"
#include "Runtime/ParticleSystem/ForceModules.h"
#include "Runtime/ParticleSystem/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/SubModule.h"
