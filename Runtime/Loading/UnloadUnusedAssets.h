#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Loading/AsyncOperation.h"

#include <cstddef>
#include <cstdint>

// The collection of unused assets: a mark-and-sweep over every live engine object, run on the
// main thread while the loading thread waits. Roots are the scene's objects (components attached
// to game objects), objects with hide-flags value 32, the global managers, what asset requests and
// the root callbacks hold and, with include-managed, every engine object reachable from script
// memory. Unreached candidates are deleted in batches (BatchDelete.h).

// What the collection needs of the scripting bridge, which sits above loading: installed by the
// player; without it the managed roots are skipped and script objects get no disable call.
class UnusedAssetsScripting
{
public:
    // Receives the instance ids of the engine objects whose managed twins the scan reached.
    using MarkFunction = void (*)(const InstanceID* instanceIDs, size_t count, void* userData);

    virtual ~UnusedAssetsScripting() = default;
    // Opens a scan restricted to twins of engine objects; null when no script runtime runs.
    virtual void* BeginScan(size_t entryCount, MarkFunction mark, void* userData) = 0;
    // Hands the behaviour's managed instance and its running coroutines to the scan.
    virtual void ScanBehaviour(void* scan, Object& behaviour) = 0;
    // Everything reachable from static fields; reports arrive through the mark function.
    virtual void ScanStatics(void* scan) = 0;
    virtual void EndScan(void* scan) = 0;
    // The script's disable notification before it is unloaded.
    virtual void CallDisableBeforeUnload(Object& behaviour) = 0;
};
void SetUnusedAssetsScripting(UnusedAssetsScripting* scripting);
UnusedAssetsScripting* GetUnusedAssetsScripting();

// Queued behind every single-mode scene load: the loading thread closes unused files and waits;
// the main thread's completion runs the collection.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    explicit UnloadUnusedAssetsOperation(bool includeManagedReferences)
        : m_IncludeManagedReferences(includeManagedReferences)
    {
    }

    void RunOnLoadingThread() override;
    void CompleteOnMainThread() override;
    bool LoadingThreadMayContinue() override { return false; }

private:
    bool m_IncludeManagedReferences;
};

// Queues the operation on the preload manager; the caller owns one reference.
UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets(bool includeManagedReferences);
// The collection itself; main thread only. Returns the number of objects deleted.
int32_t CollectUnusedAssets(bool includeManagedReferences);
