/*
 * Feeds a download's bytes into an asset bundle stream load and later queues that load with the
 * preload manager. Construction puts an operation on a circular list with one reference for the
 * list. Feed runs on the transfer's thread and publishes its results through atomic flags;
 * Integrate reads them, queues the stream load, unlinks the operation and drops the list's
 * reference. One recursive lock guards the links and the reference counts of all operations, so
 * Integrate and Release can run inside a walk of the list.
 */
#include "Runtime/Network/Web/WWWDownloadOperation.h"

#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Loading/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Utilities/Hash128.h"

#include <chrono>
#include <thread>

namespace
{
// The live list: a circular list through a sentinel, which points at itself when empty.
struct LiveList
{
    Mutex lock;
    WWWDownloadOperation::Node* sentinel = nullptr;
};

LiveList& GetLiveList()
{
    static LiveList list;
    return list;
}

// Counted apart from the list, because an operation that has left the list lives on while a holder
// still has a reference.
std::atomic<int32_t> s_LiveCount{0};

void CleanupOperations(void*)
{
    WWWDownloadOperation::Shutdown();
}
} // namespace

WWWDownloadOperation::WWWDownloadOperation(const core::string& url, uint64_t cacheVersionLow,
                                           uint64_t cacheVersionHigh, uint32_t expectedCRC, bool cached)
{
    m_StreamOperation = new AssetBundleLoadFromStreamAsyncOperation(url);
    // The cache name is set only here; Feed later takes a non-empty name as the sign that a
    // finished bundle was stored.
    if (cached)
    {
        Hash128 version;
        version.u64[0] = cacheVersionLow;
        version.u64[1] = cacheVersionHigh;
        m_StreamOperation->SetCacheName(MakeCacheName(url, version));
    }
    m_StreamOperation->SetExpectedCRC(expectedCRC);
    m_StreamOperation->SetConverterOption(true);
    s_LiveCount.fetch_add(1, std::memory_order_relaxed);

    LiveList& list = GetLiveList();
    Mutex::AutoLock lock(list.lock);
    if (list.sentinel == nullptr)
    {
        // Made on first use and gone at the clean-up.
        list.sentinel = MIREL_NEW(Node, kMemFile);
        list.sentinel->previous = list.sentinel;
        list.sentinel->next = list.sentinel;
    }
    // Inserted just before the sentinel, at the tail, so walks from sentinel->next meet the oldest
    // first. With A listed, adding B gives B.previous = A, B.next = sentinel, A.next = B and
    // sentinel.previous = B.
    m_Node.operation = this;
    m_Node.previous = list.sentinel->previous;
    m_Node.next = list.sentinel;
    m_Node.previous->next = &m_Node;
    list.sentinel->previous = &m_Node;
}

WWWDownloadOperation::~WWWDownloadOperation()
{
    if (m_StreamOperation != nullptr)
    {
        m_StreamOperation->Release();
        m_StreamOperation->Release();
    }
    s_LiveCount.fetch_sub(1, std::memory_order_relaxed);
}

void WWWDownloadOperation::AddRef()
{
    Mutex::AutoLock lock(GetLiveList().lock);
    ++m_RefCount;
}

void WWWDownloadOperation::Release()
{
    LiveList& list = GetLiveList();
    {
        Mutex::AutoLock lock(list.lock);
        if (--m_RefCount > 0)
            return;
        Unlink();
    }
    MIREL_DELETE(this, kMemFile);
}

// Under the list lock.
void WWWDownloadOperation::Unlink()
{
    // A null next marks an unlisted node. The Release that follows an Unlink in Integrate or
    // Shutdown may come here again and must change nothing.
    if (m_Node.next == nullptr)
        return;
    m_Node.previous->next = m_Node.next;
    m_Node.next->previous = m_Node.previous;
    m_Node.previous = nullptr;
    m_Node.next = nullptr;
}

bool WWWDownloadOperation::IsListed() const
{
    Mutex::AutoLock lock(GetLiveList().lock);
    return m_Node.next != nullptr;
}

void WWWDownloadOperation::SetPriority(int32_t priority)
{
    if (m_StreamOperation != nullptr)
        m_StreamOperation->SetPriority(priority);
}

void WWWDownloadOperation::Fail(const core::string& message)
{
    // The text must be complete before the release store below: a reader that sees the flag
    // through IsFailed then reads the text without a lock.
    m_ErrorMessage = message;
    m_Failed.store(true, std::memory_order_release);
}

void WWWDownloadOperation::Feed(const uint8_t* bytes, uint32_t length, bool finished)
{
    if (m_StreamOperation == nullptr)
        return;
    // A separate load and store, not one atomic addition, so only one thread may feed at a time.
    // Feeds of 100 and 50 bytes leave 150, even if the first one failed.
    const uint64_t fed = m_BytesFed.load(std::memory_order_relaxed) + length;
    m_BytesFed.store(fed, std::memory_order_release);
    if (!IsFailed() && length != 0 && !m_StreamOperation->FeedData(bytes, length))
        Fail(m_StreamOperation->GetErrorMessage());
    // The stream load refuses an archive that ends before the size its header claims; the
    // request's buffer never makes room for more than a bounded share of that claim.
    if (!IsFailed() && finished)
    {
        if (!m_StreamOperation->Finish())
            Fail(m_StreamOperation->GetErrorMessage());
        else if (!m_StreamOperation->GetCacheName().empty())
            m_StoredInCache.store(true, std::memory_order_release);
    }
    // Set after a failure too, or Wait would never return. It comes last, so a thread that sees it
    // also sees the outcome of Finish.
    if (finished)
        m_AllDataReceived.store(true, std::memory_order_release);
}

bool WWWDownloadOperation::IsDone() const
{
    return IsFailed() ||
           (m_AllDataReceived.load(std::memory_order_acquire) && m_Integrated.load(std::memory_order_acquire));
}

core::string WWWDownloadOperation::GetErrorMessage() const
{
    return IsFailed() ? m_ErrorMessage : core::string();
}

uint64_t WWWDownloadOperation::GetExpectedSize() const
{
    return m_StreamOperation != nullptr ? m_StreamOperation->GetArchiveSize() : 0;
}

void WWWDownloadOperation::Wait()
{
    // A failure alone does not end this loop; only a Feed call with finished set does. Integrate
    // then returns at once for a failed operation.
    while (!m_AllDataReceived.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Integrate();
}

void WWWDownloadOperation::Integrate()
{
    if (IsFailed() || m_StreamOperation == nullptr || !m_AllDataReceived.load(std::memory_order_acquire))
        return;
    LiveList& list = GetLiveList();
    Mutex::AutoLock lock(list.lock);
    // Checked again under the lock, since Wait and IntegrateAll may both get past the first test;
    // the second to enter must not queue the load or drop the list's reference again.
    if (m_Integrated.load(std::memory_order_acquire))
        return;
    // The bundle's loading steps are the preload manager's main-thread completion.
    GetPreloadManager().QueueOperation(*m_StreamOperation);
    m_Integrated.store(true, std::memory_order_release);
    Unlink();
    // This may free the operation when the list held the last reference, so no member may be
    // touched afterwards.
    Release();
}

void WWWDownloadOperation::IntegrateAll()
{
    LiveList& list = GetLiveList();
    Mutex::AutoLock lock(list.lock);
    if (list.sentinel == nullptr)
        return;
    for (Node* node = list.sentinel->next; node != list.sentinel;)
    {
        // Read before Integrate, which may unlink this node and free the operation that contains
        // it.
        Node* next = node->next;
        node->operation->Integrate();
        node = next;
    }
}

int32_t WWWDownloadOperation::GetLiveCount()
{
    return s_LiveCount.load(std::memory_order_relaxed);
}

void WWWDownloadOperation::Shutdown()
{
    LiveList& list = GetLiveList();
    Mutex::AutoLock lock(list.lock);
    if (list.sentinel == nullptr)
        return;
    for (Node* node = list.sentinel->next; node != list.sentinel;)
    {
        Node* next = node->next;
        // Unlinked first: one still held by its request outlives the list.
        node->operation->Unlink();
        node->operation->Release();
        node = next;
    }
    // Every node is unlinked by now, so none still points at the sentinel. The null pointer makes
    // IntegrateAll return early and lets a later construction start a new list.
    MIREL_DELETE(list.sentinel, kMemFile);
    list.sentinel = nullptr;
}

void RegisterWWWDownloadOperations(RuntimeCallbackRegistry& registry)
{
    registry.Register(nullptr, &CleanupOperations, 0, nullptr);
}
