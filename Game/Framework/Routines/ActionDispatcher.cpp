/*
 * Runs actions queued by many threads on the flushing thread, using two lists that trade places.
 * Flush holds the lock only for the swap, so Enqueue never waits for a running action to finish.
 */
#include "Game/Framework/Routines/ActionDispatcher.h"

#include "ScriptAPI/Core/Debug.h"

#include <mutex>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

ActionDispatcher::ActionDispatcher()
{
    pending = ActionList::New();
    running = ActionList::New();
    lockObject = SR::New<System::Object>();
}

void ActionDispatcher::Enqueue(Ref<QueuedAction> action)
{
    System::Threading::MonitorScope hold(lockObject);
    pending->Add(action);
}

void ActionDispatcher::Flush()
{
    // Recorded before the early returns, so even an empty flush marks this thread as the one where
    // InvokeAndWait calls directly.
    m_FlushingThread.store(std::this_thread::get_id(), std::memory_order_release);
    // A flush from inside an action would clear the batch being walked; what it would run waits
    // for the next flush instead.
    if (m_FlushDepth > 0)
        return;
    Ref<ActionList> batch;
    {
        System::Threading::MonitorScope hold(lockObject);
        if (pending->Count() == 0)
            return;
        batch = pending;
        pending = running;
        // This list still holds the previous batch, whose actions are let go only now.
        pending->Clear();
        running = batch;
    }
    struct Depth
    {
        int32_t& depth;
        // Lowers the depth even when an exception not caught below leaves the loop; otherwise
        // every later flush would return early.
        ~Depth() { --depth; }
    } depth{++m_FlushDepth};
    for (int32_t i = 0; i < batch->Count(); ++i)
    {
        try
        {
            Ref<QueuedAction> action = (*batch)[i];
            if (action.IsNull())
                SR::Raise<System::NullReferenceException>();
            action->Invoke();
        }
        catch (const SR::ManagedException& raised)
        {
            MirelEngine::Debug::DebugLogExceptionMessage(Ref<System::Exception>(raised.GetException()));
        }
    }
}

namespace
{
std::once_flag s_MadeDispatchers;
} // namespace

void Dispatchers::MakeAll()
{
    // Threads that arrive during the first call wait here until all three dispatchers exist.
    std::call_once(s_MadeDispatchers, [] {
        first = Ref<ActionDispatcher>(SR::New<ActionDispatcher>());
        second = Ref<ActionDispatcher>(SR::New<ActionDispatcher>());
        third = Ref<ActionDispatcher>(SR::New<ActionDispatcher>());
    });
}

Ref<ActionDispatcher> Dispatchers::get_First()
{
    MakeAll();
    return first;
}

Ref<ActionDispatcher> Dispatchers::get_Second()
{
    MakeAll();
    return second;
}

Ref<ActionDispatcher> Dispatchers::get_Third()
{
    MakeAll();
    return third;
}

} // namespace Tarnwell
