#pragma once

#include "Runtime/Modules/IParticleSystem.h"

// The particle module's published interface and its start-up and shut-down.

class RuntimeCallbackRegistry;

// The particle module's published interface.
class ParticlesModule : public IParticleSystem
{
public:
    void SyncJobs() override;
};

// The start-up entry (allocates the interface under "Particles" and publishes it) and the
// shut-down entry (frees it and clears the slot).
void CreateParticlesModule();
void DestroyParticlesModule();

// Puts the module's start-up (allocates and publishes the interface) and shut-down (frees it and
// clears the slot) into the engine's module lifecycle lists, once per process.
void RegisterParticlesModule(RuntimeCallbackRegistry& registry);
