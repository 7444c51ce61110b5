#pragma once

// A node of a playable graph: weighted input ports and output ports taken from a process-wide pool
// of connection records, the depth-first walk the director prepares and processes graphs with, and
// the versioned handles scripts know playables by. Connections, weights and play states change on
// the main thread; prepare walks of graphs without script playables may run on job threads.

#include "Runtime/Core/Threads/AtomicNode.h"

#include <atomic>
#include <cstdint>

class Playable;
class PlayerGraphBase;

// What an output port holds when the root feeds its player rather than another playable.
inline Playable* const kPlayableOutputToPlayer = reinterpret_cast<Playable*>(uintptr_t(2));

inline bool IsRealPlayable(const Playable* playable)
{
    return playable != nullptr && playable != kPlayableOutputToPlayer;
}

enum PlayState : int32_t
{
    kPlayStatePaused = 0,
    kPlayStatePlaying = 1,
};

// The clock and per-frame flags of one player graph; playables read it while they are prepared
// and processed.
struct PlayableFrameData
{
    uint32_t frameId = 0;
    double time = 0.0;
    double lastTime = 0.0;
    float timeScale = 1.0f;
    bool threadSafe = true;
    // Bit 0: a root's signature changed this frame.
    uint32_t changeFlags = 0;
    void* playerData = nullptr;
};

struct PlayableInputEntry
{
    float weight;
    Playable* playable;
};

// One pooled record of ports; both arrays hold 4 << sizeClass entries.
struct PlayableConnections
{
    AtomicNode link;
    PlayableInputEntry* inputs;
    int32_t inputCount;
    int32_t inputCapacity;
    Playable** outputs;
    int32_t outputCount;
    int32_t outputCapacity;
    int32_t sizeClass;
};

// The process-wide pool of connection records: per size class a lock-free free list and the
// counts of records made and in use. Refilled once a frame by the director when a take found a
// list empty.
class PlayableConnectionPool
{
public:
    static constexpr int kSizeClassCount = 5;

    PlayableConnectionPool();
    ~PlayableConnectionPool();

    PlayableConnections* Take(int32_t sizeClass);
    void GiveBack(PlayableConnections* record);
    // The record with room for more entries (the old one goes back to the pool unless it grew in
    // place).
    PlayableConnections* Grow(PlayableConnections* record);
    void Refill();

    int32_t GetCreatedCount(int sizeClass) const { return m_Created[sizeClass].load(); }
    int32_t GetInUseCount(int sizeClass) const { return m_InUse[sizeClass].load(); }
    bool IsRefillRequested() const { return m_RefillRequested.load() != 0; }
    float refillFactor = 1.0f;

private:
    PlayableConnections* Create(int32_t sizeClass);

    std::atomic<uint32_t> m_RefillRequested{0};
    std::atomic<int32_t> m_Created[kSizeClassCount];
    std::atomic<int32_t> m_InUse[kSizeClassCount];
    class LockFreeStack* m_Free[kSizeClassCount];
    // Every record ever made, so that the pool frees them all when it goes: the lock-free lists
    // must not hand memory back while another thread may still read a link.
    std::atomic<PlayableConnections*> m_AllocatedHead{nullptr};
};

// Created with the director manager; null outside its life. Tests create their own through
// SetPlayableConnectionPool.
PlayableConnectionPool* GetPlayableConnectionPool();
void SetPlayableConnectionPool(PlayableConnectionPool* pool);

// The scripting layer's side of script playables, installed by its bindings. Classes, methods and
// twins are the script runtime's own records, opaque here.
class IPlayableScripting
{
public:
    virtual ~IPlayableScripting() = default;
    // The class callbacks are looked up on in place of klass: the first one up its chain, stopping
    // at the script Playable class, that is not of the special kind the runtime tests for.
    virtual void* GetCallbackClass(void* klass) = 0;
    // The method of that name in klass or an ancestor, the script Playable class excluded; null when
    // absent.
    virtual void* FindCallback(void* klass, const char* name) = 0;
    virtual void InvokePrepareFrame(void* method, void* twin, const PlayableFrameData& data) = 0;
    virtual void InvokeProcessFrame(void* method, void* twin, const PlayableFrameData& data, void* playerData) = 0;
    virtual void InvokeSetTime(void* method, void* twin, float time) = 0;
    virtual void InvokeSetPlayState(void* method, void* twin, int32_t state) = 0;
    virtual void* CreateTwin(void* klass) = 0;
    // The twin of a playable the engine made and owns: an object of klass built by its
    // parameterless constructor, whose reference to its native playable is the handle. Null when
    // klass is not a script playable class or its construction fails.
    virtual void* CreateEngineOwnedTwin(void* klass, uint64_t handle) = 0;
    virtual void* GetTwinClass(void* twin) = 0;
    virtual uint64_t NewStrongHandle(void* twin) = 0;
    virtual void FreeHandle(uint64_t handle) = 0;
    // Clears the twin's reference to its native playable.
    virtual void ClearTwinReference(void* twin) = 0;
};

IPlayableScripting* GetPlayableScripting();
void SetPlayableScripting(IPlayableScripting* scripting);

// The identity of a playable towards scripts: slot index and generation in one 64-bit value, 0 for
// none. A handle of a destroyed playable resolves to null even when its slot is reused, so scripts
// never see (nor can be handed back) a native address.
using PlayableHandle = uint64_t;
Playable* ResolvePlayableHandle(PlayableHandle handle);

class Playable
{
public:
    // Ports from the pool: no inputs, one unconnected output.
    Playable();
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // Engine playables of a script class: creates the twin of that class (none for a null class).
    static Playable* CreateWithScriptClass(void* managedClass);
    // Scripts' playables: the engine side of the twin, registered with the director at its next
    // stage.
    static Playable* InstantiateEnginePlayable(void* twin);
    // Clears the twin's reference and queues the playable for release by the director.
    void ReleaseEnginePlayable();

    // The twin scripts are handed for a playable the engine made and owns (an animator's controller
    // node): made of klass on the first request, the same object on every later one, kept by a
    // strong handle until the playable's managed handle is released or the playable is destroyed.
    // A playable that already has a twin answers with it. Null without a class or a scripting layer.
    void* GetOrCreateEngineOwnedTwin(void* klass);
    bool HasEngineOwnedTwin() const { return m_EngineOwnedTwin; }
    // The twin lets go of the playable, which goes on: its reference is cleared, so that scripts
    // see it equal to null, and the strong handle is freed. A later request makes a new twin.
    void DetachEngineOwnedTwin();

    virtual bool IsThreadSafe() const { return m_ScriptCallbacksIndex == -1; }
    virtual void PrepareFrame(const PlayableFrameData& data);
    virtual void SetTime(double time);
    virtual double GetTime() const { return 0.0; }
    virtual void SetPlayState(int32_t state);
    virtual int32_t GetPlayState() const { return m_PlayState; }
    virtual void ForwardToInputs(void* first, void* second);
    virtual void ProcessFrame(int32_t outputIndex, const PlayableFrameData& data, void* player, void* extra);
    virtual void ReleaseManagedHandle();
    virtual bool SetInputConnection(Playable* input, int32_t port);
    virtual bool SetOutputConnection(Playable* output, int32_t port);

    // Fails (logged, nothing connected) when the source is already reachable from the destination
    // through inputs, which would make the graph walk endless.
    static bool Connect(Playable* source, Playable* destination, int32_t sourceOutputPort, int32_t destinationInputPort);
    static void Disconnect(Playable* playable, int32_t inputPort);
    void ClearInputs();
    void SetInputWeight(int32_t port, float weight);
    float GetInputWeight(int32_t port) const;
    // Null for a port out of range, an empty port or the player.
    Playable* GetInput(int32_t port) const;
    Playable* GetOutput(int32_t port) const;
    int32_t GetInputCount() const { return m_Connections->inputCount; }
    int32_t GetOutputCount() const { return m_Connections->outputCount; }
    const PlayableInputEntry& GetInputEntry(int32_t port) const { return m_Connections->inputs[port]; }
    static int32_t GenerateUniqueId();

    void* GetManagedTwin() const { return m_ManagedTwin; }
    int16_t GetScriptCallbacksIndex() const { return m_ScriptCallbacksIndex; }
    uint64_t GetVersion() const { return m_Version; }
    PlayableHandle GetHandle() const { return m_Handle; }

protected:
    void* m_ManagedTwin = nullptr;
    int32_t m_PlayState = kPlayStatePlaying;
    PlayableConnections* m_Connections = nullptr;
    int16_t m_ScriptCallbacksIndex = -1;
    uint64_t m_ManagedHandle = 0;
    uint64_t m_Version = 1;
    // The twin was made for scripts by the engine: releasing it never releases the playable.
    bool m_EngineOwnedTwin = false;

private:
    bool ReachesThroughInputs(const Playable* target) const;
    void DetachFromNeighbours();

    PlayableHandle m_Handle = 0;
};

// A visitor of the graph walk: the callback runs for every playable reached with a positive
// weight; the walk gathers the graph's signature and whether all reached playables are
// thread-safe.
struct PlayableGraphVisitor
{
    using Callback = void (*)(void* userData, Playable* playable, Playable* parent, void* a, int32_t b, void* c);
    Callback callback = nullptr;
    // Prepare walks go into playing inputs of weight 0 too.
    bool visitPlayingInputsRegardlessOfWeight = false;
    uint64_t signature = 0;
    bool threadSafe = true;
};

void TraversePlayableGraph(PlayableGraphVisitor& visitor, void* userData, Playable* playable, Playable* parent, void* a,
                           int32_t b, void* c, float weight);

// The two visitors of the director: PrepareFrame with the frame data, and ProcessFrame with the
// output index, the frame data, the player and the extra value.
PlayableGraphVisitor MakePrepareVisitor();
PlayableGraphVisitor MakeProcessVisitor();
