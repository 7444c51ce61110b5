#pragma once

#include "Kits/Gestures/Finger.h"
#include "ScriptAPI/Core/Component.h"

// Groups the fingers into clusters: fingers that went down close together in time and space, so
// that two hands can make two gestures at once. Several recognizers may share one manager; its work
// runs once per finger update of the singleton (once a frame), on the first call after it, so the
// clusters never trail the fingers whatever order the engine runs the components in. Clusters are pooled and get a new id each time
// they are used. Main thread only.
namespace Kits::Gestures
{

class FingerCluster : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerCluster, System::Object, "Kits.Gestures", "FingerCluster")

    FingerCluster() { Fingers = FingerList::New(); }

    MIREL_FIELD(int32_t, Id) = 0;
    MIREL_FIELD(float, StartTime) = 0.0f;
    MIREL_FIELD(Ref<FingerList>, Fingers);
};

class FingerClusterManager : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(FingerClusterManager, MirelEngine::MonoBehaviour, "Kits.Gestures", "FingerClusterManager")
    using ClusterList = System::Collections::Generic::List<Ref<FingerCluster>>;

    // Pixels from a cluster's centre, scaled by the singleton's pixel distance scale.
    MIREL_FIELD(float, clusterRadius) = 250.0f;
    // Seconds after a cluster began in which a new finger may still join it.
    MIREL_FIELD(float, timeTolerance) = 0.5f;
    MIREL_FIELD_F(int32_t, lastUpdateFrame, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    // The singleton's finger update the clusters were last brought up to.
    MIREL_FIELD_F(int32_t, lastFingerUpdate, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(int32_t, nextClusterId, Mirel::ScriptRuntime::kFieldPrivate) = 1;
    MIREL_FIELD_F(Ref<ClusterList>, clusters, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClusterList>, clusterPool, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerList>, fingersAdded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FingerList>, fingersRemoved, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ClusterList> get_Clusters() { return clusters; }
    Ref<ClusterList> get_ClusterPool() { return clusterPool; }
    Ref<FingerList> get_FingersAdded() { return fingersAdded; }
    Ref<FingerList> get_FingersRemoved() { return fingersRemoved; }
    MIREL_METHOD(get_Clusters)
    MIREL_METHOD(get_ClusterPool)
    MIREL_METHOD(get_FingersAdded)
    MIREL_METHOD(get_FingersRemoved)

    Ref<FingerCluster> FindClusterById(int32_t id);
    // The in-use cluster the finger may join, nearest centre first, the earlier on a tie; none
    // past the radius or the time tolerance.
    Ref<FingerCluster> FindExistingCluster(Ref<Finger> finger);
    Ref<FingerCluster> NewCluster();
    MIREL_METHOD(FindClusterById)
    MIREL_METHOD(FindExistingCluster)
    MIREL_METHOD(NewCluster)

    void Awake();
    // The once-per-frame update; also the entry the recognizers call.
    void Update();
    MIREL_METHOD(Update)

private:
    void EnsureLists();
};

} // namespace Kits::Gestures
