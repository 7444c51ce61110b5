#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The operation queue: operations run in order on threads of its own.

namespace Mirel::UrlLoading
{
// A queue of operations run in the order added on threads of its own, at most
// maxConcurrentOperations at a time: each operation holds one thread until it returns. Threads are
// made as operations need them, up to the maximum, and named after the label (cut to what the
// system keeps). Operations may be added from any thread, an operation too. The destructor lets
// the queued and running operations finish, then joins the threads.
class OperationQueue
{
public:
    OperationQueue(std::string label, int maxConcurrentOperations);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    // Blocks until nothing is queued or running.
    void WaitUntilAllOperationsAreFinished();

    const std::string& GetLabel() const { return m_Label; }
    int GetMaxConcurrentOperationCount() const { return m_MaxConcurrent; }
    // The queue whose operation the calling thread runs; null on any other thread.
    static OperationQueue* GetCurrentQueue();

private:
    void WorkerLoop();

    const std::string m_Label;
    const int m_MaxConcurrent;
    std::mutex m_Lock;
    std::condition_variable m_Work;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Queued;
    std::vector<std::thread> m_Threads;
    int m_IdleThreads = 0;
    int m_Running = 0;
    bool m_Stopping = false;
};
} // namespace Mirel::UrlLoading
