/*
 * Runs functions on worker threads that share one deque under m_Lock. AddOperation pushes work,
 * then starts a WorkerLoop thread or signals m_Work; the loop pops from the front, runs the
 * operation unlocked and signals m_Idle once nothing is queued or running. The destructor and
 * WaitUntilAllOperationsAreFinished both sleep on m_Idle.
 */
#include "Platform/UrlLoading/OperationQueue.h"

#include <algorithm>

#include <pthread.h>

namespace Mirel::UrlLoading
{
namespace
{
thread_local OperationQueue* t_CurrentQueue = nullptr;
}

OperationQueue::OperationQueue(std::string label, int maxConcurrentOperations)
    : m_Label(std::move(label))
    , m_MaxConcurrent(std::max(1, maxConcurrentOperations))
{
}

OperationQueue::~OperationQueue()
{
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Idle.wait(lock, [this] { return m_Queued.empty() && m_Running == 0; });
        // Set under the lock, so that a worker about to sleep cannot miss the wake-up.
        m_Stopping = true;
    }
    m_Work.notify_all();
    for (std::thread& thread : m_Threads)
        thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Queued.push_back(std::move(operation));
    // A new thread only when every existing one is busy: idle ones take the operation.
    if (m_IdleThreads == 0 && static_cast<int>(m_Threads.size()) < m_MaxConcurrent)
        m_Threads.emplace_back([this] { WorkerLoop(); });
    else
        m_Work.notify_one();
}

// Not for use inside this queue's own operations: the caller counts in m_Running, so the wait
// would never end.
void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Idle.wait(lock, [this] { return m_Queued.empty() && m_Running == 0; });
}

OperationQueue* OperationQueue::GetCurrentQueue()
{
    return t_CurrentQueue;
}

void OperationQueue::WorkerLoop()
{
    // The system keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), m_Label.substr(0, 15).c_str());
    t_CurrentQueue = this;
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        ++m_IdleThreads;
        m_Work.wait(lock, [this] { return m_Stopping || !m_Queued.empty(); });
        --m_IdleThreads;
        // Empty here means stopping; queued work is still run first.
        if (m_Queued.empty())
            return;
        std::function<void()> operation = std::move(m_Queued.front());
        m_Queued.pop_front();
        ++m_Running;
        lock.unlock();
        operation();
        // Destroys the captures outside the lock and before waiters can see the queue as idle.
        operation = nullptr;
        lock.lock();
        --m_Running;
        if (m_Queued.empty() && m_Running == 0)
            m_Idle.notify_all();
    }
}
} // namespace Mirel::UrlLoading
