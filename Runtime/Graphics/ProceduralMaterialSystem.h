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

    // The main thread's step: once per frame from the player loop, and from the loading step
    // while busy (skipAnimation then follows its flags).
    virtual void UpdateFrame(bool skipAnimation) { (void)skipAnimation; }
    // Whether work is outstanding; a load reports itself done only when it is not.
    virtual bool IsBusy() { return HasPendingGenerations(); }
    // Every asynchronous asset or scene load counts itself here when it starts.
    virtual void IncrementLoadCounter() {}

protected:
    virtual bool HasPendingGenerations() = 0;
    // The part of a generation that must run on the main thread (uploads); may do nothing.
    virtual void RunMainThreadWork() = 0;
};

// Null while no procedural-material system is installed.
ProceduralMaterialSystem* GetProceduralMaterialSystem();
void SetProceduralMaterialSystem(ProceduralMaterialSystem* system);
