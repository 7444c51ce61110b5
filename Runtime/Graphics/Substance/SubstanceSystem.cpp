/*
 * Runs procedural material work on one worker thread and carries its results back to the main
 * thread. The main thread fills an outgoing batch and swaps it with the worker's when the worker
 * is idle; the worker answers through an incoming batch guarded by a small lock. Finished pixels
 * travel from the kit's output callback through that batch into a per-material map, and are
 * uploaded a few materials per update. Atomic counters of commands, results and fences tell
 * WaitForIdle when everything has drained. UpdateProceduralMaterials drives all of this and must
 * keep being called, as the worker also depends on it for input images.
 */
#include "Runtime/Graphics/Substance/SubstanceSystem.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Substance/ProceduralTexture.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace TK = Mirel::TextureKit;

namespace
{
constexpr int kLockSpins = 16;

// Budget bytes by level; other levels give 1 byte.
constexpr uint64_t kBudgetByLevel[] = {67108864ull, 134217728ull, 268435456ull, 0ull};

uint64_t BudgetForLevel(int32_t level)
{
    return level >= 0 && level < 4 ? kBudgetByLevel[level] : 1ull;
}

bool OnMainThread(std::thread::id mainThread)
{
    return std::this_thread::get_id() == mainThread;
}
} // namespace

// The constructing thread is recorded as the main thread, and later checks compare against it.
SubstanceSystem::SubstanceSystem(TK::Kit& kit, SubstanceJobs& jobs)
    : m_Kit(kit), m_Jobs(jobs), m_MainThread(std::this_thread::get_id())
{
    m_WorkerWake.Create();
    m_Shared.Create();
    TK::EngineCallbacks callbacks;
    callbacks.allocate = &SubstanceSystem::OnMalloc;
    callbacks.release = &SubstanceSystem::OnFree;
    callbacks.output = &SubstanceSystem::OnOutput;
    callbacks.user = this;
    if (m_Kit.InitEngineContext(&m_EngineContext, callbacks) != TK::kOk)
        m_EngineContext = nullptr;
    // Started last, because WorkerLoop waits on a semaphore that has to exist already.
    m_Worker = std::thread([this] { WorkerLoop(); });
}

SubstanceSystem::~SubstanceSystem()
{
    // The worker goes first: nothing it holds may be freed under it.
    m_Quit.store(true);
    // The signal follows the quit flag, so the woken worker sees it and leaves before touching
    // another batch. Commands may therefore remain queued, and the loop below disposes of them.
    m_WorkerWake.Signal();
    m_Worker.join();
    for (SubstanceCommandBatch& batch : m_Batches)
        FreeQueued(batch);
    for (ProceduralMaterialData* snapshot : m_PackList)
        m_Jobs.DestroySnapshot(snapshot);
    m_PackList.clear();
    for (auto& [materialID, results] : m_ResultsPerMaterial)
        for (MaterialResult& entry : results)
            OnFree(entry.result.pixels);
    m_ResultsPerMaterial.clear();
    // The context goes after the queued commands, since those may still hold engine handles
    // created in it.
    if (m_EngineContext != nullptr)
        m_Kit.ReleaseEngineContext(m_EngineContext);
    m_Shared.Destroy();
    m_WorkerWake.Destroy();
}

// Disposes of what queued commands own without running them. A new command type that owns a
// snapshot, pixels or a handle needs a case here, or its payload leaks at shutdown.
void SubstanceSystem::FreeQueued(SubstanceCommandBatch& batch)
{
    for (const SubstanceCommand& command : batch)
    {
        switch (command.type)
        {
            case kSubstanceReleaseSnapshotBudget:
            case kSubstanceGenerate:
            case kSubstanceAddToPackList:
            case kSubstanceApplyAndQueue:
            case kSubstanceApply:
                m_Jobs.DestroySnapshot(command.snapshot);
                break;
            case kSubstanceResult:
                OnFree(command.output.result.pixels);
                break;
            case kSubstanceReleaseHandle:
                m_Kit.ReleaseEngineHandle(command.handle);
                break;
            default:
                break;
        }
        m_OutstandingCommands.fetch_sub(1);
    }
    batch = SubstanceCommandBatch(kMemSubstance);
}

// Serves both as the kit's allocator and for the system's own buffers. Alignment is raised to at
// least 16. Failure is logged and returns null, so callers must check; the memory goes back
// through OnFree.
void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* memory = MallocAlignedWithLabel(size, int(std::max<size_t>(alignment, 16)), kMemSubstance,
                                          kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__);
    if (memory == nullptr)
        LogFormatted(kLogError, __FILE__, __LINE__, "Could not allocate %d bytes in OnMalloc (SubstanceSystem)",
                     int(size));
    return memory;
}

void SubstanceSystem::OnFree(void* memory)
{
    if (memory != nullptr)
        FreeWithLabel(memory, kMemSubstance);
}

void SubstanceSystem::AppendOutgoing(const SubstanceCommand& command)
{
    // Counted before it is queued, so IsBusyNow cannot report idle while the command sits in the
    // batch. The batch itself has no lock: appending belongs to the main thread, which also swaps
    // it.
    m_OutstandingCommands.fetch_add(1);
    m_Outgoing->push_back(command);
}

// A material is listed once, however often it is added, so its time is not advanced twice in one
// update.
void SubstanceSystem::AddAnimated(int32_t materialID)
{
    if (std::find(m_Animated.begin(), m_Animated.end(), materialID) == m_Animated.end())
        m_Animated.push_back(materialID);
}

void SubstanceSystem::RemoveAnimated(int32_t materialID)
{
    m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), materialID), m_Animated.end());
}

// Null means the handle has no entry. An entry whose users were all removed still exists and
// yields an empty set.
const std::set<int32_t>* SubstanceSystem::GetHandleUsers(TK::EngineHandle* handle) const
{
    auto it = m_HandleUsers.find(handle);
    return it == m_HandleUsers.end() ? nullptr : &it->second;
}

void SubstanceSystem::RemoveHandleUser(TK::EngineHandle* handle, int32_t materialID)
{
    auto it = m_HandleUsers.find(handle);
    if (it != m_HandleUsers.end())
        it->second.erase(materialID);
}

// The cast gives null when there is no manager or it is of another type.
SubstanceSystem* GetSubstanceSystem()
{
    return dynamic_cast<SubstanceSystem*>(GetProceduralMaterialSystem());
}

LinkedSubstanceData* SubstanceSystem::CreateHolder()
{
    LinkedSubstanceData* holder = MIREL_NEW(LinkedSubstanceData, kMemSubstance);
    // The first reference belongs to the creator, who must give it back through ReleaseHolder.
    holder->references.store(1);
    return holder;
}

void SubstanceSystem::ReleaseHolder(LinkedSubstanceData* holder)
{
    // fetch_sub returns the count before the subtraction, so 1 identifies the last owner and
    // everyone else leaves here.
    if (holder == nullptr || holder->references.fetch_sub(1) != 1)
        return;
    m_HandleUsers.erase(holder->handle);
    LinkedSubstanceData* expected = holder;
    // Clears the active holder only if it is this one; a different active holder stays in place.
    m_ActiveHolder.compare_exchange_strong(expected, nullptr);
    if (holder->handle != nullptr)
        ReleaseEngineHandle(holder->handle);
    if (!holder->notOwned)
        OnFree(const_cast<void*>(holder->data));
    MIREL_DELETE(holder, kMemSubstance);
}

void SubstanceSystem::ReleaseEngineHandle(TK::EngineHandle* handle)
{
    // The worker may be computing with this handle, so the main thread queues the release behind
    // the running batch. On the worker, or with the worker idle, it is released at once.
    if (OnMainThread(m_MainThread) && m_WorkerBusy.load() > 0)
    {
        SubstanceCommand command;
        command.type = kSubstanceReleaseHandle;
        command.handle = handle;
        AppendOutgoing(command);
        return;
    }
    m_Kit.ReleaseEngineHandle(handle);
}

void SubstanceSystem::LockIncoming()
{
    for (;;)
    {
        // The main thread holds the lock only to run the incoming batch: a short spin usually
        // outlasts it and saves the sleep and the wake.
        for (int spin = 0; spin < kLockSpins; ++spin)
        {
            int32_t expected = 0;
            // The plain load comes first so that spinning does not keep writing to the shared
            // word. expected is set anew each round because a failed exchange overwrites it.
            if (m_IncomingLock.load(std::memory_order_relaxed) == 0 && m_IncomingLock.compare_exchange_strong(expected, 1))
                return;
            std::this_thread::yield();
        }
        int32_t expected = 0;
        if (m_IncomingLock.compare_exchange_strong(expected, 1))
            return;
        m_IncomingWaiter.store(1);
        // The main thread signals when it releases the lock with a waiter recorded; a wait that
        // misses the release is ended by the next one, a frame later at most.
        m_Shared.WaitForSignal(0.001);
    }
}

// No signal is needed: the main thread never sleeps on this lock, it just tries again at its next
// update.
void SubstanceSystem::UnlockIncoming()
{
    m_IncomingLock.store(0);
}

// Pass false only while already holding the lock, as GenerateSnapshot does. The lock is not
// recursive, so passing true there would wait for itself forever.
void SubstanceSystem::PostToMainThread(const SubstanceCommand& command, bool lock)
{
    m_OutstandingCommands.fetch_add(1);
    if (lock)
        LockIncoming();
    m_Incoming->push_back(command);
    if (lock)
        UnlockIncoming();
}

// Takes the incoming lock, so it must not be called between LockIncoming and UnlockIncoming. The
// text is composed later on the main thread, where the material's name is looked up.
void SubstanceSystem::ReportSubstanceError(const char* message, int32_t materialID, uint32_t code)
{
    SubstanceCommand command;
    command.type = kSubstanceReportError;
    command.error.materialID = materialID;
    command.error.code = code;
    command.error.message = message;
    PostToMainThread(command, true);
}

// Three counters cover the stages of a result: its command, its wait for upload and the fence
// after it. Each stage raises its counter before the previous one falls, so work moving on is
// never mistaken for idleness.
bool SubstanceSystem::IsBusyNow() const
{
    return m_OutstandingCommands.load() > 0 || m_OutstandingResults.load() > 0 || m_OutstandingFences.load() > 0;
}

void SubstanceSystem::RunMainThreadWork()
{
    if (OnMainThread(m_MainThread))
        UpdateProceduralMaterials(this, false);
}

void SubstanceSystem::RunSubstanceCommands(SubstanceCommandBatch& batch)
{
    // By index: a command may append to this very batch (none does today, but a pointer would not
    // survive a grow).
    for (size_t i = 0; i < batch.size(); ++i)
    {
        const SubstanceCommand command = batch[i];
        RunCommand(command);
        // Lowered only after the command has run, so that whatever it started is already counted.
        m_OutstandingCommands.fetch_sub(1);
    }
    // An unusually large batch gives its storage back; a normal one keeps it for reuse.
    if (batch.size() > kBatchKeepLimit)
        batch = SubstanceCommandBatch(kMemSubstance);
    else
        batch.clear();
}

// Both threads run this switch, and the queue a command was put in decides which one. Commands
// that post with the lock, such as kSubstanceGenerate, must go to the worker: the main thread
// holds that lock while it runs the incoming batch.
void SubstanceSystem::RunCommand(const SubstanceCommand& command)
{
    switch (command.type)
    {
        case kSubstanceAddHandleUser:
            m_HandleUsers[command.handleUser.handle].insert(command.handleUser.materialID);
            break;
        case kSubstanceReleaseSnapshotBudget:
            // The holder is reached through the snapshot, so its budget is lowered before the
            // snapshot is destroyed.
            if (LinkedSubstanceData* holder = m_Jobs.GetSnapshotHolder(*command.snapshot))
                SetMemoryBudget(*holder, false, false);
            m_Jobs.DestroySnapshot(command.snapshot);
            break;
        case kSubstanceReportError:
        {
            // The material may be gone by the time its error arrives. The line then says INVALID
            // and is logged against object 0.
            const char* name = m_Jobs.GetMaterialName(command.error.materialID);
            char line[1024];
            snprintf(line, sizeof(line), "%s Material(%s) Error Code (%u)", command.error.message,
                     name != nullptr ? name : "INVALID", command.error.code);
            LogMessage(line, 0, __FILE__, __LINE__, kLogError, name != nullptr ? command.error.materialID : 0, 0, 0);
            break;
        }
        case kSubstancePack:
            PackPendingMaterials();
            break;
        case kSubstanceEnableGeneration:
            m_GenerationEnabled.store(1);
            break;
        case kSubstanceGenerate:
            GenerateSnapshot(command.snapshot);
            break;
        case kSubstanceQueueFromWorker:
            m_Jobs.QueueFromWorker(command.materialID);
            break;
        case kSubstanceAddToPackList:
            m_PackList.push_back(command.snapshot);
            // The list belongs to the thread running these commands; this atomic count is what
            // WaitForIdle may read from another.
            m_PackListCount.store(int32_t(m_PackList.size()));
            break;
        case kSubstanceApplyAndQueue:
            m_Jobs.ApplySnapshot(command.snapshot, true);
            break;
        case kSubstanceReleaseHandle:
            m_Kit.ReleaseEngineHandle(command.handle);
            break;
        case kSubstanceApply:
            m_Jobs.ApplySnapshot(command.snapshot, false);
            break;
        case kSubstanceResult:
            // Ownership of the pixels passes from the command to this map until IntegrateResults
            // frees them.
            m_ResultsPerMaterial[command.output.materialID].push_back({command.output.textureID, command.output.result});
            m_OutstandingResults.fetch_add(1);
            break;
        case kSubstanceWaitFence:
            if (GfxDevice* device = GetGfxDevicePtr())
                device->WaitOnCPUFence(command.fence);
            m_OutstandingFences.fetch_sub(1);
            break;
        case kSubstanceGenerationAnswered:
            m_Jobs.DecrementPendingGenerations(command.materialID);
            break;
        default:
            break;
    }
}

void SubstanceSystem::GenerateSnapshot(ProceduralMaterialData* snapshot)
{
    // Read first, because the snapshot may be destroyed before the ID is needed.
    const int32_t materialID = m_Jobs.GetSnapshotMaterial(*snapshot);
    if (!IsGenerationEnabled())
    {
        // A refused generation is still answered, otherwise the material's pending count would
        // never come down.
        SubstanceCommand answer;
        answer.type = kSubstanceGenerationAnswered;
        answer.materialID = materialID;
        PostToMainThread(answer, true);
        m_Jobs.DestroySnapshot(snapshot);
        return;
    }
    // OnOutput keeps pictures only while this is set, and it collects them in m_CurrentResults.
    m_CurrentSnapshot = snapshot;
    m_CurrentResults.clear();
    const bool ok = m_Jobs.StartComputation(*snapshot);
    // One lock spans the whole group, so the main thread sees the snapshot's apply command
    // followed by all its results, never a part of them.
    LockIncoming();
    SubstanceCommand apply;
    apply.type = kSubstanceApply;
    apply.snapshot = snapshot;
    PostToMainThread(apply, false);
    if (ok)
    {
        for (const auto& [textureID, result] : m_CurrentResults)
        {
            SubstanceCommand output;
            output.type = kSubstanceResult;
            output.output.materialID = materialID;
            output.output.textureID = textureID;
            output.output.result = result;
            PostToMainThread(output, false);
        }
    }
    else
    {
        // Results of a failed computation are not sent, so their pixels are freed here. On success
        // the posted commands own them, and the clear below merely drops the entries.
        for (auto& [textureID, result] : m_CurrentResults)
            OnFree(result.pixels);
        SubstanceCommand answer;
        answer.type = kSubstanceGenerationAnswered;
        answer.materialID = materialID;
        PostToMainThread(answer, false);
    }
    UnlockIncoming();
    m_CurrentResults.clear();
    m_CurrentSnapshot = nullptr;
}

void SubstanceSystem::PackPendingMaterials()
{
    if (m_PackList.empty())
        return;
    std::vector<ProceduralMaterialData*> list;
    list.swap(m_PackList);
    m_Jobs.PackSnapshots(list);
    // Reset only once linking has finished, so a progress display does not count the materials as
    // done while they are still being packed.
    m_PackListCount.store(0);
}

// Takes over texture.pixels: each path either frees them or stores them in the current results.
// m_PendingOutputs translates the output UID into a texture ID, and an output not listed there is
// dropped.
void SubstanceSystem::OnOutput(void* user, TK::EngineHandle*, uint32_t outputUid, const TK::OutputTexture& texture)
{
    auto* system = static_cast<SubstanceSystem*>(user);
    auto it = system->m_PendingOutputs.find(outputUid);
    if (system->m_CurrentSnapshot == nullptr || it == system->m_PendingOutputs.end())
    {
        OnFree(texture.pixels);
        return;
    }
    // Sizes the kit answers are checked before anything is uploaded or kept for them.
    if (!IsSubstanceOutputSizeAllowed(texture.width, texture.height, texture.mipCount))
    {
        OnFree(texture.pixels);
        system->ReportSubstanceError("Substance output size does not fit its texture",
                                     system->m_Jobs.GetSnapshotMaterial(*system->m_CurrentSnapshot), 0);
        return;
    }
    SubstanceOutputResult& result = system->m_CurrentResults[it->second];
    // If a texture is answered twice in one computation, the earlier pixels are freed and the
    // later ones kept.
    OnFree(result.pixels);
    result.pixels = static_cast<uint8_t*>(texture.pixels);
    result.width = texture.width;
    result.height = texture.height;
    result.format = texture.format;
    result.channelOrder = texture.channelOrder;
    result.mipCount = texture.mipCount;
}

// Called off the main thread to have it copy an image, and blocks until that is done or time runs
// out. The state word reads 0 for no request, 1 for requested and 2 for being copied. The
// destination is the caller's and must stay valid until this returns.
bool SubstanceSystem::FetchImage(int32_t materialID, int32_t textureID, SubstanceImage& destination)
{
    m_ImageFetch.materialID = materialID;
    m_ImageFetch.textureID = textureID;
    m_ImageFetch.destination = &destination;
    // Stored after the other fields, because this is what lets the main thread read them.
    m_ImageFetch.requested.store(1);
    // One deadline covers the whole wait, so unrelated wakes shorten the remaining time instead of
    // restarting it.
    const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kImageFetchTimeoutSeconds);
    // The shared semaphore also wakes lock waiters, so a signal alone proves nothing: the state
    // word says whether the copy is done.
    while (m_ImageFetch.requested.load() != 0)
    {
        const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left > 0.0)
        {
            m_Shared.WaitForSignal(left);
            continue;
        }
        int32_t expected = 1;
        // This exchange decides the race at the deadline: if it succeeds the request is withdrawn,
        // and if it fails the main thread has already taken it.
        if (m_ImageFetch.requested.compare_exchange_strong(expected, 0))
        {
            // Taken back unserved: the main thread will not touch the destination now.
            m_ImageFetch.destination = nullptr;
            ReportSubstanceError("Failed to apply substance input image", materialID, 0);
            return false;
        }
        // The main thread is copying; it finishes without waiting for anything.
        m_Shared.WaitForSignal(0.001);
    }
    m_ImageFetch.destination = nullptr;
    return true;
}

void SubstanceSystem::FetchImageInput()
{
    int32_t expected = 1;
    // Moving from 1 to 2 claims the request, after which the waiting thread can no longer withdraw
    // it.
    if (!m_ImageFetch.requested.compare_exchange_strong(expected, 2))
        return;
    SubstanceImage& destination = *m_ImageFetch.destination;
    if (!m_Jobs.ReadImageInput(m_ImageFetch.materialID, m_ImageFetch.textureID, destination))
    {
        // Opaque red, at the size asked for (one texel when none was).
        destination.width = std::max(destination.width, 1);
        destination.height = std::max(destination.height, 1);
        // A destination of 0 by 0 becomes 1 by 1 and receives the four bytes 255, 0, 0, 255.
        const size_t texels = size_t(destination.width) * size_t(destination.height);
        destination.texels.assign(texels * 4, 0);
        for (size_t i = 0; i < texels; ++i)
        {
            destination.texels[i * 4 + 0] = 255;
            destination.texels[i * 4 + 3] = 255;
        }
    }
    // Must follow the last write to the destination: once the word is 0, the waiting thread may
    // read the image and return.
    m_ImageFetch.requested.store(0);
    m_Shared.Signal();
}

void SubstanceSystem::IntegrateResults()
{
    // The cap spreads uploads over several updates; materials beyond it wait in the map for the
    // next call.
    const size_t count = std::min(kMaterialsPerUpdate, m_ResultsPerMaterial.size());
    for (size_t n = 0; n < count; ++n)
    {
        auto it = m_ResultsPerMaterial.begin();
        const int32_t materialID = it->first;
        std::vector<MaterialResult>& results = it->second;
        // A null name means the material no longer exists, so nothing is uploaded and there is no
        // pending count to lower.
        if (m_Jobs.GetMaterialName(materialID) != nullptr)
        {
            for (MaterialResult& entry : results)
                m_Jobs.UploadResult(entry.textureID, entry.result);
            m_Jobs.ReleaseFirstResultsHold(materialID);
            m_Jobs.DecrementPendingGenerations(materialID);
        }
        // Uploaded or not (texture gone, material gone), the pixels and the count go.
        for (MaterialResult& entry : results)
        {
            OnFree(entry.result.pixels);
            m_OutstandingResults.fetch_sub(1);
        }
        m_ResultsPerMaterial.erase(it);
    }
    // The fence is inserted only by the update that uploads the last outstanding result, so one
    // fence covers the whole run of uploads. Its counter keeps IsBusyNow true until the worker has
    // waited on it.
    if (count > 0 && m_OutstandingResults.load() == 0)
    {
        m_OutstandingFences.fetch_add(1);
        GfxDevice* device = GetGfxDevicePtr();
        SubstanceCommand fence;
        fence.type = kSubstanceWaitFence;
        fence.fence = device != nullptr ? device->InsertCPUFence() : 0;
        AppendOutgoing(fence);
    }
}

// Sends the holder's core mask and memory budget to the kit. active chooses between the working
// and the idle level, and bumpLevel first raises the working level by one.
void SubstanceSystem::SetMemoryBudget(LinkedSubstanceData& holder, bool active, bool bumpLevel)
{
    TK::BudgetRecord record;
    const int32_t cores = int32_t(GetProcessorCount());
    for (int32_t i = 0; i < int32_t(TK::BudgetRecord::kCoreCount); ++i)
    {
        // With 8 cores, usage 2 allows cores 0 to 3 and usage 1 allows core 0 alone; other values
        // allow every core. The maximum with 1 leaves core 0 available on a single-core machine.
        const bool mayNot =
                (m_ProcessorUsage == 2 && i >= std::max(1, cores / 2)) || (m_ProcessorUsage == 1 && i > 0);
        record.bytes[TK::BudgetRecord::kCoresOffset + size_t(i)] =
                mayNot ? TK::BudgetRecord::kCoreMayNotRun : TK::BudgetRecord::kCoreMayRun;
    }
    if (bumpLevel)
        ++holder.budgetLevel;
    uint64_t budget = BudgetForLevel(active ? holder.budgetLevel : holder.idleBudgetLevel);
    // An active holder whose level lies outside the table would get 1 byte, so it receives the
    // level 0 budget of 67108864 instead.
    if (active && budget == 1)
        budget = kBudgetByLevel[0];
    std::memcpy(record.bytes + TK::BudgetRecord::kMemoryOffset, &budget, sizeof(budget));
    if (m_Kit.SetMemoryBudget(holder.handle, record) != TK::kOk)
        LogFormatted(kLogError, __FILE__, __LINE__, "Failed to set substance memory budget");
    if (!bumpLevel && m_Kit.Start(holder.handle) != TK::kOk)
        LogFormatted(kLogError, __FILE__, __LINE__, "Failed to update substance memory budget");
}

void SubstanceSystem::ActivateMemoryBudget(LinkedSubstanceData& holder)
{
    // The previous holder is taken out before its budget is lowered, and the new one is published
    // only after its own is set. The comparison of handles keeps a shared handle from being set to
    // idle just before it is used.
    LinkedSubstanceData* previous = m_ActiveHolder.exchange(nullptr);
    if (previous != nullptr && previous != &holder && previous->handle != holder.handle)
        SetMemoryBudget(*previous, false, false);
    SetMemoryBudget(holder, true, false);
    m_ActiveHolder.store(&holder);
}

void SubstanceSystem::WorkerLoop()
{
    for (;;)
    {
        m_WorkerWake.WaitForSignal();
        if (m_Quit.load())
            return;
        RunSubstanceCommands(*m_WorkerBatch);
        // Cleared after the batch has been emptied. From this point the main thread may swap
        // batches, and it gets an empty one back to fill.
        m_WorkerBusy.store(0);
    }
}

void UpdateProceduralMaterials(SubstanceSystem* system, bool skipAnimation)
{
    // Requests made since the last update collapse into one: three of them queue a single pack
    // command, which handles the whole pack list. It is queued before the hand-over below, so it
    // can leave in the same update.
    if (system->m_PendingPackRequests.exchange(0) > 0)
    {
        SubstanceCommand pack;
        pack.type = kSubstancePack;
        system->AppendOutgoing(pack);
    }
    int32_t unlocked = 0;
    // Tried once and never waited for: if the worker holds the lock, its commands are run at a
    // later update and the frame does not stall.
    if (system->m_IncomingLock.compare_exchange_strong(unlocked, 1))
    {
        system->RunSubstanceCommands(*system->m_Incoming);
        system->m_IncomingLock.store(0);
        int32_t waiting = 1;
        // The waiter mark is taken down together with the signal, so a sleeping worker is woken
        // once per recorded wait.
        if (system->m_IncomingWaiter.compare_exchange_strong(waiting, 0))
            system->m_Shared.Signal();
    }
    int32_t idle = 0;
    // The swap is allowed only when the worker is idle, because it exchanges the batch the worker
    // reads from. Otherwise commands keep collecting in the outgoing batch.
    if (!system->m_Outgoing->empty() && system->m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        std::swap(system->m_Outgoing, system->m_WorkerBatch);
        system->m_WorkerWake.Signal();
    }
    system->FetchImageInput();
    // Animated time does not advance while the main thread sits in WaitForIdle, whose own loop
    // calls this function.
    if (!system->m_Waiting && !skipAnimation && IsPlayModeActive() && !system->m_Animated.empty())
    {
        TimeManager* time = GetTimeManager();
        const float now = time != nullptr ? float(time->GetCurTime()) : 0.0f;
        for (size_t i = 0; i < system->m_Animated.size();)
        {
            if (system->m_Jobs.UpdateAnimatedTime(system->m_Animated[i], now))
                ++i;
            else
                system->m_Animated.erase(system->m_Animated.begin() + std::ptrdiff_t(i));
        }
    }
    system->IntegrateResults();
}

// On the main thread the loop runs the updates itself. On another thread it only sleeps and polls,
// so it ends only if the main thread keeps updating.
void WaitForIdle(SubstanceSystem* system, SubstanceWaitProgress* progress)
{
    const bool mainThread = OnMainThread(system->m_MainThread);
    if (mainThread)
        system->m_Waiting = true;
    float n = float(system->m_PackListCount.load());
    if (progress != nullptr)
        progress->total += n;
    while (system->IsBusyNow())
    {
        if (mainThread)
            UpdateProceduralMaterials(system, false);
        if (progress != nullptr)
        {
            const float left = float(system->m_PackListCount.load());
            // Progress grows by the drop in the pack list since the last look. With 4 waiting and
            // a total of 4, a fall to 0 brings done to 4 and the output to the full weight. A
            // total of 0 reports 1.
            progress->done = std::min(progress->done + (n - left), progress->total);
            if (progress->out != nullptr)
                *progress->out = progress->total == 0.0f ? 1.0f : progress->done * progress->weight / progress->total;
            n = left;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (mainThread)
        system->m_Waiting = false;
}
