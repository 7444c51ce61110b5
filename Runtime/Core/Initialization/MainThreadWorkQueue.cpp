#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/LockFreeQueue.h"
#include "Runtime/Core/Threads/LockFreeStack.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{
RuntimeStatic<MainThreadWorkQueue> s_MainThreadWorkQueue(MainThreadWorkQueue::kLabel, "", "",
                                                         kRuntimeStaticCreateOnInitialize);

AtomicQueueNode* AllocateNode()
{
    void* memory = MIREL_MALLOC_ALIGNED(MainThreadWorkQueue::kLabel, sizeof(AtomicQueueNode), 16);
    // Out of memory is fatal; the memory manager has reported it.
    if (memory == nullptr)
        std::abort();
    return new (memory) AtomicQueueNode();
}
}

void RegisterMainThreadWorkQueueModule(RuntimeCallbackRegistry& registry)
{
    s_MainThreadWorkQueue.Register(registry, 0);
}

MainThreadWorkQueue& GetMainThreadWorkQueue()
{
    return *s_MainThreadWorkQueue;
}

MainThreadWorkQueue::MainThreadWorkQueue() : m_Queue(CreateLockFreeQueue()), m_NodePool(CreateLockFreeStack())
{
    for (int i = 0; i < kInitialPoolNodes; ++i)
        m_NodePool->Push(AllocateNode());
}

MainThreadWorkQueue::~MainThreadWorkQueue()
{
    while (AtomicQueueNode* node = m_Queue->Dequeue())
    {
        MIREL_DELETE(NodeItem(node), kLabel);
        FreeNode(node);
    }
    while (AtomicNode* node = m_NodePool->Pop())
        FreeNode(static_cast<AtomicQueueNode*>(node));
    DestroyLockFreeStack(m_NodePool);
    DestroyLockFreeQueue(m_Queue);
}

void MainThreadWorkQueue::Post(MainThreadWorkItem* item)
{
    MIREL_ASSERT(item != nullptr);
    AtomicQueueNode* node = TakeNode();
    node->SetPayload(0, reinterpret_cast<uintptr_t>(item));
    m_Queue->Enqueue(node);
}

bool MainThreadWorkQueue::Drain()
{
    // Dequeue hands back the former head node carrying the oldest item.
    while (AtomicQueueNode* node = m_Queue->Dequeue())
    {
        MainThreadWorkItem* item = NodeItem(node);
        item->Run();
        MIREL_DELETE(item, kLabel);
        m_NodePool->Push(node);
    }
    return true;
}

AtomicQueueNode* MainThreadWorkQueue::TakeNode()
{
    if (AtomicNode* node = m_NodePool->Pop())
        return static_cast<AtomicQueueNode*>(node);
    return AllocateNode();
}

// Nodes change hands inside the queue: the one that comes back may be the queue's first dummy,
// taken under kMemThread. The memory manager finds a block's owner whatever label it is freed
// with above the temporary ones, so every node is freed under ours.
void MainThreadWorkQueue::FreeNode(AtomicQueueNode* node)
{
    node->~AtomicQueueNode();
    MIREL_FREE(kLabel, node);
}

MainThreadWorkItem* MainThreadWorkQueue::NodeItem(const AtomicQueueNode* node)
{
    return reinterpret_cast<MainThreadWorkItem*>(uintptr_t(node->GetPayload(0)));
}
