#include "Runtime/Misc/DelayedCallManager.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <limits>

namespace
{
struct Clocks
{
    double fixed = 0.0;
    double frame = 0.0;
    double current = 0.0;
    int32_t frameCount = 0;
};

// Before the time manager is loaded every clock reads 0.
Clocks ReadClocks()
{
    Clocks clocks;
    if (const TimeManager* time = GetTimeManager())
    {
        clocks.fixed = time->GetFixedTime().time;
        clocks.frame = time->GetDynamicTime().time;
        clocks.current = time->GetCurTime();
        clocks.frameCount = time->GetFrameCount();
    }
    return clocks;
}

// The object lookup of a pass. Consecutive entries of one object (the coroutines of one component)
// look it up once while no object leaves the id map, whatever the callbacks in between do; the
// answer is always the map's. Only objects found are remembered: an id not in the map may come in.
class PassObjectLookup
{
public:
    Object* Find(InstanceID instanceID)
    {
        const uint64_t erases = GetInstanceIDMapEraseCount();
        if (m_Object != nullptr && instanceID == m_InstanceID && erases == m_Erases) [[likely]]
            return m_Object;
        m_InstanceID = instanceID;
        m_Object = FindObjectInInstanceIDMap(instanceID);
        m_Erases = erases;
        return m_Object;
    }

private:
    InstanceID m_InstanceID = 0;
    Object* m_Object = nullptr;
    uint64_t m_Erases = 0;
};
} // namespace

// --- The queue of next-frame calls ---

DelayedCallManager::DelayedCall DelayedCallManager::CallQueue::Slot::AsCall() const
{
    DelayedCall call;
    call.earliestFrame = earliestFrame;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = kQueuedMode;
    call.passStamp = passStamp;
    call.sequence = sequence;
    return call;
}

void DelayedCallManager::CallQueue::Grow()
{
    // Each slot moves to the place its number takes in the larger ring.
    std::vector<Slot> larger(std::max<size_t>(m_Slots.size() * 2, 64));
    const uint64_t mask = larger.size() - 1;
    for (uint64_t index = m_Head; index != m_Tail; ++index)
        larger[index & mask] = At(index);
    m_Slots.swap(larger);
    m_Capacity = m_Slots.size();
    m_Mask = mask;
}

void DelayedCallManager::CallQueue::Swap(CallQueue& other)
{
    m_Slots.swap(other.m_Slots);
    std::swap(m_Capacity, other.m_Capacity);
    std::swap(m_Mask, other.m_Mask);
    std::swap(m_Head, other.m_Head);
    std::swap(m_Tail, other.m_Tail);
    std::swap(m_Holes, other.m_Holes);
    std::swap(m_TailTime, other.m_TailTime);
}

// --- The manager ---

DelayedCallManager::DelayedCallManager(MemoryLabel label) : GlobalGameManager(label), m_Next(m_Calls.end()) {}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::CleanupBeforeDestroy()
{
    EndAllCalls();
    GlobalGameManager::CleanupBeforeDestroy();
}

bool DelayedCallManager::IsBefore(const CallQueue::Slot& queued, const CallSchedule::value_type& entry)
{
    return queued.time < entry.first || (queued.time == entry.first && queued.sequence < entry.second.sequence);
}

void DelayedCallManager::Remove(CallSchedule::iterator entry)
{
    if (entry == m_Next)
        ++m_Next;
    if (m_SpareNodes.size() < kMaxSpareNodes)
        m_SpareNodes.push_back(m_Calls.extract(entry));
    else
        m_Calls.erase(entry);
}

void DelayedCallManager::Insert(double time, const DelayedCall& call)
{
    // Most entries are due no earlier than every entry before them (a frame's coroutines all wait for
    // the next frame): the hint at the end takes them without a search. A hint that does not fit
    // falls back to the search, and either way the entry goes to the end of its equal range.
    if (m_SpareNodes.empty())
    {
        CallSchedule::iterator entry = m_Calls.emplace_hint(m_Calls.end(), time, call);
        entry->second.sequence = ++m_Sequence;
        return;
    }
    CallSchedule::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    node.key() = time;
    node.mapped() = call;
    node.mapped().sequence = ++m_Sequence;
    m_Calls.insert(m_Calls.end(), std::move(node));
}

void DelayedCallManager::Schedule(DelayedCallback callback, InstanceID object, void* userData,
                                  DelayedCallCleanup cleanup, uint32_t mode, float delay, float repeatRate)
{
    if (mode == kQueuedMode && delay == 0.0f && repeatRate == 0.0f && TryQueue(callback, object, userData, cleanup))
        return;
    ScheduleOrdered(callback, object, userData, cleanup, mode, delay, repeatRate);
}

void DelayedCallManager::ScheduleOrdered(DelayedCallback callback, InstanceID object, void* userData,
                                         DelayedCallCleanup cleanup, uint32_t mode, float delay, float repeatRate)
{
    const Clocks clocks = ReadClocks();
    double base = std::numeric_limits<double>::max();
    if ((mode & DelayedCallMode::FixedStep) != 0)
        base = clocks.fixed;
    if ((mode & DelayedCallMode::Frame) != 0)
        base = std::min(base, clocks.frame);
    if ((mode & (DelayedCallMode::FixedStep | DelayedCallMode::Frame)) == 0)
        base = clocks.current;

    DelayedCall call;
    call.earliestFrame = (mode & DelayedCallMode::NextFrame) != 0 ? clocks.frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.passStamp = m_PassCounter;
    Insert(base + double(delay), call);
}

void DelayedCallManager::RunPass(uint32_t modeMask)
{
    const Clocks clocks = ReadClocks();
    ++m_PassCounter;

    // The schedule and the queue are walked as one sequence in (time, sequence) order. The queue
    // stays closed to a pass that does not make its mode; it closes once the walk reaches the calls
    // scheduled during this pass, which are all behind it.
    bool queueOpen = (modeMask & kQueuedMode) != 0;
    uint64_t nextQueued = m_Queue.Begin();
    PassObjectLookup objects;
    m_Next = m_Calls.begin();
    for (;;)
    {
        // The queued calls before the schedule's next entry, in a row.
        while (queueOpen)
        {
            nextQueued = m_Queue.FirstLive(nextQueued);
            if (nextQueued == m_Queue.End() || m_Queue.At(nextQueued).passStamp == m_PassCounter) [[unlikely]]
            {
                queueOpen = false;
                break;
            }
            const uint64_t index = nextQueued;
            const CallQueue::Slot& queued = m_Queue.At(index);
            if (m_Next != m_Calls.end() && !IsBefore(queued, *m_Next)) [[unlikely]]
                break;
            if (queued.time > clocks.current) [[unlikely]]
            {
                m_Next = m_Calls.end();
                return;
            }
            ++nextQueued;
            if (clocks.frameCount < queued.earliestFrame) [[unlikely]]
                continue;
            // The slots a few calls on, and the user data of the next ones, are fetched while this
            // call runs: a frame's queue is walked from one end, each callback reading its data.
            // Near the ring's end the first fetch points past it, which only wastes it.
            __builtin_prefetch(&queued + 8);
            __builtin_prefetch(m_Queue.At(index + 2).userData);
            // A queued call never repeats: it ends when it is made. Only what the call needs is
            // taken out of the slot before the slot goes.
            const DelayedCallback callback = queued.callback;
            const DelayedCallCleanup cleanup = queued.cleanup;
            void* const userData = queued.userData;
            const InstanceID objectID = queued.object;
            m_Queue.Remove(index);
            Object* object = objects.Find(objectID);
            if (object != nullptr) [[likely]]
                callback(object, userData);
            if (cleanup != nullptr)
                cleanup(userData);
        }

        if (m_Next == m_Calls.end() || m_Next->first > clocks.current)
            break;
        const CallSchedule::iterator entry = m_Next;
        m_Next = std::next(entry);
        const DelayedCall call = entry->second;
        if ((call.mode & modeMask) == 0 || call.passStamp == m_PassCounter || clocks.frameCount < call.earliestFrame)
            continue;

        Object* object = objects.Find(call.object);
        if (object == nullptr)
        {
            Remove(entry);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        else if (call.repeat)
        {
            // Re-armed as a copy carrying the same user data on; the clean-up waits for its end.
            DelayedCall again = call;
            if ((call.mode & DelayedCallMode::NextFrame) != 0)
                again.earliestFrame = clocks.frameCount + 1;
            Insert(entry->first + double(call.repeatRate), again);
            Remove(entry);
            call.callback(object, call.userData);
        }
        else
        {
            Remove(entry);
            call.callback(object, call.userData);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
    }
    m_Next = m_Calls.end();
}

template <class Matches>
void DelayedCallManager::CancelMatching(Matches matches)
{
    CallSchedule::iterator entry = m_Calls.begin();
    uint64_t queued = m_Queue.FirstLive(m_Queue.Begin());
    while (entry != m_Calls.end() || queued != m_Queue.End())
    {
        if (queued != m_Queue.End() && (entry == m_Calls.end() || IsBefore(m_Queue.At(queued), *entry)))
        {
            const uint64_t index = queued;
            const DelayedCall call = m_Queue.At(index).AsCall();
            if (matches(call))
            {
                m_Queue.Remove(index);
                if (call.cleanup != nullptr)
                    call.cleanup(call.userData);
            }
            queued = m_Queue.FirstLive(index + 1);
            continue;
        }
        const DelayedCall call = entry->second;
        CallSchedule::iterator next = std::next(entry);
        if (matches(call))
        {
            Remove(entry);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        entry = next;
    }
}

void DelayedCallManager::CancelCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* callerData)
{
    CancelMatching([&](const DelayedCall& call) {
        return call.object == object && call.callback == callback &&
               (predicate == nullptr || predicate(call.userData, callerData));
    });
}

void DelayedCallManager::CancelCallsEither(InstanceID object, DelayedCallback first, DelayedCallback second)
{
    CancelMatching([&](const DelayedCall& call) {
        return call.object == object && (call.callback == first || call.callback == second);
    });
}

bool DelayedCallManager::IsScheduled(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* callerData) const
{
    auto matches = [&](const DelayedCall& call) {
        return call.object == object && call.callback == callback &&
               (predicate == nullptr || predicate(call.userData, callerData));
    };
    if (std::any_of(m_Calls.begin(), m_Calls.end(), [&](const auto& entry) { return matches(entry.second); }))
        return true;
    for (uint64_t index = m_Queue.FirstLive(m_Queue.Begin()); index != m_Queue.End(); index = m_Queue.FirstLive(index + 1))
    {
        if (matches(m_Queue.At(index).AsCall()))
            return true;
    }
    return false;
}

void DelayedCallManager::EndAllCalls()
{
    // Taken out first, so that a callback or clean-up that schedules or cancels works on an
    // empty schedule instead of the one being ended.
    CallSchedule ending;
    ending.swap(m_Calls);
    CallQueue endingQueue;
    endingQueue.Swap(m_Queue);
    m_Next = m_Calls.end();
    auto end = [](const DelayedCall& call) {
        if ((call.mode & DelayedCallMode::OnClearAll) != 0)
        {
            if (Object* object = FindObjectInInstanceIDMap(call.object))
                call.callback(object, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    };
    CallSchedule::iterator entry = ending.begin();
    uint64_t queued = endingQueue.FirstLive(endingQueue.Begin());
    while (entry != ending.end() || queued != endingQueue.End())
    {
        if (queued != endingQueue.End() && (entry == ending.end() || IsBefore(endingQueue.At(queued), *entry)))
        {
            end(endingQueue.At(queued).AsCall());
            queued = endingQueue.FirstLive(queued + 1);
        }
        else
            end((entry++)->second);
    }
}

template <class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(DelayedCallManager)
