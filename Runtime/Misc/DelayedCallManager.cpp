#include "Runtime/Misc/DelayedCallManager.h"

#include "Runtime/BaseClasses/ManagerTable.h"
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
} // namespace

DelayedCallManager::DelayedCallManager(MemoryLabel label) : GlobalGameManager(label), m_Next(m_Calls.end()) {}

DelayedCallManager::~DelayedCallManager() = default;

void DelayedCallManager::CleanupBeforeDestroy()
{
    EndAllCalls();
    GlobalGameManager::CleanupBeforeDestroy();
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
        m_Calls.emplace_hint(m_Calls.end(), time, call);
        return;
    }
    CallSchedule::node_type node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    node.key() = time;
    node.mapped() = call;
    m_Calls.insert(m_Calls.end(), std::move(node));
}

void DelayedCallManager::Schedule(DelayedCallback callback, InstanceID object, void* userData,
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

    for (CallSchedule::iterator entry = m_Calls.begin(); entry != m_Calls.end() && !(entry->first > clocks.current);
         entry = m_Next)
    {
        m_Next = std::next(entry);
        const DelayedCall call = entry->second;
        if ((call.mode & modeMask) == 0 || call.passStamp == m_PassCounter || clocks.frameCount < call.earliestFrame)
            continue;

        Object* object = FindObjectInInstanceIDMap(call.object);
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

void DelayedCallManager::CancelCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* callerData)
{
    for (CallSchedule::iterator entry = m_Calls.begin(); entry != m_Calls.end();)
    {
        const DelayedCall call = entry->second;
        CallSchedule::iterator next = std::next(entry);
        if (call.object == object && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, callerData)))
        {
            Remove(entry);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        entry = next;
    }
}

void DelayedCallManager::CancelCallsEither(InstanceID object, DelayedCallback first, DelayedCallback second)
{
    for (CallSchedule::iterator entry = m_Calls.begin(); entry != m_Calls.end();)
    {
        const DelayedCall call = entry->second;
        CallSchedule::iterator next = std::next(entry);
        if (call.object == object && (call.callback == first || call.callback == second))
        {
            Remove(entry);
            if (call.cleanup != nullptr)
                call.cleanup(call.userData);
        }
        entry = next;
    }
}

bool DelayedCallManager::IsScheduled(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* callerData) const
{
    return std::any_of(m_Calls.begin(), m_Calls.end(), [&](const auto& entry) {
        const DelayedCall& call = entry.second;
        return call.object == object && call.callback == callback &&
               (predicate == nullptr || predicate(call.userData, callerData));
    });
}

void DelayedCallManager::EndAllCalls()
{
    // Taken out first, so that a callback or clean-up that schedules or cancels works on an
    // empty schedule instead of the one being ended.
    CallSchedule ending;
    ending.swap(m_Calls);
    m_Next = m_Calls.end();
    for (auto& [time, call] : ending)
    {
        if ((call.mode & DelayedCallMode::OnClearAll) != 0)
        {
            if (Object* object = FindObjectInInstanceIDMap(call.object))
                call.callback(object, call.userData);
        }
        if (call.cleanup != nullptr)
            call.cleanup(call.userData);
    }
}

template <class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(DelayedCallManager)

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGlobalManager(kManagerDelayedCallManager));
}

DelayedCallManager& GetDelayedCallManager()
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    MIREL_ASSERT(manager != nullptr);
    return *manager;
}

void ScheduleDelayedCall(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup,
                         uint32_t mode, float delay, float repeatRate)
{
    GetDelayedCallManager().Schedule(callback, object, userData, cleanup, mode, delay, repeatRate);
}
