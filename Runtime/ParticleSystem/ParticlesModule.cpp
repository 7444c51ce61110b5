/*
 * Owns the single ParticlesModule object and ties its creation and destruction to the engine's
 * module lifecycle. RegisterParticlesModule hooks both functions into the lifecycle lists;
 * start-up then builds and publishes the object, and shut-down destroys it and clears the slot.
 */
#include "Runtime/ParticleSystem/ParticlesModule.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"

#include <new>

namespace
{
ParticlesModule* s_Module = nullptr;
int s_RegistrationMark = 0;

void DoNothing() {}
} // namespace

void CreateParticlesModule()
{
    if (s_Module != nullptr)
        return; // started already: the published object stays
    void* memory = MIREL_MALLOC(kMemParticles, sizeof(ParticlesModule));
    s_Module = new (memory) ParticlesModule();
    SetParticleSystemModule(s_Module);
}

void DestroyParticlesModule()
{
    if (s_Module != nullptr)
    {
        // Placement new built the object in raw memory, so the destructor is called by hand before
        // the block goes back under the same label.
        s_Module->~ParticlesModule();
        MIREL_FREE(kMemParticles, s_Module);
        s_Module = nullptr;
    }
    SetParticleSystemModule(nullptr);
}

void ParticlesModule::SyncJobs()
{
    ParticleSystem::SyncJobs(true);
}

void RegisterParticlesModule(RuntimeCallbackRegistry& registry)
{
    // The mark's address is the key within one registry, while the static flag below covers the
    // process: a second registry gets its entry, but the lifecycle lists are not filled twice.
    if (registry.Contains(nullptr, nullptr, &s_RegistrationMark))
        return;
    registry.Register(nullptr, nullptr, 0, &s_RegistrationMark);
    static bool s_LifecycleRegistered = false;
    if (s_LifecycleRegistered)
        return;
    s_LifecycleRegistered = true;
    LifecycleCallbacks& lifecycle = GetLifecycleCallbacks();
    lifecycle.moduleStartup.Register(&CreateParticlesModule);
    lifecycle.moduleUnused.Register(&DoNothing);
    lifecycle.moduleShutdown.Register(&DestroyParticlesModule);
}
