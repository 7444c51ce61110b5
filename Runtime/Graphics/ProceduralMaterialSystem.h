#pragma once

// The generator of procedural materials' textures, as far as the rest of the engine waits for it:
// a caller that needs every pending generation finished (a script loading a resource) waits here.
// One installed instance or none; main thread.
class ProceduralMaterialSystem
{
public:
    virtual ~ProceduralMaterialSystem() = default;

    // Loops with 1 ms sleeps, doing the main thread's share of the work, until no generation is
    // pending.
    void WaitForPending();

protected:
    virtual bool HasPendingGenerations() = 0;
    // The part of a generation that must run on the main thread (uploads); may do nothing.
    virtual void RunMainThreadWork() = 0;
};

// Null while no procedural-material system is installed.
ProceduralMaterialSystem* GetProceduralMaterialSystem();
void SetProceduralMaterialSystem(ProceduralMaterialSystem* system);
