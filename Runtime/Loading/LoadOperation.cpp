/*
 * Reads a list of objects on the loading thread and passes their IDs to the main thread through
 * m_IntegrationIDs. RunOnLoadingThread fills that queue, partly from the callback during the read
 * and partly afterwards; IntegrateObjectsWithinBudget drains it step by step, and
 * CompleteOnMainThread frees it.
 */
#include "Runtime/Loading/LoadOperation.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/LoadProgress.h"
#include "Runtime/Persistence/PersistentManager.h"

namespace
{
constexpr ClassID kTextureClassID = 27;
constexpr ClassID kMeshClassID = 43;
constexpr ClassID kAnimationClipClassID = 74;
// A bulk read fills the first 90 % of a load's progress; the main-thread half the rest.
constexpr float kLoadingThreadShare = 0.9f;
constexpr uint32_t kIntegrationBlockSize = 4096;
} // namespace

LoadOperation::LoadOperation()
    : m_InstanceIDs(kMemThread), m_IntegrationIDs(kIntegrationBlockSize, kIntegrationBlockSize, kMemSerialization)
{
    if (ProceduralMaterialSystem* procedural = GetProceduralMaterialSystem())
        procedural->IncrementLoadCounter();
}

bool LoadOperation::IsDone() const
{
    // Done once the procedural textures of what it loaded are generated too.
    ProceduralMaterialSystem* procedural = GetProceduralMaterialSystem();
    return PreloadManagerOperation::IsDone() && (procedural == nullptr || !procedural->IsBusy());
}

LoadOperation::LoadOperation(const dynamic_array<InstanceID>& instanceIDs) : LoadOperation()
{
    m_InstanceIDs.assign(instanceIDs.begin(), instanceIDs.end());
}

// Objects of other classes are not queued here; QueuePendingForIntegration adds what is still
// pending after the read.
void LoadOperation::OnObjectLoaded(Object& object, void* operation)
{
    const ClassID classID = object.GetClassID();
    if (IsDerivedFrom(classID, kAnimationClipClassID) || IsDerivedFrom(classID, kTextureClassID) ||
        IsDerivedFrom(classID, kMeshClassID))
        static_cast<LoadOperation*>(operation)->m_IntegrationIDs.Push(object.GetInstanceID());
}

void LoadOperation::QueuePendingForIntegration()
{
    dynamic_array<InstanceID> pending(kMemTempAlloc);
    GetPersistentManager().CollectPendingInstanceIDs(pending);
    for (InstanceID instanceID : pending)
        m_IntegrationIDs.Push(instanceID);
}

void LoadOperation::RunOnLoadingThread()
{
    LoadProgress progress;
    progress.progressOut = GetProgressStorage();
    progress.scale = kLoadingThreadShare;
    progress.total = float(m_InstanceIDs.size());
    progress.callbacks.push_back({&OnObjectLoaded, this});
    GetPersistentManager().ReadObjectList(m_InstanceIDs.data(), m_InstanceIDs.size(), progress);
    QueuePendingForIntegration();
    // Assigning a fresh array gives up the ID list, which is not needed after the read.
    m_InstanceIDs = dynamic_array<InstanceID>(kMemThread);
    SetProgress(1.0f);
}

bool LoadOperation::IntegrateObjectsWithinBudget(float budgetMs)
{
    if (m_IntegrationIDs.IsEmpty())
        return true;
    PersistentManager& manager = GetPersistentManager();
    const uint64_t start = GetLoadingClockNanoseconds();
    InstanceID instanceID = 0;
    // The division drops fractions, so time counts in whole milliseconds: with a budget of 1.5, an
    // elapsed 1.9 ms counts as 1 and the loop goes on until 2 ms. A budget of 0 integrates
    // nothing. The ID is only peeked here, so it stays queued when the lock is missed.
    while (float((GetLoadingClockNanoseconds() - start) / 1000000) < budgetMs && m_IntegrationIDs.Peek(instanceID))
    {
        // The loading thread holds the integration lock while it produces objects, so the main
        // thread only tries it: a miss means "integrate next step", never a wait.
        if (!manager.GetIntegrationLock().TryLock())
            return false;
        m_IntegrationIDs.Pop(instanceID);
        manager.IntegrateLoadedObject(instanceID);
    }
    // False when time ran out with IDs left; the next step carries on from there.
    return m_IntegrationIDs.IsEmpty();
}

void LoadOperation::CompleteOnMainThread()
{
    // Clear must not run beside a push, so this has to wait until the loading thread has performed
    // the operation.
    m_IntegrationIDs.Clear();
}
