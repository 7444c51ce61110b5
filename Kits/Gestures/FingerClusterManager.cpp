/*
 * Sorts the touching fingers into clusters in one pass per finger update. Update compares the
 * current and previous down state of the slots to fill fingersAdded and fingersRemoved, takes
 * lifted fingers out of their clusters, then puts each new one into the cluster
 * FindExistingCluster picks or a fresh one from NewCluster. Cluster objects travel between the
 * in-use list and the pool, so a reference kept after the last finger lifts may later turn up
 * under another Id.
 */
#include "Kits/Gestures/FingerClusterManager.h"

#include "Kits/Gestures/ZavodeRereriva.h"
#include "ScriptAPI/Core/Time.h"

#include <limits>

namespace Kits::Gestures
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

void FingerClusterManager::EnsureLists()
{
    if (clusters.IsNull())
        clusters = ClusterList::New();
    if (clusterPool.IsNull())
        clusterPool = ClusterList::New();
    if (fingersAdded.IsNull())
        fingersAdded = FingerList::New();
    if (fingersRemoved.IsNull())
        fingersRemoved = FingerList::New();
}

void FingerClusterManager::Awake()
{
    EnsureLists();
}

void FingerClusterManager::Update()
{
    const int32_t frame = ME::Time::get_frameCount();
    Ref<ZavodeRereriva> singleton = ZavodeRereriva::get_Instance();
    const int32_t fingerUpdate = singleton.IsNull() ? -1 : singleton->get_FingerUpdateCount();
    // With a singleton the guard is its update count, otherwise the frame number. Repeated calls
    // within one update return here and leave the added and removed lists readable.
    if (singleton.IsNull() ? lastUpdateFrame == frame : lastFingerUpdate == fingerUpdate)
        return;
    lastUpdateFrame = frame;
    lastFingerUpdate = fingerUpdate;
    EnsureLists();
    fingersAdded->Clear();
    fingersRemoved->Clear();
    const int32_t count = singleton.IsNull() ? 0 : singleton->get_MaxFingers();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Finger> finger = ZavodeRereriva::GetFinger(i);
        if (finger.IsNull())
            continue;
        if (finger->get_IsDown() && !finger->get_WasDown())
            fingersAdded->Add(finger);
        else if (!finger->get_IsDown() && finger->get_WasDown())
            fingersRemoved->Add(finger);
    }
    // Lifted fingers go first, so a cluster they empty is out of the list before new fingers look
    // for one, and NewCluster can reuse it in the same pass.
    for (int32_t r = 0; r < fingersRemoved->get_Count(); ++r)
    {
        Ref<Finger> finger = fingersRemoved->get_Item(r);
        // Backward, because RemoveAt shifts only entries already visited.
        for (int32_t c = clusters->get_Count() - 1; c >= 0; --c)
        {
            Ref<FingerCluster> cluster = clusters->get_Item(c);
            if (!cluster->Fingers->Remove(finger))
                continue;
            if (cluster->Fingers->get_Count() == 0)
            {
                clusters->RemoveAt(c);
                clusterPool->Add(cluster);
            }
        }
    }
    for (int32_t a = 0; a < fingersAdded->get_Count(); ++a)
    {
        Ref<Finger> finger = fingersAdded->get_Item(a);
        Ref<FingerCluster> cluster = FindExistingCluster(finger);
        if (cluster.IsNull())
        {
            cluster = NewCluster();
            // The first finger's start time is the base for timeTolerance; fingers that join later
            // do not move it.
            cluster->StartTime = finger->get_StartTime();
        }
        cluster->Fingers->Add(finger);
    }
}

Ref<FingerCluster> FingerClusterManager::FindClusterById(int32_t id)
{
    EnsureLists();
    for (int32_t i = 0; i < clusters->get_Count(); ++i)
        if (clusters->get_Item(i)->Id == id)
            return clusters->get_Item(i);
    return nullptr;
}

Ref<FingerCluster> FingerClusterManager::FindExistingCluster(Ref<Finger> finger)
{
    EnsureLists();
    const float radius = ZavodeRereriva::GetAdjustedPixelDistance(clusterRadius);
    const float radiusSquared = radius * radius;
    Ref<FingerCluster> best;
    float bestDistance = std::numeric_limits<float>::max();
    for (int32_t i = 0; i < clusters->get_Count(); ++i)
    {
        Ref<FingerCluster> cluster = clusters->get_Item(i);
        if (finger->get_StartTime() - cluster->StartTime > timeTolerance)
            continue;
        // Squared lengths avoid a root. With an adjusted radius of 250 the limit is 62500, so a
        // finger offset by (150, 200) gives exactly 62500 and does not join.
        const float d = (finger->get_Position() - cluster->Fingers->GetAveragePosition()).Vector2SqrMagnitude();
        if (d < bestDistance && d < radiusSquared)
        {
            best = cluster;
            bestDistance = d;
        }
    }
    return best;
}

// Leaves StartTime to the caller, since a pooled cluster still carries the one from its earlier
// use.
Ref<FingerCluster> FingerClusterManager::NewCluster()
{
    EnsureLists();
    Ref<FingerCluster> cluster;
    const int32_t pooled = clusterPool->get_Count();
    if (pooled > 0)
    {
        cluster = clusterPool->get_Item(pooled - 1);
        clusterPool->RemoveAt(pooled - 1);
        cluster->Fingers->Clear();
    }
    else
        cluster = SR::New<FingerCluster>();
    cluster->Id = nextClusterId++;
    clusters->Add(cluster);
    return cluster;
}

} // namespace Kits::Gestures
