#pragma once

// What the engine asks of the particle module through its slot (GetParticleSystemModule): to wait
// for the particle update jobs before it renders cameras, after the late update and after a scene
// has loaded. Main thread.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    virtual void SyncJobs() = 0;
};
