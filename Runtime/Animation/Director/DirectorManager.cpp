/*
 * Steps the clocks of player graphs, prepares and processes their roots at the stages of the
 * player loop, and destroys released playables. Graphs and playables that arrive during a stage
 * wait in lock-free queues, which ProcessStage drains before it walks its lists. A root becomes a
 * stage entry: PrepareEntry walks it and compares signatures, then the callbacks grouped per stage
 * process it. The manager is one process-wide object, and its connection pool must be installed
 * before a playable is constructed. A graph still registered when its player lets go is deleted by
 * the drain.
 */
#include "Runtime/Animation/Director/DirectorManager.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobBatch.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Threads/LockFreeStack.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <cstdlib>

namespace
{
DirectorManager* s_Manager = nullptr;

// Advances one graph by one step. The change flags are cleared here, so a flag raised by
// PrepareEntry stays up until the graph's next step. With time 2.0 and elapsed 0.5, lastTime
// becomes 2.0 and time 2.5.
void StepClock(PlayerGraph& graph, double elapsed, float timeScale)
{
    PlayableFrameData& data = graph.frameData;
    data.changeFlags = 0;
    data.timeScale = timeScale;
    data.frameId += 1;
    data.lastTime = data.time;
    data.time += elapsed;
}

struct ClockJob
{
    PlayerGraph** graphs;
    DirectorClockTimes times;
    bool fixed;
};

void StepClockJob(void* userData, uint32_t index)
{
    ClockJob& job = *static_cast<ClockJob*>(userData);
    PlayerGraph& graph = *job.graphs[index];
    // Stays 0 for a mode that matches no case below, such as manual; the frame id still advances
    // then. Mode 0 counts as scaled.
    double elapsed = 0.0;
    if (job.fixed)
        elapsed = job.times.fixedDeltaTime;
    else if (graph.timeUpdateMode == 0 || graph.timeUpdateMode == kTimeUpdateScaled)
        elapsed = job.times.deltaTime;
    else if (graph.timeUpdateMode == kTimeUpdateUnscaled)
        elapsed = job.times.unscaledDeltaTime;
    StepClock(graph, elapsed, job.times.timeScale);
}

void PrepareJob(void* userData, uint32_t index)
{
    DirectorManager::PrepareEntry(static_cast<DirectorStageEntry*>(userData)[index]);
}

// Graphs a job takes at the least. Stepping a clock is a few additions and preparing a graph of
// engine playables a short walk, far less than handing a job to a worker and taking it back; a
// list shorter than two slices runs on the calling thread.
constexpr uint64_t kMinClockGraphsPerJob = 256;
constexpr uint64_t kMinPreparedGraphsPerJob = 32;

// Runs the count items and returns once all have run.
void RunForEach(JobForEachFunction function, void* userData, uint32_t count, uint64_t minPerJob)
{
    // Both objects live on this stack frame, as does the job data of the clock steps, so the
    // function must not return before the sync.
    SlicedForEach sliced;
    JobGroupHandle handle{};
    ScheduleSlicedForEach(handle, sliced, function, userData, count, minPerJob);
    if (handle.group != nullptr)
        SyncJobGroup(handle);
}

// Constant-time removal that does not keep the order: the last element takes the freed place. The
// index must be below the size.
template <class T>
void RemoveSwapLast(std::vector<T>& list, size_t index)
{
    list[index] = list.back();
    list.pop_back();
}

// After a removal i stays put, because the element swapped in from the end is still untested.
// Removing the entries of A from [A1, B, A2] gives [A2, B], then [B].
template <class Predicate>
void RemoveEntriesIf(std::vector<DirectorStageEntry>& entries, Predicate predicate)
{
    for (size_t i = 0; i < entries.size();)
    {
        if (predicate(entries[i]))
            RemoveSwapLast(entries, i);
        else
            ++i;
    }
}

// Without a time manager the defaults remain: the deltas are 0 and the time scale is 1.
DirectorClockTimes TimesFromTimeManager()
{
    DirectorClockTimes times;
    if (const TimeManager* time = GetTimeManager())
    {
        times.deltaTime = time->GetDeltaTime();
        times.unscaledDeltaTime = time->GetUnscaledDeltaTime();
        times.fixedDeltaTime = time->GetFixedDeltaTime();
        times.timeScale = time->GetTimeScale();
    }
    return times;
}

} // namespace

DirectorManager::DirectorManager()
{
    for (LockFreeStack*& queue : m_Queues)
        queue = CreateLockFreeStack();
    m_FreeNodes = CreateLockFreeStack();
    SetPlayableConnectionPool(&m_Pool);
}

DirectorManager::~DirectorManager()
{
    for (LockFreeStack* queue : m_Queues)
        DestroyLockFreeStack(queue);
    DestroyLockFreeStack(m_FreeNodes);
    for (QueueNode* node : m_NodeBlocks)
        std::free(node);
    // Cleared only if it is still this pool. A playable destroyed later then finds no pool and
    // leaves its record alone, since the pool member frees its records itself.
    if (GetPlayableConnectionPool() == &m_Pool)
        SetPlayableConnectionPool(nullptr);
}

// Only a newly allocated node takes the mutex, because m_NodeBlocks is a plain vector; a recycled
// node needs no lock. The item is stored before the push, as a drain may pop the node at once.
void DirectorManager::Queue(QueueKind kind, void* item)
{
    QueueNode* node = reinterpret_cast<QueueNode*>(m_FreeNodes->Pop());
    if (node == nullptr)
    {
        node = static_cast<QueueNode*>(std::calloc(1, sizeof(QueueNode)));
        std::lock_guard<std::mutex> lock(m_NodeBlocksMutex);
        m_NodeBlocks.push_back(node);
    }
    node->item = item;
    m_Queues[kind]->Push(&node->link);
}

void DirectorManager::QueueGraphForAdd(PlayerGraph* graph) { Queue(kAddGraph, graph); }
void DirectorManager::QueueGraphForRemoval(PlayerGraph* graph) { Queue(kRemoveGraph, graph); }
void DirectorManager::QueuePlayableForRegistration(Playable* playable) { Queue(kRegisterPlayable, playable); }
void DirectorManager::QueuePlayableForRelease(Playable* playable) { Queue(kReleasePlayable, playable); }

// Runs until the stack is empty, so items that the function queues on the same stack are handled
// in the same drain. The cast needs link to stay the first member of QueueNode.
template <class Function>
static void DrainStack(LockFreeStack* stack, LockFreeStack* freeNodes, Function function)
{
    while (AtomicNode* popped = stack->Pop())
    {
        // Read before the node returns to the free stack, where another Queue call may take it and
        // overwrite the item.
        void* item = reinterpret_cast<DirectorManager::QueueNode*>(popped)->item;
        freeNodes->Push(popped);
        function(item);
    }
}

// An unregistered playable is simply not found in the list and is destroyed all the same. The
// managed handle is released here because the destructor only does that for engine-owned twins.
void DirectorManager::DestroyReleasedPlayable(Playable* playable)
{
    auto it = std::find(m_LivePlayables.begin(), m_LivePlayables.end(), playable);
    if (it != m_LivePlayables.end())
        m_LivePlayables.erase(it);
    playable->ReleaseManagedHandle();
    delete playable;
}

// Registrations go first, so a playable created and released between two drains is listed and then
// erased. The other order would put a deleted pointer into m_LivePlayables.
void DirectorManager::DrainPlayableQueues()
{
    DrainStack(m_Queues[kRegisterPlayable], m_FreeNodes,
               [this](void* item) { m_LivePlayables.push_back(static_cast<Playable*>(item)); });
    DrainStack(m_Queues[kReleasePlayable], m_FreeNodes,
               [this](void* item) { DestroyReleasedPlayable(static_cast<Playable*>(item)); });
}

// Adds precede removals, so a graph played and stopped within one stage is listed and taken out
// again before it is deleted. Playables come last, when the entries of the removed graphs no
// longer point at them.
void DirectorManager::DrainQueues()
{
    DrainStack(m_Queues[kAddGraph], m_FreeNodes, [this](void* item) { AddGraph(static_cast<PlayerGraph*>(item)); });
    DrainStack(m_Queues[kRemoveGraph], m_FreeNodes, [this](void* item) {
        PlayerGraph* graph = static_cast<PlayerGraph*>(item);
        RemoveGraph(graph);
        if (graph->releasePending)
            delete graph;
    });
    DrainPlayableQueues();
}

// Stage 0 graphs go on the fixed clock, the others, stage 1 included, on the frame clock.
// updateStage must already be in range, since it indexes the lists directly. A graph without roots
// gets a clock but no entries.
void DirectorManager::AddGraph(PlayerGraph* graph)
{
    (graph->updateStage != kStageFixedAfterScripts ? m_FrameClockGraphs : m_FixedClockGraphs).push_back(graph);
    const int32_t stage = graph->updateStage;
    std::vector<DirectorStageCallbackRequest> requests;
    for (size_t i = 0; i < graph->roots.size(); ++i)
    {
        // The stage list and the callback groups each hold their own copy; PrepareEntry renews
        // lastSignature in the stage list's copy only.
        const DirectorStageEntry entry{graph, graph->players[i], graph->outputIndexes[i], graph->roots[i], graph->signatures[i]};
        (graph->frameData.threadSafe ? m_Parallel[stage] : m_MainThread[stage]).push_back(entry);
        requests.clear();
        graph->players[i]->GetStageCallbacks(requests);
        for (const DirectorStageCallbackRequest& request : requests)
        {
            if (request.stage < 0 || request.stage >= kDirectorStageCount)
                continue;
            // Entries are grouped by callback pointer, so players asking for the same function at
            // a stage are served by one call. That stage may differ from the graph's updateStage,
            // which is why RemoveGraph searches the groups of all stages.
            std::vector<CallbackGroup>& groups = m_CallbackGroups[request.stage];
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const CallbackGroup& g) { return g.callback == request.callback; });
            if (group == groups.end())
            {
                groups.push_back({request.callback, {}});
                group = groups.end() - 1;
            }
            group->entries.push_back(entry);
        }
    }
}

// A graph in neither clock list has no entries, so a repeated removal ends early. updateStage must
// be unchanged since AddGraph, or the stage entries would not be found; ApplyUpdateStage therefore
// leaves registered graphs alone.
void DirectorManager::RemoveGraph(PlayerGraph* graph)
{
    bool listed = false;
    for (std::vector<PlayerGraph*>* list : {&m_FrameClockGraphs, &m_FixedClockGraphs})
    {
        auto it = std::find(list->begin(), list->end(), graph);
        if (it != list->end())
        {
            RemoveSwapLast(*list, size_t(it - list->begin()));
            listed = true;
        }
    }
    if (!listed)
        return;
    auto ofGraph = [graph](const DirectorStageEntry& entry) { return entry.graph == graph; };
    if (graph->updateStage >= 0 && graph->updateStage < kDirectorStageCount)
    {
        RemoveEntriesIf(m_Parallel[graph->updateStage], ofGraph);
        RemoveEntriesIf(m_MainThread[graph->updateStage], ofGraph);
    }
    for (std::vector<CallbackGroup>& groups : m_CallbackGroups)
        for (CallbackGroup& group : groups)
            RemoveEntriesIf(group.entries, ofGraph);
}

void DirectorManager::StepFrameClocks(const DirectorClockTimes& times)
{
    // Done once a frame, so that later connection records come from the free lists instead of
    // being allocated one at a time.
    m_Pool.Refill();
    ClockJob job{m_FrameClockGraphs.data(), times, false};
    RunForEach(&StepClockJob, &job, uint32_t(m_FrameClockGraphs.size()), kMinClockGraphsPerJob);
}

void DirectorManager::StepFixedClocks(const DirectorClockTimes& times)
{
    ClockJob job{m_FixedClockGraphs.data(), times, true};
    RunForEach(&StepClockJob, &job, uint32_t(m_FixedClockGraphs.size()), kMinClockGraphsPerJob);
}

// Runs on a worker for the parallel lists, and OnGraphChanged with it. Play binds at most one root
// per graph, so two jobs do not write the same frame data.
void DirectorManager::PrepareEntry(DirectorStageEntry& entry)
{
    PlayableGraphVisitor visitor = MakePrepareVisitor();
    PlayableFrameData& data = entry.graph->frameData;
    TraversePlayableGraph(visitor, &data, entry.root, nullptr, nullptr, 0, nullptr, 1.0f);
    if (visitor.signature != entry.lastSignature)
    {
        data.changeFlags |= 1u;
        entry.player->OnGraphChanged(data, entry.root, entry.outputIndex);
        entry.lastSignature = visitor.signature;
    }
}

void DirectorManager::ProcessStage(int32_t stage)
{
    DrainQueues();
    if (stage < 0 || stage >= kDirectorStageCount)
        return;
    // While this is set, Play queues its graph instead of adding it. A direct add could reallocate
    // the vectors that the jobs and the loop below are reading.
    m_Processing = true;
    // Graphs of engine playables only are prepared in jobs, when there are enough of them to fill
    // two, while the main thread prepares the ones that reach script playables.
    std::vector<DirectorStageEntry>& parallel = m_Parallel[stage];
    JobGroupHandle handle{};
    SlicedForEach sliced;
    ScheduleSlicedForEach(handle, sliced, &PrepareJob, parallel.data(), uint32_t(parallel.size()),
                          kMinPreparedGraphsPerJob);
    for (DirectorStageEntry& entry : m_MainThread[stage])
        PrepareEntry(entry);
    // The callbacks walk the graphs that the jobs prepare, so the jobs must have finished first.
    if (handle.group != nullptr)
        SyncJobGroup(handle);
    for (CallbackGroup& group : m_CallbackGroups[stage])
        if (!group.entries.empty())
            group.callback(group.entries);
    m_Processing = false;
}

// Returns a 1-based index into m_Callbacks, or -1 for a class without callbacks: the first record
// stored gets 1, and GetScriptCallbacks(1) reads element 0.
int16_t DirectorManager::LookUpScriptCallbacks(void* managedClass)
{
    if (managedClass == nullptr)
        return -1;
    if (auto it = m_ClassToCallbacks.find(managedClass); it != m_ClassToCallbacks.end())
        return it->second;
    IPlayableScripting* scripting = GetPlayableScripting();
    if (scripting == nullptr)
        return -1;
    // Results, -1 included, are cached under the class named here, not the one passed in. A class
    // whose callback class differs therefore asks the scripting side on each lookup before it
    // meets the cache.
    void* replacing = scripting->GetCallbackClass(managedClass);
    if (replacing == nullptr)
        return -1;
    if (auto it = m_ClassToCallbacks.find(replacing); it != m_ClassToCallbacks.end())
        return it->second;
    PlayableScriptCallbacks record;
    record.prepareFrame = scripting->FindCallback(replacing, "PrepareFrame");
    record.processFrame = scripting->FindCallback(replacing, "ProcessFrame");
    record.onSetTime = scripting->FindCallback(replacing, "OnSetTime");
    record.onSetPlayState = scripting->FindCallback(replacing, "OnSetPlayState");
    int16_t index = -1;
    if (record.prepareFrame != nullptr || record.processFrame != nullptr || record.onSetTime != nullptr ||
        record.onSetPlayState != nullptr)
    {
        m_Callbacks.push_back(record);
        index = int16_t(m_Callbacks.size());
    }
    m_ClassToCallbacks[replacing] = index;
    return index;
}

// The pointer leads into a vector, so it holds only until LookUpScriptCallbacks adds a record or
// Reset clears the table.
const PlayableScriptCallbacks* DirectorManager::GetScriptCallbacks(int16_t index) const
{
    return index >= 1 && size_t(index) <= m_Callbacks.size() ? &m_Callbacks[size_t(index) - 1] : nullptr;
}

void DirectorManager::Reset()
{
    m_ClassToCallbacks.clear();
    m_Callbacks.clear();
    // Playables already queued for release leave the list here; otherwise the loop would queue
    // them again and they would be deleted twice. The second drain deletes what the loop queued.
    DrainPlayableQueues();
    for (Playable* playable : std::vector<Playable*>(m_LivePlayables))
        playable->ReleaseEnginePlayable();
    DrainPlayableQueues();
}

void DirectorManager::Shutdown()
{
    // A released graph stays listed until it is drained, and its player may be gone by then, so it
    // must leave before the loop below calls the players.
    DrainStack(m_Queues[kRemoveGraph], m_FreeNodes, [this](void* item) {
        PlayerGraph* graph = static_cast<PlayerGraph*>(item);
        RemoveGraph(graph);
        if (graph->releasePending)
            delete graph;
    });
    for (std::vector<PlayerGraph*>* list : {&m_FrameClockGraphs, &m_FixedClockGraphs})
        for (PlayerGraph* graph : std::vector<PlayerGraph*>(*list))
            for (DirectorPlayer* player : graph->players)
                player->OnManagerShutdown();
    Reset();
}

DirectorManager* GetDirectorManager() { return s_Manager; }

void CreateDirectorManager()
{
    if (s_Manager == nullptr)
        s_Manager = new DirectorManager();
}

void DestroyDirectorManager()
{
    if (s_Manager == nullptr)
        return;
    // s_Manager stays set meanwhile, because ReleaseEnginePlayable reaches the release queue
    // through GetDirectorManager and would delete at once without it.
    s_Manager->Shutdown();
    delete s_Manager;
    s_Manager = nullptr;
}

DirectorClockTimes GetDirectorClockTimes()
{
    return TimesFromTimeManager();
}

// --- DirectorPlayer ---

template <class TransferFunction>
void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(DirectorPlayer)

void DirectorPlayer::GetStageCallbacks(std::vector<DirectorStageCallbackRequest>& list)
{
    list.push_back({&DirectorPlayer::ProcessRoots, kStageAfterUpdate});
}

void DirectorPlayer::OnGraphChanged(PlayableFrameData&, Playable*, int32_t) {}

// The next step copies the new value into lastTime: SetTime(5) and a step of 0.5 give lastTime 5
// and time 5.5, so the jump does not show up as elapsed time.
void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        m_Graph->frameData.time = time;
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->frameData.time : 0.0;
}

void DirectorPlayer::ApplyUpdateStage()
{
    if (m_Graph != nullptr && !m_Graph->registered)
        m_Graph->updateStage = kStageAfterUpdate;
}

void DirectorPlayer::SetTimeUpdateMode(int32_t mode)
{
    if (m_Graph == nullptr)
        return;
    DirectorManager* manager = GetDirectorManager();
    if (mode == kTimeUpdateManual && m_Graph->registered && manager != nullptr)
    {
        // The manager no longer holds the graph after this, so with registered cleared
        // ReleaseGraph deletes it directly.
        manager->RemoveGraph(m_Graph);
        m_Graph->registered = false;
    }
    m_Graph->timeUpdateMode = mode;
}

void DirectorPlayer::Play(Playable* root, void* playerData, int32_t outputIndex)
{
    Stop();
    m_Graph = new PlayerGraph();
    SetTimeUpdateMode(GetDefaultTimeUpdateMode());
    ApplyUpdateStage();
    PlayerGraph& graph = *m_Graph;
    if (root == nullptr)
        MIREL_LOG_ERROR("The playable you are trying to bind is null.");
    else
    {
        Playable::Connect(root, kPlayableOutputToPlayer, -1, -1);
        graph.players.push_back(this);
        graph.outputIndexes.push_back(outputIndex >= 0 ? outputIndex : root->GetOutputCount() - 1);
        graph.roots.push_back(root);
        graph.frameData.frameId = 0;
        IPlayableScripting* scripting = GetPlayableScripting();
        graph.playerDataHandle = playerData != nullptr && scripting != nullptr ? scripting->NewStrongHandle(playerData) : 0;
        PlayableGraphVisitor visitor = MakePrepareVisitor();
        // This walk already calls PrepareFrame once. It also yields the thread safety that picks
        // the stage list, and the signature against which the first PrepareEntry compares.
        TraversePlayableGraph(visitor, &graph.frameData, root, nullptr, nullptr, 0, nullptr, 1.0f);
        graph.frameData.threadSafe = visitor.threadSafe;
        graph.signatures.push_back(visitor.signature);
    }
    graph.playerData = playerData;
    graph.frameData.playerData = playerData;
    if (graph.timeUpdateMode != kTimeUpdateManual)
    {
        if (DirectorManager* manager = GetDirectorManager())
        {
            if (manager->IsProcessing())
                manager->QueueGraphForAdd(m_Graph);
            else
                manager->AddGraph(m_Graph);
            // Set even when the graph is only queued, so that a Stop in the same stage goes
            // through the removal queue, which is drained after the adds.
            graph.registered = true;
        }
    }
}

// A registered graph cannot be deleted here, because stage entries point at it and a stage may be
// running. From the queuing on, the manager owns it, and releasePending tells the drain to delete
// it.
void DirectorPlayer::ReleaseGraph()
{
    if (m_Graph == nullptr)
        return;
    PlayerGraph* graph = m_Graph;
    m_Graph = nullptr;
    graph->releasePending = true;
    if (graph->playerDataHandle != 0)
    {
        if (IPlayableScripting* scripting = GetPlayableScripting())
            scripting->FreeHandle(graph->playerDataHandle);
        graph->playerDataHandle = 0;
    }
    DirectorManager* manager = GetDirectorManager();
    if (graph->registered && manager != nullptr)
    {
        manager->QueueGraphForRemoval(graph);
        graph->registered = false;
    }
    else
        delete graph;
}

void DirectorPlayer::Stop()
{
    ReleaseGraph();
}

void DirectorPlayer::CleanupBeforeDestroy()
{
    if (DirectorManager* manager = GetDirectorManager())
    {
        // At once: the player is gone before the removal queue would be drained.
        for (PlayerGraph* graph : std::vector<PlayerGraph*>(manager->GetFrameClockGraphs()))
            if (graph->players.size() == 1 && graph->players[0] == this)
            {
                manager->RemoveGraphNow(graph);
                // The loop also catches a graph released earlier whose removal is still queued;
                // the drain then finds it unlisted and only deletes it. The current graph loses
                // its mark so that ReleaseGraph deletes it at once.
                if (graph == m_Graph)
                    m_Graph->registered = false;
            }
    }
    ReleaseGraph();
    Super::CleanupBeforeDestroy();
}

// One walk per entry. ProcessFrame is called on a playable only when the product of the input
// weights down to it is above 0.
void DirectorPlayer::ProcessRoots(std::vector<DirectorStageEntry>& entries)
{
    for (DirectorStageEntry& entry : entries)
    {
        PlayableGraphVisitor visitor = MakeProcessVisitor();
        TraversePlayableGraph(visitor, &entry.graph->frameData, entry.root, nullptr, entry.player, entry.outputIndex,
                              nullptr, 1.0f);
    }
}
