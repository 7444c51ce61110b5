// The lock-free stack and queue against a std::deque behind a std::mutex, doing the same work:
// every thread pushes (enqueues) the node it holds and pops (dequeues) one back, which it then
// holds. Nodes come from a pool made before the timed loop; both sides start with the same number
// of nodes inside, so neither runs near empty. Compare the two at the same thread count.
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr int kMaxThreads = 64;
// Kept inside the structure throughout (and within one deque block, so the reference stack
// never allocates in the loop).
constexpr int kResidentNodes = 32;

std::vector<AtomicQueueNode> g_Nodes;
AtomicQueueNode* g_Held[kMaxThreads];

void MakeNodes(int threads)
{
    g_Nodes.assign(size_t(kResidentNodes + threads + 1), AtomicQueueNode{});
    for (int t = 0; t < threads; ++t)
        g_Held[t] = &g_Nodes[size_t(kResidentNodes + t)];
}

// --- Stack ---

LockFreeStack g_Stack;

void BM_LockFreeStack_PushPop(benchmark::State& state)
{
    const int index = state.thread_index();
    if (index == 0)
    {
        MakeNodes(state.threads());
        for (int i = 0; i < kResidentNodes; ++i)
            g_Stack.Push(&g_Nodes[size_t(i)]);
    }
    for (auto _ : state)
    {
        g_Stack.Push(g_Held[index]);
        AtomicNode* node = g_Stack.Pop();
        benchmark::DoNotOptimize(node);
        g_Held[index] = static_cast<AtomicQueueNode*>(node);
    }
    if (index == 0)
        g_Stack.PopAll();
    state.SetItemsProcessed(state.iterations());
}

std::mutex g_ReferenceMutex;
std::deque<AtomicQueueNode*> g_ReferenceDeque;

void BM_MutexDequeStack_PushPop(benchmark::State& state)
{
    const int index = state.thread_index();
    if (index == 0)
    {
        MakeNodes(state.threads());
        g_ReferenceDeque.clear();
        for (int i = 0; i < kResidentNodes; ++i)
            g_ReferenceDeque.push_back(&g_Nodes[size_t(i)]);
    }
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> lock(g_ReferenceMutex);
            g_ReferenceDeque.push_back(g_Held[index]);
        }
        AtomicQueueNode* node;
        {
            std::lock_guard<std::mutex> lock(g_ReferenceMutex);
            node = g_ReferenceDeque.back();
            g_ReferenceDeque.pop_back();
        }
        benchmark::DoNotOptimize(node);
        g_Held[index] = node;
    }
    state.SetItemsProcessed(state.iterations());
}

// --- Queue ---

// Built in place around a pool node as its dummy, so that nothing is freed node by node.
alignas(LockFreeQueue) unsigned char g_QueueStorage[sizeof(LockFreeQueue)];
LockFreeQueue* g_Queue;

void BM_LockFreeQueue_EnqueueDequeue(benchmark::State& state)
{
    const int index = state.thread_index();
    if (index == 0)
    {
        MakeNodes(state.threads());
        g_Queue = new (g_QueueStorage) LockFreeQueue(&g_Nodes.back());
        for (int i = 0; i < kResidentNodes; ++i)
            g_Queue->Enqueue(&g_Nodes[size_t(i)]);
    }
    for (auto _ : state)
    {
        AtomicQueueNode* mine = g_Held[index];
        mine->SetPayload(0, uint64_t(index));
        g_Queue->Enqueue(mine);
        AtomicQueueNode* node;
        // Empty only while another producer is between its two steps. That producer may have been
        // preempted, so give the processor away rather than spin against it.
        while ((node = g_Queue->Dequeue()) == nullptr)
            std::this_thread::yield();
        benchmark::DoNotOptimize(node->GetPayload(0));
        g_Held[index] = node;
    }
    if (index == 0)
        g_Queue->~LockFreeQueue();
    state.SetItemsProcessed(state.iterations());
}

void BM_MutexDequeQueue_EnqueueDequeue(benchmark::State& state)
{
    const int index = state.thread_index();
    if (index == 0)
    {
        MakeNodes(state.threads());
        g_ReferenceDeque.clear();
        for (int i = 0; i < kResidentNodes; ++i)
            g_ReferenceDeque.push_back(&g_Nodes[size_t(i)]);
    }
    for (auto _ : state)
    {
        AtomicQueueNode* mine = g_Held[index];
        mine->SetPayload(0, uint64_t(index));
        {
            std::lock_guard<std::mutex> lock(g_ReferenceMutex);
            g_ReferenceDeque.push_back(mine);
        }
        AtomicQueueNode* node;
        {
            std::lock_guard<std::mutex> lock(g_ReferenceMutex);
            node = g_ReferenceDeque.front();
            g_ReferenceDeque.pop_front();
        }
        benchmark::DoNotOptimize(node->GetPayload(0));
        g_Held[index] = node;
    }
    state.SetItemsProcessed(state.iterations());
}
}

BENCHMARK(BM_LockFreeStack_PushPop)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_MutexDequeStack_PushPop)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_LockFreeQueue_EnqueueDequeue)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_MutexDequeQueue_EnqueueDequeue)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
