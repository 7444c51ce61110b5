#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Loading/LoadObjectQueue.h"

// The load operation: a list of objects read on the loading thread and handed over on the main thread.

struct LoadProgress;

// Loads a list of objects: read on the loading thread into the persistent manager's pending
// table, then handed to the engine on the main thread a few at a time within the step's budget.
// Heavy assets (textures, meshes, clips) are queued for hand-over as soon as they are read, so
// their integration overlaps the reading.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    explicit LoadOperation(const dynamic_array<InstanceID>& instanceIDs);

    void RunOnLoadingThread() override;
    bool IntegrateObjectsWithinBudget(float budgetMs) override;
    void CompleteOnMainThread() override;
    // Not before the procedural-material system (when there is one) is idle.
    bool IsDone() const override;

    // The persistent manager's callback for every object read on the loading thread.
    static void OnObjectLoaded(Object& object, void* operation);

protected:
    // Reads the remaining pending ids into the hand-over queue (loading thread).
    void QueuePendingForIntegration();

    dynamic_array<InstanceID> m_InstanceIDs;
    LoadObjectQueue<InstanceID> m_IntegrationIDs;
};
