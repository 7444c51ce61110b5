#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Misc/TimeManager.h"

#include <cstdint>
#include <map>
#include <vector>

// Which passes may make a delayed call, which clock measures its delay, and its extras.
namespace DelayedCallMode
{
enum : uint32_t
{
    // The pass at the end of each fixed step; the delay runs on the fixed-step clock.
    FixedStep = 1,
    // The passes after Update and after LateUpdate; the delay runs on the frame clock (with
    // FixedStep, on the earlier of the two).
    Frame = 2,
    // The pass early in the frame, before the fixed steps.
    FrameStart = 4,
    // Not made before the frame after the one it was scheduled or last made in.
    NextFrame = 8,
    // The pass at the end of a scene load.
    AfterSceneLoad = 16,
    // The end-of-frame pass after rendering.
    EndOfFrame = 32,
    // Made once more when the manager is cleared, if its object still exists.
    OnClearAll = 64,
};
}

using DelayedCallback = void (*)(Object* object, void* userData);
using DelayedCallCleanup = void (*)(void* userData);
// Whether an entry's user data matches what the caller is looking for.
using DelayedCallPredicate = bool (*)(void* entryUserData, void* callerData);

// The time-ordered schedule of callbacks bound to objects, on which coroutines, Invoke, the first
// "Start" call and delayed destruction are built. The player loop and the scene loader run passes
// over it at fixed points of the frame; each pass makes the due entries whose mode matches.
// Global manager slot 8; stores nothing. Main thread only.
class DelayedCallManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, 98)

public:
    explicit DelayedCallManager(MemoryLabel label);
    // Frees the entries without running anything; EndAllCalls runs the clean-ups before that.
    ~DelayedCallManager() override;

    // Ends every entry (EndAllCalls), then clears the manager's slots.
    void CleanupBeforeDestroy() override;

    // The one operation added after the manager's: makes the due entries whose mode shares a bit
    // with the mask. Entries scheduled during the pass wait for a later pass; callbacks may cancel
    // any entry meanwhile.
    virtual void RunPass(uint32_t modeMask);

    void Schedule(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup,
                  uint32_t mode, float delay, float repeatRate);
    // Schedule with the mode Frame | NextFrame, no delay and no repeat (a coroutine resumed next
    // frame, by the thousand every frame), inline.
    void ScheduleNextFrame(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup)
    {
        if (!TryQueue(callback, object, userData, cleanup)) [[unlikely]]
            ScheduleOrdered(callback, object, userData, cleanup, kQueuedMode, 0.0f, 0.0f);
    }
    // Removes every entry of the object with the callback (and, with a predicate, whose user data
    // it accepts), running their clean-ups but not their callbacks.
    void CancelCalls(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate = nullptr,
                     void* callerData = nullptr);
    void CancelCallsEither(InstanceID object, DelayedCallback first, DelayedCallback second);
    bool IsScheduled(InstanceID object, DelayedCallback callback, DelayedCallPredicate predicate = nullptr,
                     void* callerData = nullptr) const;
    // In time order: the OnClearAll callbacks of objects that still exist, every clean-up; then
    // the schedule is empty.
    void EndAllCalls();

    size_t GetScheduledCount() const { return m_Calls.size() + m_Queue.GetLiveCount(); }
    int32_t GetPassCounter() const { return m_PassCounter; }

private:
    struct DelayedCall
    {
        int32_t earliestFrame = -1;
        float repeatRate = 0.0f;
        void* userData = nullptr;
        DelayedCallback callback = nullptr;
        DelayedCallCleanup cleanup = nullptr;
        InstanceID object = 0;
        uint32_t mode = 0;
        int32_t passStamp = 0;
        bool repeat = false;
        // Order of insertion, which breaks ties between equal times across the schedule and the
        // queue below.
        uint64_t sequence = 0;
    };
    // Equal times keep their insertion order: a multimap inserts at the end of an equal range.
    using CallSchedule = std::multimap<double, DelayedCall>;

    // The calls made next frame without a delay (a coroutine that yielded null, by the thousand
    // every frame) are due at the frame clock of the moment they were scheduled, so they arrive in
    // time order and wait here in arrival order instead of in the ordered schedule. Slots are
    // numbered from the first ever pushed; a removed call leaves a hole that is dropped once it
    // reaches the front, so numbers held by a running pass stay valid whatever is removed or
    // pushed meanwhile.
    class CallQueue
    {
    public:
        // A queued call in one cache line: only what differs between queued calls is kept (the
        // mode is kQueuedMode, and nothing repeats), the rest comes back in AsCall.
        struct alignas(64) Slot
        {
            double time = 0.0;
            DelayedCallback callback = nullptr;
            uint64_t sequence = 0;
            DelayedCallCleanup cleanup = nullptr;
            void* userData = nullptr;
            InstanceID object = 0;
            int32_t passStamp = 0;
            int32_t earliestFrame = -1;
            bool live = false;

            DelayedCall AsCall() const;
        };

        uint64_t Begin() const { return m_Head; }
        uint64_t End() const { return m_Tail; }
        size_t GetLiveCount() const { return size_t(m_Tail - m_Head) - m_Holes; }
        const Slot& At(uint64_t index) const { return m_Slots[index & m_Mask]; }
        // The first live slot at or after index, or End().
        uint64_t FirstLive(uint64_t index) const
        {
            // The first slot is always live (or the queue empty).
            if (index <= m_Head) [[likely]]
                return m_Head;
            while (index != m_Tail && !At(index).live)
                ++index;
            return index;
        }
        // Whether a call due at that time keeps the queue in time order.
        bool TakesInOrder(double time) const { return time >= m_TailTime || m_Head == m_Tail; }
        // The new last slot, live, for the caller to fill. Allocates only when the queue holds more
        // calls than ever before.
        Slot& Push(double time)
        {
            if (m_Tail - m_Head >= m_Capacity) [[unlikely]]
                Grow();
            Slot& slot = SlotAt(m_Tail++);
            slot.time = time;
            m_TailTime = time;
            slot.live = true;
            return slot;
        }
        // Only removing the first slot moves the front, past the removed slots behind it; any other
        // removal leaves a hole.
        void Remove(uint64_t index)
        {
            SlotAt(index).live = false;
            if (index != m_Head) [[unlikely]]
            {
                ++m_Holes;
                return;
            }
            ++m_Head;
            if (m_Holes == 0) [[likely]]
                return;
            for (; m_Head != m_Tail && !At(m_Head).live; ++m_Head)
                --m_Holes;
        }
        void Swap(CallQueue& other);

    private:
        Slot& SlotAt(uint64_t index) { return m_Slots[index & m_Mask]; }
        // Doubles the ring, keeping every slot's number.
        void Grow();

        // A power of two in size, or empty; the mask is its size less one.
        std::vector<Slot> m_Slots;
        uint64_t m_Capacity = 0;
        uint64_t m_Mask = 0;
        uint64_t m_Head = 0;
        uint64_t m_Tail = 0;
        // The removed slots between the front and the end: the live count is what the other slots
        // leave, so neither pushing nor taking the front slot counts.
        size_t m_Holes = 0;
        // The time of the last slot pushed.
        double m_TailTime = 0.0;
    };
    // The one mode the queue takes; a pass whose mask shares no bit with it leaves the queue alone.
    static constexpr uint32_t kQueuedMode = DelayedCallMode::Frame | DelayedCallMode::NextFrame;

    // Whether the queued call comes before the scheduled entry in schedule order.
    static bool IsBefore(const CallQueue::Slot& queued, const CallSchedule::value_type& entry);
    // Keeps the running pass's next position valid. The entry's node is kept for a later Insert.
    void Remove(CallSchedule::iterator entry);
    void Insert(double time, const DelayedCall& call);
    // A next-frame call without delay is due at the frame clock and goes to the end of the queue, unless
    // the clock was set back (a test, a reset time manager): false then, and nothing was scheduled.
    bool TryQueue(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup)
    {
        double time = 0.0;
        int32_t frameCount = 0;
        if (const TimeManager* timeManager = GetTimeManager()) [[likely]]
        {
            time = timeManager->GetDynamicTime().time;
            frameCount = timeManager->GetFrameCount();
        }
        if (!m_Queue.TakesInOrder(time)) [[unlikely]]
            return false;
        CallQueue::Slot& slot = m_Queue.Push(time);
        slot.earliestFrame = frameCount + 1;
        slot.userData = userData;
        slot.callback = callback;
        slot.cleanup = cleanup;
        slot.object = object;
        slot.passStamp = m_PassCounter;
        slot.sequence = ++m_Sequence;
        return true;
    }
    // Schedule's road for every call the queue does not take; apart, so that the queue's road
    // saves no registers for it.
    [[gnu::noinline]] void ScheduleOrdered(DelayedCallback callback, InstanceID object, void* userData,
                                           DelayedCallCleanup cleanup, uint32_t mode, float delay, float repeatRate);
    // Removes every entry, in schedule order, for which matches answers true and runs its clean-up.
    template <class Matches>
    void CancelMatching(Matches matches);

    // At most this many removed nodes are kept.
    static constexpr size_t kMaxSpareNodes = 16384;

    CallSchedule m_Calls;
    CallSchedule::iterator m_Next;
    CallQueue m_Queue;
    // Nodes of removed entries, reused by the next entries scheduled: repeated calls are removed and
    // scheduled again every frame, and a steady frame allocates nothing.
    std::vector<CallSchedule::node_type> m_SpareNodes;
    uint64_t m_Sequence = 0;
    int32_t m_PassCounter = 0;
};

// The manager in global manager slot 8; it must be loaded.
inline DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetGlobalManager(kManagerDelayedCallManager));
}
inline DelayedCallManager& GetDelayedCallManager()
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    MIREL_ASSERT(manager != nullptr);
    return *manager;
}

// Schedules on the loaded manager. A negative delay makes the call due at once; a repeat rate of
// 0 makes it a one-shot call.
// Inline: every coroutine step that yields schedules through here.
inline void ScheduleDelayedCall(DelayedCallback callback, InstanceID object, void* userData, DelayedCallCleanup cleanup,
                                uint32_t mode, float delay, float repeatRate = 0.0f)
{
    GetDelayedCallManager().Schedule(callback, object, userData, cleanup, mode, delay, repeatRate);
}
