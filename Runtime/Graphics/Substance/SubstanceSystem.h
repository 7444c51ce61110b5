#pragma once

// The procedural-material system: the main thread queues link and generate requests, one worker
// thread runs every texture-kit call, and the results come back once per frame as uploads.
//
//   SubstanceSystem system(kit, jobs);   // starts the worker
//   system.AppendOutgoing(command);      // main thread, any number per frame
//   UpdateProceduralMaterials(&system, false);  // once per frame: hand over, integrate
//   WaitForIdle(&system, nullptr);        // until nothing is outstanding
//
// Commands travel in three batches: the main thread fills the outgoing one, swaps it with the
// worker's (pointers only) when the worker is idle, and the worker answers into the incoming one
// under a spin lock whose waiter sleeps on a semaphore. The worker never touches an engine or
// managed object: everything it learns about materials travels inside the commands.
#include "Platform/TextureKit/TextureKit.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <thread>
#include <vector>

struct ProceduralMaterialData;
struct LinkedSubstanceData;

// One generated output: its pixels (label Substance, owned by the record until uploaded or freed),
// its size, the kit's format code and its mip count (0: the full chain for the size).
struct SubstanceOutputResult
{
    uint8_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    // Carried, not interpreted.
    uint8_t channelOrder = 0;
    uint8_t mipCount = 0;
};

enum SubstanceCommandType : int32_t
{
    kSubstanceAddHandleUser = 0,
    kSubstanceReleaseSnapshotBudget = 1,
    kSubstanceReportError = 2,
    kSubstancePack = 3,
    kSubstanceNothing = 4,
    kSubstanceEnableGeneration = 5,
    kSubstanceGenerate = 6,
    kSubstanceQueueFromWorker = 7,
    kSubstanceAddToPackList = 8,
    kSubstanceApplyAndQueue = 9,
    kSubstanceReleaseHandle = 10,
    kSubstanceApply = 11,
    kSubstanceResult = 12,
    kSubstanceWaitFence = 13,
    kSubstanceGenerationAnswered = 14,
};

// The payloads of several fields.
struct SubstanceHandleUser
{
    Mirel::TextureKit::EngineHandle* handle;
    int32_t materialID;
};
struct SubstanceErrorReport
{
    int32_t materialID;
    uint32_t code;
    // A fixed text; never freed.
    const char* message;
};
struct SubstanceOutputPost
{
    int32_t materialID;
    int32_t textureID;
    SubstanceOutputResult result;
};

// A type and a 24-byte payload read per type.
struct SubstanceCommand
{
    int32_t type = kSubstanceNothing;
    union
    {
        SubstanceHandleUser handleUser;
        Mirel::TextureKit::EngineHandle* handle;
        ProceduralMaterialData* snapshot;
        SubstanceErrorReport error;
        int32_t materialID;
        int32_t fence;
        SubstanceOutputPost output;
    };

    SubstanceCommand() : output{} {}
};
static_assert(sizeof(SubstanceCommand) == 32);

using SubstanceCommandBatch = dynamic_array<SubstanceCommand>;

// A texel image an image input is fetched into: 8-bit RGBA.
struct SubstanceImage
{
    std::vector<uint8_t> texels;
    int32_t width = 0;
    int32_t height = 0;
};

// The progress a waiting load reports: *out = done * weight / total (1 when total is 0).
struct SubstanceWaitProgress
{
    float* out = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
};

// What the system asks of the materials, textures and snapshots it moves around. The main-thread
// operations name objects by instance id and answer false (or null) for one that is gone; the
// worker operations see snapshots alone.
class SubstanceJobs
{
public:
    virtual ~SubstanceJobs() = default;

    // Main thread.
    virtual const char* GetMaterialName(int32_t materialID) = 0;
    virtual bool DecrementPendingGenerations(int32_t materialID) = 0;
    // Drops the hold a material's first results keep on its linked data, when it has one.
    virtual void ReleaseFirstResultsHold(int32_t materialID) = 0;
    virtual bool UploadResult(int32_t textureID, const SubstanceOutputResult& result) = 0;
    virtual bool UpdateAnimatedTime(int32_t materialID, float time) = 0;
    // Copies the snapshot's state into its material and destroys it; queue asks for the material
    // to be queued again (normal).
    virtual void ApplySnapshot(ProceduralMaterialData* snapshot, bool queue) = 0;
    virtual void QueueFromWorker(int32_t materialID) = 0;
    // The texture's pixels as the engine's input: false when they cannot be read (the texture
    // logs why).
    virtual bool ReadImageInput(int32_t materialID, int32_t textureID, SubstanceImage& destination) = 0;

    // Either thread, for the snapshot's owner of the moment.
    virtual int32_t GetSnapshotMaterial(const ProceduralMaterialData& snapshot) = 0;
    virtual LinkedSubstanceData* GetSnapshotHolder(const ProceduralMaterialData& snapshot) = 0;
    virtual void DestroySnapshot(ProceduralMaterialData* snapshot) = 0;

    // Worker.
    virtual void PackSnapshots(std::vector<ProceduralMaterialData*>& list) = 0;
    // One computation; false when no results may be delivered. Results go to the system's
    // current results through its output callback.
    virtual bool StartComputation(ProceduralMaterialData& snapshot) = 0;
};

// The engine handle linked materials share, with its references and budget levels (the linked data
// itself is the linking pass's).
struct LinkedSubstanceData
{
    const void* data = nullptr;
    size_t size = 0;
    Mirel::TextureKit::EngineHandle* handle = nullptr;
    std::atomic<int32_t> references{0};
    std::atomic<int32_t> users{0};
    bool notOwned = false;
    int32_t budgetLevel = 0;
    int32_t idleBudgetLevel = 4;
};

// The singleton between the main thread and the worker. Created and destroyed on the main thread;
// the destructor joins the worker before anything is freed.
class SubstanceSystem;
void UpdateProceduralMaterials(SubstanceSystem* system, bool skipAnimation);

class SubstanceSystem : public ProceduralMaterialSystem
{
public:
    static constexpr size_t kBatchKeepLimit = 32;
    static constexpr size_t kMaterialsPerUpdate = 40;
    // How long the worker waits for the main thread to serve an image input.
    static constexpr double kImageFetchTimeoutSeconds = 5.0;

    // Starts the worker; the kit and the jobs outlive the system.
    SubstanceSystem(Mirel::TextureKit::Kit& kit, SubstanceJobs& jobs);
    // Stops and joins the worker, then frees whatever is still queued without running it.
    ~SubstanceSystem() override;
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    // --- Main thread ---

    // Counts the command and appends it to the outgoing batch.
    void AppendOutgoing(const SubstanceCommand& command);
    const SubstanceCommandBatch& GetOutgoing() const { return *m_Outgoing; }
    SubstanceCommandBatch& GetOutgoing() { return *m_Outgoing; }
    // Counts one pack request for the next update to hand over.
    void AddPendingPackRequest() { m_PendingPackRequests.fetch_add(1); }
    void AddAnimated(int32_t materialID);
    void RemoveAnimated(int32_t materialID);
    const std::vector<int32_t>& GetAnimated() const { return m_Animated; }
    void IncrementLoadCounter() override { ++m_LoadCounter; }
    void UpdateFrame(bool skipAnimation) override { UpdateProceduralMaterials(this, skipAnimation); }
    int32_t GetLoadCounter() const { return m_LoadCounter; }
    // Releases at once while the worker is idle, else leaves it to the worker.
    void ReleaseEngineHandle(Mirel::TextureKit::EngineHandle* handle);
    void SetProcessorUsage(int32_t usage) { m_ProcessorUsage = usage; }
    const std::set<int32_t>* GetHandleUsers(Mirel::TextureKit::EngineHandle* handle) const;
    void ForgetHandleUsers(Mirel::TextureKit::EngineHandle* handle) { m_HandleUsers.erase(handle); }
    void RemoveHandleUser(Mirel::TextureKit::EngineHandle* handle, int32_t materialID);
    // A new holder with one reference (label Substance).
    static LinkedSubstanceData* CreateHolder();
    // Drops one reference; the last releases the engine handle (on the worker while it is busy),
    // the linked data unless not owned, and the holder.
    void ReleaseHolder(LinkedSubstanceData* holder);
    LinkedSubstanceData* GetActiveHolder() const { return m_ActiveHolder.load(); }

    // --- Any thread ---

    void PostToMainThread(const SubstanceCommand& command, bool lock);
    void ReportSubstanceError(const char* message, int32_t materialID, uint32_t code);
    bool IsBusy() override { return IsBusyNow(); }
    bool IsBusyNow() const;
    int32_t GetOutstandingCommands() const { return m_OutstandingCommands.load(); }
    int32_t GetOutstandingResults() const { return m_OutstandingResults.load(); }
    int32_t GetOutstandingFences() const { return m_OutstandingFences.load(); }
    bool IsGenerationEnabled() const { return m_GenerationEnabled.load() != 0; }
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* memory);

    // --- Worker ---

    // The incoming lock, for a run of posts without it.
    void LockIncoming();
    void UnlockIncoming();
    // Served by the main thread's next update; when that does not come within the limit, the
    // request is taken back, the input's failure reported, and false answered.
    bool FetchImage(int32_t materialID, int32_t textureID, SubstanceImage& destination);
    // The computation running now, and the outputs it has delivered (by texture instance id).
    ProceduralMaterialData* GetCurrentSnapshot() const { return m_CurrentSnapshot; }
    std::map<int32_t, SubstanceOutputResult>& GetCurrentResults() { return m_CurrentResults; }
    // Pending outputs of the current computation, by linked UID: the texture instance id each
    // finished output goes to.
    std::map<uint32_t, int32_t>& GetPendingOutputs() { return m_PendingOutputs; }

    Mirel::TextureKit::Kit& GetKit() { return m_Kit; }
    Mirel::TextureKit::EngineContext* GetEngineContext() const { return m_EngineContext; }
    // The memory budget of a holder's engine handle: active gets the holder's level (bumped first
    // when asked), inactive its idle level.
    void SetMemoryBudget(LinkedSubstanceData& holder, bool active, bool bumpLevel);
    void ActivateMemoryBudget(LinkedSubstanceData& holder);

    // The batch rules, for the update and the worker.
    void RunSubstanceCommands(SubstanceCommandBatch& batch);

    friend void UpdateProceduralMaterials(SubstanceSystem* system, bool skipAnimation);
    friend void WaitForIdle(SubstanceSystem* system, SubstanceWaitProgress* progress);

protected:
    bool HasPendingGenerations() override { return IsBusyNow(); }
    void RunMainThreadWork() override;

private:
    void RunCommand(const SubstanceCommand& command);
    void GenerateSnapshot(ProceduralMaterialData* snapshot);
    void PackPendingMaterials();
    void FetchImageInput();
    void IntegrateResults();
    void WorkerLoop();
    void FreeQueued(SubstanceCommandBatch& batch);
    static void OnOutput(void* user, Mirel::TextureKit::EngineHandle* handle, uint32_t outputUid,
                         const Mirel::TextureKit::OutputTexture& texture);

    Mirel::TextureKit::Kit& m_Kit;
    SubstanceJobs& m_Jobs;
    Mirel::TextureKit::EngineContext* m_EngineContext = nullptr;
    int32_t m_LoadCounter = 0;
    std::map<uint32_t, int32_t> m_PendingOutputs;
    Semaphore m_WorkerWake;
    Semaphore m_Shared;
    std::atomic<int32_t> m_OutstandingCommands{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    SubstanceCommandBatch m_Batches[3] = {SubstanceCommandBatch(kMemSubstance), SubstanceCommandBatch(kMemSubstance),
                                          SubstanceCommandBatch(kMemSubstance)};
    SubstanceCommandBatch* m_Outgoing = &m_Batches[0];
    SubstanceCommandBatch* m_WorkerBatch = &m_Batches[1];
    SubstanceCommandBatch* m_Incoming = &m_Batches[2];
    std::atomic<int32_t> m_IncomingLock{0};
    std::atomic<int32_t> m_IncomingWaiter{0};
    std::atomic<int32_t> m_PendingPackRequests{0};
    std::vector<ProceduralMaterialData*> m_PackList;
    // Its size, for the progress of a wait on another thread.
    std::atomic<int32_t> m_PackListCount{0};
    ProceduralMaterialData* m_CurrentSnapshot = nullptr;
    std::map<int32_t, SubstanceOutputResult> m_CurrentResults;
    struct MaterialResult
    {
        int32_t textureID;
        SubstanceOutputResult result;
    };
    std::map<int32_t, std::vector<MaterialResult>> m_ResultsPerMaterial;
    std::atomic<int32_t> m_OutstandingResults{0};
    std::atomic<int32_t> m_OutstandingFences{0};
    std::atomic<int32_t> m_GenerationEnabled{0};
    struct ImageFetch
    {
        int32_t materialID = 0;
        int32_t textureID = 0;
        SubstanceImage* destination = nullptr;
        // 1 asked, 2 being served by the main thread, 0 served or taken back.
        std::atomic<int32_t> requested{0};
    } m_ImageFetch;
    std::vector<int32_t> m_Animated;
    std::atomic<LinkedSubstanceData*> m_ActiveHolder{nullptr};
    int32_t m_ProcessorUsage = 0;
    bool m_Waiting = false;
    std::map<Mirel::TextureKit::EngineHandle*, std::set<int32_t>> m_HandleUsers;
    std::thread::id m_MainThread;
    std::atomic<bool> m_Quit{false};
    std::thread m_Worker;
};

// The installed system when it is this kind, else null.
SubstanceSystem* GetSubstanceSystem();

// The main thread's step: hands commands over, integrates what came back (at most 40 materials'
// results), advances animated materials, serves an image fetch.
void UpdateProceduralMaterials(SubstanceSystem* system, bool skipAnimation);
// Blocks until the system is not busy; only the main thread runs the main-thread step meanwhile.
void WaitForIdle(SubstanceSystem* system, SubstanceWaitProgress* progress);
