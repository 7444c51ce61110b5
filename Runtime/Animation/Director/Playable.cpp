/*
 * Implements the nodes of a playable graph: their pooled connection records, generation-checked
 * handles, links to script twins, and the recursive walk over their inputs. A playable takes a
 * record from the installed pool when constructed and swaps it for a larger one as inputs are
 * added. Changes to connections raise the node's version, which the walk mixes into a signature so
 * that the director notices them. Script callbacks are found by an index into the manager's table.
 * A playable released while a manager exists is only queued, and the manager's drain deletes it.
 */
#include "Runtime/Animation/Director/Playable.h"

#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Threads/LockFreeStack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace
{
// Not owned. The manager installs its own pool here and clears the pointer when it is destroyed.
PlayableConnectionPool* s_Pool = nullptr;
IPlayableScripting* s_Scripting = nullptr;
std::atomic<int32_t> s_UniqueId{0};

// Slot index + 1 in the low 32 bits, the slot's generation in the high ones.
struct HandleSlot
{
    Playable* playable;
    // Starts at 1 and goes up each time the slot is freed, so a handle to an earlier occupant no
    // longer matches.
    uint32_t generation;
};
struct HandleTable
{
    std::mutex mutex;
    std::vector<HandleSlot> slots;
    std::vector<uint32_t> freeSlots;
};
// Created on first use, which the language makes thread-safe, so it does not depend on the order
// in which static objects are set up.
HandleTable& GetHandleTable()
{
    static HandleTable table;
    return table;
}

// The first playable gets slot 0 at generation 1, so its handle is 0x100000001; once that is
// freed, the slot's next occupant gets 0x200000001. Adding 1 to the index keeps 0 free to mean no
// playable.
PlayableHandle AllocateHandle(Playable* playable)
{
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index;
    if (!table.freeSlots.empty())
    {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        index = uint32_t(table.slots.size());
        table.slots.push_back({nullptr, 1});
    }
    table.slots[index].playable = playable;
    return (uint64_t(table.slots[index].generation) << 32) | uint64_t(index + 1);
}

// The handle must come from AllocateHandle, as the index is not checked. The generation wraps from
// 0xFFFFFFFF to 1 and leaves out 0.
void FreeHandle(PlayableHandle handle)
{
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const uint32_t index = uint32_t(handle & 0xFFFFFFFFu) - 1;
    HandleSlot& slot = table.slots[index];
    slot.playable = nullptr;
    slot.generation = slot.generation == 0xFFFFFFFFu ? 1 : slot.generation + 1;
    table.freeSlots.push_back(index);
}

// An index of 0 or -1 means no callbacks, and so does a missing manager.
const PlayableScriptCallbacks* CallbacksOf(int16_t index)
{
    DirectorManager* manager = GetDirectorManager();
    return index > 0 && manager != nullptr ? manager->GetScriptCallbacks(index) : nullptr;
}

void PrepareVisit(void* userData, Playable* playable, Playable*, void*, int32_t, void*)
{
    playable->PrepareFrame(*static_cast<const PlayableFrameData*>(userData));
}

void ProcessVisit(void* userData, Playable* playable, Playable*, void* player, int32_t outputIndex, void* extra)
{
    playable->ProcessFrame(outputIndex, *static_cast<const PlayableFrameData*>(userData), player, extra);
}
} // namespace

// --- pool ---

PlayableConnectionPool::PlayableConnectionPool()
{
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        m_Created[c].store(0);
        m_InUse[c].store(0);
        m_Free[c] = CreateLockFreeStack();
    }
}

PlayableConnectionPool::~PlayableConnectionPool()
{
    for (int c = 0; c < kSizeClassCount; ++c)
        DestroyLockFreeStack(m_Free[c]);
    // Records are chained through their link while allocated; a record handed out and never given
    // back is freed here too.
    PlayableConnections* record = m_AllocatedHead.load();
    while (record != nullptr)
    {
        // The link lies inside the outputs array, so it is read before that array is freed.
        PlayableConnections* next = reinterpret_cast<PlayableConnections*>(record->outputs[record->outputCapacity]);
        std::free(record->inputs);
        std::free(record->outputs);
        std::free(record);
        record = next;
    }
}

PlayableConnections* PlayableConnectionPool::Create(int32_t sizeClass)
{
    auto* record = static_cast<PlayableConnections*>(std::calloc(1, sizeof(PlayableConnections)));
    // Class 0 has room for 4 entries, class 1 for 8, class 2 for 16.
    const int32_t capacity = 4 << sizeClass;
    record->inputs = static_cast<PlayableInputEntry*>(std::calloc(size_t(capacity), sizeof(PlayableInputEntry)));
    // One spare output slot past the capacity chains the pool's list of every record it made.
    record->outputs = static_cast<Playable**>(std::calloc(size_t(capacity) + 1, sizeof(Playable*)));
    record->inputCapacity = capacity;
    record->outputCapacity = capacity;
    record->sizeClass = sizeClass;
    // A failed exchange loads the current head into this variable, and the link is then written
    // anew, so a record becomes reachable only with a correct link.
    PlayableConnections* head = m_AllocatedHead.load();
    do
        record->outputs[capacity] = reinterpret_cast<Playable*>(head);
    while (!m_AllocatedHead.compare_exchange_weak(head, record));
    m_Created[sizeClass].fetch_add(1);
    return record;
}

// Resets the counts but not the arrays, which may still hold a former owner's pointers; nothing at
// or beyond the counts may be read. An empty free list costs an allocation and asks for a Refill.
// The cast needs link to be the record's first member.
PlayableConnections* PlayableConnectionPool::Take(int32_t sizeClass)
{
    PlayableConnections* record = reinterpret_cast<PlayableConnections*>(m_Free[sizeClass]->Pop());
    if (record == nullptr)
    {
        record = Create(sizeClass);
        uint32_t expected = 0;
        m_RefillRequested.compare_exchange_strong(expected, 1);
    }
    m_InUse[sizeClass].fetch_add(1);
    record->inputCount = 0;
    record->outputCount = 0;
    return record;
}

// The caller must drop its pointer, since another thread may take the record right after the push.
void PlayableConnectionPool::GiveBack(PlayableConnections* record)
{
    m_InUse[record->sizeClass].fetch_sub(1);
    m_Free[record->sizeClass]->Push(&record->link);
}

// The caller must keep the returned record in place of its own: below the largest class the old
// one has gone back to the free list, and 4 entries become 8 in a new record. In the largest class
// the record stays, but its arrays may move.
PlayableConnections* PlayableConnectionPool::Grow(PlayableConnections* record)
{
    if (record->sizeClass < kSizeClassCount - 1)
    {
        PlayableConnections* larger = Take(record->sizeClass + 1);
        std::memcpy(larger->inputs, record->inputs, sizeof(PlayableInputEntry) * size_t(record->inputCount));
        std::memcpy(larger->outputs, record->outputs, sizeof(Playable*) * size_t(record->outputCount));
        larger->inputCount = record->inputCount;
        larger->outputCount = record->outputCount;
        GiveBack(record);
        return larger;
    }
    // The largest class doubles in place; the chain link moves to the new spare slot.
    const int32_t capacity = record->inputCapacity * 2;
    // Saved before the capacity changes, because the chain slot is found through the capacity.
    // Losing it would cut off the records behind this one from the destructor.
    Playable* chain = record->outputs[record->outputCapacity];
    record->inputs = static_cast<PlayableInputEntry*>(std::realloc(record->inputs, sizeof(PlayableInputEntry) * size_t(capacity)));
    record->outputs = static_cast<Playable**>(std::realloc(record->outputs, sizeof(Playable*) * (size_t(capacity) + 1)));
    record->outputs[capacity] = chain;
    record->inputCapacity = capacity;
    record->outputCapacity = capacity;
    return record;
}

// Does nothing until a Take has found an empty free list. A class that still has free records, or
// has never made one, is passed over.
void PlayableConnectionPool::Refill()
{
    if (m_RefillRequested.load() == 0)
        return;
    for (int c = 0; c < kSizeClassCount; ++c)
    {
        const int32_t created = m_Created[c].load();
        if (!m_Free[c]->IsEmpty() || created <= 0)
            continue;
        // Grows in proportion to what the class has made so far, rounded down: with 9 records and
        // a factor of 0.5, 4 more are made.
        const int32_t count = int32_t(float(created) * refillFactor);
        for (int32_t i = 0; i < count; ++i)
            m_Free[c]->Push(&Create(c)->link);
    }
    m_RefillRequested.store(0);
}

PlayableConnectionPool* GetPlayableConnectionPool() { return s_Pool; }
void SetPlayableConnectionPool(PlayableConnectionPool* pool) { s_Pool = pool; }
IPlayableScripting* GetPlayableScripting() { return s_Scripting; }
void SetPlayableScripting(IPlayableScripting* scripting) { s_Scripting = scripting; }

// Gives null for 0, for an index outside the table and for a handle whose slot has been freed
// since. The lock covers only the lookup; it does not keep the playable alive afterwards.
Playable* ResolvePlayableHandle(PlayableHandle handle)
{
    if (handle == 0)
        return nullptr;
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const uint64_t index = (handle & 0xFFFFFFFFu);
    if (index == 0 || index > table.slots.size())
        return nullptr;
    const HandleSlot& slot = table.slots[index - 1];
    return slot.generation == uint32_t(handle >> 32) ? slot.playable : nullptr;
}

// --- playable ---

Playable::Playable()
{
    // Needs an installed pool. A playable starts with no inputs and one output, which is emptied
    // by hand because a recycled record may hold an old pointer there.
    m_Connections = GetPlayableConnectionPool()->Take(0);
    m_Connections->outputs[0] = nullptr;
    m_Connections->outputCount = 1;
    m_Handle = AllocateHandle(this);
}

Playable::~Playable()
{
    // The twin goes first, while the handle it was given still resolves.
    DetachEngineOwnedTwin();
    FreeHandle(m_Handle);
    // Without a pool the connection records have already been freed with it, the neighbours' too,
    // so none of them may be touched. With one, the neighbours are detached before the record that
    // lists them is given back.
    if (PlayableConnectionPool* pool = GetPlayableConnectionPool())
    {
        DetachFromNeighbours();
        pool->GiveBack(m_Connections);
    }
}

// The playables this one feeds and is fed by outlive it: their ports to it are emptied, so that
// none of them hands out (or walks into) a destroyed playable.
void Playable::DetachFromNeighbours()
{
    for (int32_t o = 0; o < m_Connections->outputCount; ++o)
    {
        Playable* output = m_Connections->outputs[o];
        if (!IsRealPlayable(output))
            continue;
        PlayableConnections& ports = *output->m_Connections;
        // The port stays, with its weight and an empty playable, so the neighbour's other ports
        // keep their numbers.
        for (int32_t i = 0; i < ports.inputCount; ++i)
            if (ports.inputs[i].playable == this)
                ports.inputs[i].playable = nullptr;
        // The raised version changes the signature of graphs that walk the neighbour, so the next
        // PrepareEntry reports a change.
        ++output->m_Version;
    }
    for (int32_t i = 0; i < m_Connections->inputCount; ++i)
    {
        Playable* input = m_Connections->inputs[i].playable;
        if (!IsRealPlayable(input))
            continue;
        PlayableConnections& ports = *input->m_Connections;
        for (int32_t o = 0; o < ports.outputCount; ++o)
            if (ports.outputs[o] == this)
                ports.outputs[o] = nullptr;
        ++input->m_Version;
    }
}

// Without a class or a scripting side the result is a plain playable that is not registered with
// the manager.
Playable* Playable::CreateWithScriptClass(void* managedClass)
{
    Playable* playable = new Playable();
    IPlayableScripting* scripting = GetPlayableScripting();
    if (managedClass == nullptr || scripting == nullptr)
        return playable;
    playable->m_ManagedTwin = scripting->CreateTwin(managedClass);
    playable->m_ManagedHandle = scripting->NewStrongHandle(playable->m_ManagedTwin);
    if (DirectorManager* manager = GetDirectorManager())
    {
        manager->QueuePlayableForRegistration(playable);
        playable->m_ScriptCallbacksIndex = manager->LookUpScriptCallbacks(managedClass);
    }
    return playable;
}

// Wraps a twin that already exists. Unlike CreateWithScriptClass, it registers the playable even
// when there is no twin.
Playable* Playable::InstantiateEnginePlayable(void* twin)
{
    Playable* playable = new Playable();
    playable->m_ManagedTwin = twin;
    IPlayableScripting* scripting = GetPlayableScripting();
    if (scripting != nullptr && twin != nullptr)
    {
        playable->m_ManagedHandle = scripting->NewStrongHandle(twin);
        if (DirectorManager* manager = GetDirectorManager())
            playable->m_ScriptCallbacksIndex = manager->LookUpScriptCallbacks(scripting->GetTwinClass(twin));
    }
    if (DirectorManager* manager = GetDirectorManager())
        manager->QueuePlayableForRegistration(playable);
    return playable;
}

// The twin's reference is cleared at once, but the object lives on until the next drain, because a
// stage may be walking it. Without a manager it is deleted here, so the caller must not use it
// after the call.
void Playable::ReleaseEnginePlayable()
{
    if (IPlayableScripting* scripting = GetPlayableScripting(); scripting != nullptr && m_ManagedTwin != nullptr)
        scripting->ClearTwinReference(m_ManagedTwin);
    if (DirectorManager* manager = GetDirectorManager())
        manager->QueuePlayableForRelease(this);
    else
    {
        ReleaseManagedHandle();
        delete this;
    }
}

// An existing twin is returned whatever class is asked for. A new one gets the handle instead of a
// pointer, so a lookup after this playable's death yields null. The callback index is left as it
// was.
void* Playable::GetOrCreateEngineOwnedTwin(void* klass)
{
    if (m_ManagedTwin != nullptr || klass == nullptr)
        return m_ManagedTwin;
    IPlayableScripting* scripting = GetPlayableScripting();
    if (scripting == nullptr)
        return nullptr;
    void* twin = scripting->CreateEngineOwnedTwin(klass, m_Handle);
    if (twin == nullptr)
        return nullptr;
    m_ManagedTwin = twin;
    m_ManagedHandle = scripting->NewStrongHandle(twin);
    m_EngineOwnedTwin = true;
    return twin;
}

void Playable::DetachEngineOwnedTwin()
{
    // The flag makes a second call do nothing, which matters because both ReleaseManagedHandle and
    // the destructor come here.
    if (!m_EngineOwnedTwin)
        return;
    if (IPlayableScripting* scripting = GetPlayableScripting())
    {
        // Cleared while the strong handle still keeps the twin alive.
        scripting->ClearTwinReference(m_ManagedTwin);
        if (m_ManagedHandle != 0)
            scripting->FreeHandle(m_ManagedHandle);
    }
    m_ManagedHandle = 0;
    m_ManagedTwin = nullptr;
    m_EngineOwnedTwin = false;
}

void Playable::PrepareFrame(const PlayableFrameData& data)
{
    // The scripting pointer is used unchecked, because LookUpScriptCallbacks gives out a positive
    // index only when a scripting side is installed.
    if (const PlayableScriptCallbacks* callbacks = CallbacksOf(m_ScriptCallbacksIndex);
        callbacks != nullptr && callbacks->prepareFrame != nullptr)
        GetPlayableScripting()->InvokePrepareFrame(callbacks->prepareFrame, m_ManagedTwin, data);
}

// Passes the time down to the inputs. A playable with a callback record but no OnSetTime stops it
// there, while one whose class has no callbacks at all has index -1 and lets it through. The
// script receives a float, the inputs the full double.
void Playable::SetTime(double time)
{
    if (m_ScriptCallbacksIndex != -1)
    {
        const PlayableScriptCallbacks* callbacks = CallbacksOf(m_ScriptCallbacksIndex);
        if (callbacks == nullptr || callbacks->onSetTime == nullptr)
            return;
        GetPlayableScripting()->InvokeSetTime(callbacks->onSetTime, m_ManagedTwin, float(time));
    }
    for (int32_t i = 0; i < m_Connections->inputCount; ++i)
        if (Playable* input = m_Connections->inputs[i].playable; IsRealPlayable(input))
            input->SetTime(time);
}

// The state is stored even when the inputs are not reached, which follows the same rule as in
// SetTime.
void Playable::SetPlayState(int32_t state)
{
    m_PlayState = state;
    if (m_ScriptCallbacksIndex != -1)
    {
        const PlayableScriptCallbacks* callbacks = CallbacksOf(m_ScriptCallbacksIndex);
        if (callbacks == nullptr || callbacks->onSetPlayState == nullptr)
            return;
        GetPlayableScripting()->InvokeSetPlayState(callbacks->onSetPlayState, m_ManagedTwin, state);
    }
    for (int32_t i = 0; i < m_Connections->inputCount; ++i)
        if (Playable* input = m_Connections->inputs[i].playable; IsRealPlayable(input))
            input->SetPlayState(state);
}

void Playable::ForwardToInputs(void* first, void* second)
{
    for (int32_t i = 0; i < m_Connections->inputCount; ++i)
        if (Playable* input = m_Connections->inputs[i].playable; IsRealPlayable(input))
            input->ForwardToInputs(first, second);
}

// The script is handed the player data from the frame data, not the player that the walk passes
// along.
void Playable::ProcessFrame(int32_t, const PlayableFrameData& data, void* player, void*)
{
    (void)player;
    if (const PlayableScriptCallbacks* callbacks = CallbacksOf(m_ScriptCallbacksIndex);
        callbacks != nullptr && callbacks->processFrame != nullptr)
        GetPlayableScripting()->InvokeProcessFrame(callbacks->processFrame, m_ManagedTwin, data, data.playerData);
}

// Clearing the handle keeps a second call from freeing it twice. For an engine-owned twin the
// reference back to this playable is cleared as well.
void Playable::ReleaseManagedHandle()
{
    if (m_EngineOwnedTwin)
    {
        DetachEngineOwnedTwin();
        return;
    }
    if (m_ManagedHandle != 0)
    {
        if (IPlayableScripting* scripting = GetPlayableScripting())
            scripting->FreeHandle(m_ManagedHandle);
        m_ManagedHandle = 0;
    }
}

// Port -1 appends an input with weight 1; an existing port keeps its weight. The version goes up
// even when the call fails.
bool Playable::SetInputConnection(Playable* input, int32_t port)
{
    ++m_Version;
    if (port == -1)
    {
        // Grows one entry early: with a capacity of 4, the record is exchanged when the fourth
        // input arrives, so it holds at most 3.
        if (m_Connections->inputCount + 1 >= m_Connections->inputCapacity)
            m_Connections = GetPlayableConnectionPool()->Grow(m_Connections);
        m_Connections->inputs[m_Connections->inputCount++] = {1.0f, input};
        return true;
    }
    if (port < 0 || port >= m_Connections->inputCount)
        return false;
    PlayableInputEntry& entry = m_Connections->inputs[port];
    if (entry.playable == kPlayableOutputToPlayer)
        return false;
    entry.playable = input;
    return true;
}

bool Playable::SetOutputConnection(Playable* output, int32_t port)
{
    ++m_Version;
    if (port == -1)
        port = 0;
    if (port < 0 || port >= m_Connections->outputCount)
    {
        MIREL_LOG_ERROR("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    Playable*& entry = m_Connections->outputs[port];
    // Only an empty port or one that leads to a player may be set. A port that feeds another
    // playable must be disconnected first, so an output has one consumer.
    if (entry == nullptr || entry == kPlayableOutputToPlayer)
    {
        entry = output;
        return true;
    }
    MIREL_LOG_ERROR("Cannot connect output %d, it is already connected, the tree topology will be invalid. Disconnect it first",
                    port);
    return false;
}

// Searches with an explicit stack, and the seen set keeps a node reached by several paths from
// being expanded twice. The search begins with this playable itself, so connecting a playable to
// itself also counts as a cycle.
bool Playable::ReachesThroughInputs(const Playable* target) const
{
    std::vector<const Playable*> pending{this};
    std::unordered_set<const Playable*> seen;
    while (!pending.empty())
    {
        const Playable* node = pending.back();
        pending.pop_back();
        if (node == target)
            return true;
        if (!seen.insert(node).second)
            continue;
        for (int32_t i = 0; i < node->m_Connections->inputCount; ++i)
            if (const Playable* input = node->m_Connections->inputs[i].playable; IsRealPlayable(input))
                pending.push_back(input);
    }
    return false;
}

bool Playable::Connect(Playable* source, Playable* destination, int32_t sourceOutputPort, int32_t destinationInputPort)
{
    if (IsRealPlayable(destination))
    {
        // If A already feeds B, connecting B into A is refused, because B reaches A through its
        // inputs. TraversePlayableGraph recurses without a visited set and would never end on a
        // cycle.
        if (IsRealPlayable(source) && source->ReachesThroughInputs(destination))
        {
            MIREL_LOG_ERROR("Cannot connect the playables, the connection would close a cycle in the graph");
            return false;
        }
        if (!destination->SetInputConnection(source, destinationInputPort))
            return false;
    }
    if (source != nullptr && !source->SetOutputConnection(destination, sourceOutputPort))
        return false;
    return true;
}

void Playable::Disconnect(Playable* playable, int32_t inputPort)
{
    if (playable == nullptr)
        return;
    if (inputPort < 0 || inputPort >= playable->m_Connections->inputCount)
    {
        MIREL_LOG_ERROR("Attempt to disconnect invalid input (%d)", inputPort);
        return;
    }
    PlayableInputEntry& entry = playable->m_Connections->inputs[inputPort];
    if (IsRealPlayable(entry.playable) && entry.playable->m_Connections->outputCount > 0)
    {
        entry.playable->m_Connections->outputs[0] = nullptr;
        ++entry.playable->m_Version;
    }
    // The port is emptied but not removed, so the input count and the numbers of the other ports
    // stay the same.
    entry.playable = nullptr;
    ++playable->m_Version;
}

void Playable::ClearInputs()
{
    // Disconnect leaves the count alone, so the loop meets each port. It must run before the
    // record is given back, since it reads the inputs from there.
    for (int32_t i = 0; i < m_Connections->inputCount; ++i)
        Disconnect(this, i);
    PlayableConnectionPool* pool = GetPlayableConnectionPool();
    pool->GiveBack(m_Connections);
    m_Connections = pool->Take(0);
    ++m_Version;
}

// Negative weights and unknown ports are ignored. The version is not raised, so moving a weight
// between positive values does not count as a graph change.
void Playable::SetInputWeight(int32_t port, float weight)
{
    if (weight < 0.0f || port < 0 || port >= m_Connections->inputCount)
        return;
    m_Connections->inputs[port].weight = weight;
}

float Playable::GetInputWeight(int32_t port) const
{
    // -1 cannot be a stored weight, because SetInputWeight refuses negative values, so it marks a
    // missing port.
    if (port < 0 || port >= m_Connections->inputCount)
        return -1.0f;
    return m_Connections->inputs[port].weight;
}

Playable* Playable::GetInput(int32_t port) const
{
    if (port < 0 || port >= m_Connections->inputCount)
        return nullptr;
    Playable* input = m_Connections->inputs[port].playable;
    return IsRealPlayable(input) ? input : nullptr;
}

Playable* Playable::GetOutput(int32_t port) const
{
    if (port < 0 || port >= m_Connections->outputCount)
        return nullptr;
    Playable* output = m_Connections->outputs[port];
    return IsRealPlayable(output) ? output : nullptr;
}

// Ids start at 1, and the atomic counter keeps two threads from getting the same one.
int32_t Playable::GenerateUniqueId()
{
    return s_UniqueId.fetch_add(1) + 1;
}

// --- walk ---

void TraversePlayableGraph(PlayableGraphVisitor& visitor, void* userData, Playable* playable, Playable* parent, void* a,
                           int32_t b, void* c, float weight)
{
    if (!IsRealPlayable(playable))
        return;
    // A null parent marks the call for the root, which starts both results afresh; the nodes below
    // only add to them. One script playable is enough to make the whole graph unfit for the
    // parallel list.
    if (parent == nullptr)
    {
        visitor.signature = 0;
        visitor.threadSafe = playable->IsThreadSafe();
    }
    else if (visitor.threadSafe && !playable->IsThreadSafe())
        visitor.threadSafe = false;
    // The weight is the product along the path: two inputs of 0.5 in a row give 0.25. The callback
    // runs before the inputs are read, so connections it changes on this playable are seen by the
    // same walk.
    if (weight > 0.0f && visitor.callback != nullptr)
        visitor.callback(userData, playable, parent, a, b, c);
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
    {
        const PlayableInputEntry& entry = playable->GetInputEntry(i);
        const bool playing = IsRealPlayable(entry.playable) && entry.playable->GetPlayState() == kPlayStatePlaying;
        // A playing input of weight 0 is entered when the visitor asks for it, but the product is
        // then 0 and no callback runs below it. Its nodes still count towards the signature and
        // thread safety.
        if ((playing && visitor.visitPlayingInputsRegardlessOfWeight) || entry.weight > 0.0f)
            TraversePlayableGraph(visitor, userData, entry.playable, playable, a, b, c, weight * entry.weight);
    }
    // Multiplies the version and rotates the product left by one bit. The results are combined
    // with XOR, so the order in which nodes are visited does not affect the signature.
    const uint64_t mixed = playable->GetVersion() * 0x106689D45497FDB5ull;
    visitor.signature ^= (mixed << 1) | (mixed >> 63);
}

// Walks playing inputs even at weight 0, so that changes below a faded-out input are noticed
// before it is blended in.
PlayableGraphVisitor MakePrepareVisitor()
{
    PlayableGraphVisitor visitor;
    visitor.callback = &PrepareVisit;
    visitor.visitPlayingInputsRegardlessOfWeight = true;
    return visitor;
}

// For this visitor the user data must be the frame data and a the player, as ProcessVisit casts
// and forwards them.
PlayableGraphVisitor MakeProcessVisitor()
{
    PlayableGraphVisitor visitor;
    visitor.callback = &ProcessVisit;
    return visitor;
}
