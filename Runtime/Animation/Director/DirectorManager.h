#pragma once

// The director: player graphs (the clock and the bound roots of one DirectorPlayer), the
// process-wide DirectorManager that steps their clocks once a frame and at the start of each fixed
// step and prepares and processes them at seven points of the player loop, and the abstract
// DirectorPlayer component that plays a graph. The manager also owns the callback table of script
// playables and their lifetime. Main thread, except the clock steps and the prepare walks of
// graphs without script playables, which run as jobs.

#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class DirectorPlayer;
class LockFreeStack;

enum DirectorUpdateStage : int32_t
{
    kStageFixedAfterScripts = 0,
    kStageFixedAfterPhysics = 1,
    kStageAfterUpdate = 2,
    kStageBeforeAnimation = 3,
    kStageAfterAnimation = 4,
    kStageAfterLateUpdate = 5,
    kStageEndOfFrame = 6,
    kDirectorStageCount = 7,
};

enum DirectorTimeUpdateMode : int32_t
{
    kTimeUpdateScaled = 1,
    kTimeUpdateUnscaled = 2,
    kTimeUpdateManual = 3,
};

struct PlayerGraph
{
    int32_t timeUpdateMode = kTimeUpdateScaled;
    std::vector<DirectorPlayer*> players;
    std::vector<Playable*> roots;
    std::vector<uint64_t> signatures;
    std::vector<int32_t> outputIndexes;
    PlayableFrameData frameData;
    void* playerData = nullptr;
    int32_t updateStage = kStageAfterUpdate;
    bool registered = false;
    bool releasePending = false;
    uint64_t playerDataHandle = 0;
};

// One bound root of a graph as the stage lists and callback groups hold it.
struct DirectorStageEntry
{
    PlayerGraph* graph;
    DirectorPlayer* player;
    int32_t outputIndex;
    Playable* root;
    uint64_t lastSignature;
};

using DirectorStageCallback = void (*)(std::vector<DirectorStageEntry>& entries);
struct DirectorStageCallbackRequest
{
    DirectorStageCallback callback;
    int32_t stage;
};

// The four script methods of one script playable class; absent ones are null.
struct PlayableScriptCallbacks
{
    void* prepareFrame = nullptr;
    void* processFrame = nullptr;
    void* onSetTime = nullptr;
    void* onSetPlayState = nullptr;
};

// The time values a clock step reads; the player loop passes the time manager's.
struct DirectorClockTimes
{
    float deltaTime = 0.0f;
    double unscaledDeltaTime = 0.0;
    float fixedDeltaTime = 0.0f;
    float timeScale = 1.0f;
};

class DirectorManager
{
public:
    DirectorManager();
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    void AddGraph(PlayerGraph* graph);
    void RemoveGraph(PlayerGraph* graph);
    void ProcessStage(int32_t stage);
    void StepFrameClocks(const DirectorClockTimes& times);
    void StepFixedClocks(const DirectorClockTimes& times);
    int16_t LookUpScriptCallbacks(void* managedClass);
    const PlayableScriptCallbacks* GetScriptCallbacks(int16_t index) const;
    void Reset();
    // Drains removals, tells every player, then resets.
    void Shutdown();

    bool IsProcessing() const { return m_Processing; }
    // A queued item; nodes are recycled, never freed before the manager goes.
    struct QueueNode
    {
        AtomicNode link;
        void* item;
    };
    static void PrepareEntry(DirectorStageEntry& entry);
    // Graphs and playables go through these queues so that they may be created and released from
    // jobs, scripts and a stage in progress; they take effect at the start of the next stage.
    void QueueGraphForAdd(PlayerGraph* graph);
    void QueueGraphForRemoval(PlayerGraph* graph);
    void QueuePlayableForRegistration(Playable* playable);
    void QueuePlayableForRelease(Playable* playable);
    // Removes the graph from every list at once (no queue).
    void RemoveGraphNow(PlayerGraph* graph) { RemoveGraph(graph); }

    const std::vector<PlayerGraph*>& GetFrameClockGraphs() const { return m_FrameClockGraphs; }
    const std::vector<PlayerGraph*>& GetFixedClockGraphs() const { return m_FixedClockGraphs; }
    const std::vector<DirectorStageEntry>& GetParallelList(int stage) const { return m_Parallel[stage]; }
    const std::vector<DirectorStageEntry>& GetMainThreadList(int stage) const { return m_MainThread[stage]; }
    size_t GetLivePlayableCount() const { return m_LivePlayables.size(); }

private:
    struct CallbackGroup
    {
        DirectorStageCallback callback;
        std::vector<DirectorStageEntry> entries;
    };
    enum QueueKind
    {
        kAddGraph,
        kRemoveGraph,
        kRegisterPlayable,
        kReleasePlayable,
        kQueueCount
    };
    void Queue(QueueKind kind, void* item);
    void DrainQueues();
    void DrainPlayableQueues();
    void DestroyReleasedPlayable(Playable* playable);

    std::vector<DirectorStageEntry> m_Parallel[kDirectorStageCount];
    std::vector<DirectorStageEntry> m_MainThread[kDirectorStageCount];
    std::vector<CallbackGroup> m_CallbackGroups[kDirectorStageCount];
    std::vector<PlayerGraph*> m_FrameClockGraphs;
    std::vector<PlayerGraph*> m_FixedClockGraphs;
    std::unordered_map<void*, int16_t> m_ClassToCallbacks;
    std::vector<PlayableScriptCallbacks> m_Callbacks;
    bool m_Processing = false;
    std::vector<Playable*> m_LivePlayables;
    LockFreeStack* m_Queues[kQueueCount];
    LockFreeStack* m_FreeNodes;
    std::mutex m_NodeBlocksMutex;
    std::vector<QueueNode*> m_NodeBlocks;
    PlayableConnectionPool m_Pool;
};

// Null before CreateDirectorManager and after DestroyDirectorManager.
DirectorManager* GetDirectorManager();
void CreateDirectorManager();
void DestroyDirectorManager();
// The time manager's values for the clock steps (zero without a time manager).
DirectorClockTimes GetDirectorClockTimes();

// A component that plays a playable graph. Abstract: the animator derives from it.
class DirectorPlayer : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour, 320)

public:
    explicit DirectorPlayer(MemoryLabel label) : Behaviour(label) {}

    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}
    void CleanupBeforeDestroy() override;

    virtual void GetStageCallbacks(std::vector<DirectorStageCallbackRequest>& list);
    virtual void OnGraphChanged(PlayableFrameData& data, Playable* root, int32_t outputIndex);
    virtual int32_t GetDefaultTimeUpdateMode() const { return kTimeUpdateScaled; }
    virtual void SetTime(double time);
    virtual double GetTime() const;
    // outputIndex −1: the root's last output port.
    virtual void Play(Playable* root, void* playerData, int32_t outputIndex = -1);
    virtual void Stop();
    virtual void OnManagerShutdown() {}
    virtual void ApplyUpdateStage();

    PlayerGraph* GetPlayerGraph() const { return m_Graph; }
    // Mode 3 takes the graph out of the manager's lists; the other modes put it back.
    void SetTimeUpdateMode(int32_t mode);

    // The callback DirectorPlayer declares for stage 2: processes every entry's root.
    static void ProcessRoots(std::vector<DirectorStageEntry>& entries);

private:
    void ReleaseGraph();

    PlayerGraph* m_Graph = nullptr;
};
